/*
 * Runs the settings rules, the picture joiner and the recording rules as plain function calls,
 * with no camera, window or file involved. The settings tests pass one AppSettings by reference
 * from call to call, then check both the strings left in it and the SettingEffects handed back.
 * Calls inside such a test build on each other, so their order matters. The merge and recording
 * tests instead compare each returned value with numbers worked out from the inputs.
 */
#include "pipeline/capture/camera_setting_rules.h"
#include "pipeline/capture/image_merge.h"
#include "pipeline/capture/recording_rules.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

using namespace qm::capture;
using qm::AppSettings;

TEST(CameraSettingRules, DeskewBoxesExcludeEachOther)
{
    AppSettings s;
    // ShowFlag starts at "1" so that the "0" expected below can come from nothing but the deskew
    // call.
    s.ShowFlag = QStringLiteral("1");
    SettingEffects e = SetSingleDeskew(s, true);
    EXPECT_EQ(s.DeskewCrop, "1");
    EXPECT_EQ(s.MultiDeskewCrop, "0");
    EXPECT_TRUE(e.clearMultiDeskew);
    EXPECT_TRUE(e.stopPageTurn);
    EXPECT_TRUE(e.trackerOff);
    EXPECT_EQ(s.ShowFlag, "0");
    // Checking the multiple option after the single one leaves only the multiple one on.
    e = SetMultiDeskew(s, true);
    EXPECT_EQ(s.DeskewCrop, "0");
    EXPECT_EQ(s.MultiDeskewCrop, "1");
    EXPECT_TRUE(e.clearSingleDeskew);
    EXPECT_FALSE(e.clearMultiDeskew);
    e = SetMultiDeskew(s, false);
    EXPECT_EQ(s.MultiDeskewCrop, "0");
    EXPECT_EQ(s.DeskewCrop, "0");
    EXPECT_FALSE(e.clearSingleDeskew);
    // Turning the single option off must not turn the multiple one on; both boxes may be clear at
    // the same time.
    SetSingleDeskew(s, true);
    SetSingleDeskew(s, false);
    EXPECT_EQ(s.DeskewCrop, "0");
}

TEST(CameraSettingRules, ProcessTypes)
{
    struct Case {
        int type, scanMode;
        const char* processType;
        bool highlightOnly;
    } cases[] = {
        {0, 0, "0", false}, {1, 0, "1", false}, {2, 0, "2", false},
        {0, 1, "7", true},  {1, 2, "7", true},  {2, 1, "2", false},
    };
    for (const Case& c : cases) {
        AppSettings s;
        // "7" is none of the types in the table, so finding it afterwards proves that the call
        // left the setting alone. Type 0 with scan mode 1 keeps "7", while type 0 with scan mode 0
        // writes "0".
        s.ImageProcessType = QStringLiteral("7");
        s.ShowFlag = QStringLiteral("1");
        s.MultiDeskewCrop = QStringLiteral("1");
        const SettingEffects e = ChooseProcessType(s, c.type, c.scanMode);
        EXPECT_EQ(s.ImageProcessType.toStdString(), c.processType) << c.type << "/" << c.scanMode;
        EXPECT_EQ(e.highlightDeskewOnly, c.highlightOnly);
        EXPECT_EQ(s.ShowFlag == "0", !c.highlightOnly) << "the tracker goes off with every real change";
        EXPECT_EQ(e.stopPageTurn, !c.highlightOnly);
        // Type 2 brings single deskew with it and clears the multiple flag set above. It does so
        // in scan mode 1 as well, where types 0 and 1 change nothing.
        if (c.type == 2) {
            EXPECT_EQ(s.DeskewCrop, "1");
            EXPECT_EQ(s.MultiDeskewCrop, "0");
        }
    }
}

TEST(CameraSettingRules, RadiosAndExposurePresets)
{
    AppSettings s;
    ChooseColourMode(s, 4);
    EXPECT_EQ(s.ClrMode, "4");
    // A mode out of range is ignored and not clamped: the 4 from the call before stays.
    ChooseColourMode(s, 5);
    EXPECT_EQ(s.ClrMode, "4");
    ChooseScanType(s, 3);
    EXPECT_EQ(s.ScanType, "3");
    // The radio index is not the mode itself: radio 0 gives mode 3, radio 1 gives 0 and radio 3
    // gives 1. An index of -1 comes back as -1.
    const int modes[] = {3, 0, 2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CaptureModeForScanTypeRadio(i), modes[i]);
    EXPECT_EQ(CaptureModeForScanTypeRadio(-1), -1);
    EXPECT_TRUE(ExposureForPreset(ExposurePreset::Book, 1).automatic);
    EXPECT_TRUE(ExposureForPreset(ExposurePreset::Document, 7).apply);
    EXPECT_FALSE(ExposureForPreset(ExposurePreset::Minus14, 1).apply);  // nothing for group 1
    EXPECT_FALSE(ExposureForPreset(ExposurePreset::Minus12, 5).apply);
    const ExposureCommand m14 = ExposureForPreset(ExposurePreset::Minus14, 2);
    EXPECT_TRUE(m14.apply);
    EXPECT_FALSE(m14.automatic);
    EXPECT_EQ(m14.value, -14);
    EXPECT_EQ(ExposureForPreset(ExposurePreset::Minus12, 15).value, -12);
}

TEST(ImageMerge, LayoutsGapAndFormat)
{
    // cv::Mat takes rows first, so this picture is 40 wide and 30 high, and the next is 20 wide
    // and 50 high.
    cv::Mat a(30, 40, CV_8UC3, cv::Scalar(0, 0, 255));
    cv::Mat b(50, 20, CV_8UC1, cv::Scalar(10));
    const cv::Mat side = MergeImages(a, b, MergeLayout::SideBySide, 7);
    ASSERT_EQ(side.size(), cv::Size(40 + 7 + 20, 50));
    EXPECT_EQ(side.type(), CV_8UC3);  // the first picture's format
    EXPECT_EQ(side.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
    // The gap fills columns 40 to 46, so column 43 is white and the second picture starts at
    // column 47.
    EXPECT_EQ(side.at<cv::Vec3b>(0, 43), cv::Vec3b(255, 255, 255));  // gap
    // The one-channel value 10 is spread over three channels to match the first picture.
    EXPECT_EQ(side.at<cv::Vec3b>(49, 47), cv::Vec3b(10, 10, 10));
    EXPECT_EQ(side.at<cv::Vec3b>(40, 10), cv::Vec3b(255, 255, 255));  // below the lower first picture
    const cv::Mat stacked = MergeImages(a, b, MergeLayout::Stacked, 0);
    ASSERT_EQ(stacked.size(), cv::Size(40, 30 + 50));
    EXPECT_EQ(stacked.at<cv::Vec3b>(30, 0), cv::Vec3b(10, 10, 10));
    // The second picture is 20 wide on a canvas of 40, so column 30 is white filling beside it.
    EXPECT_EQ(stacked.at<cv::Vec3b>(30, 30), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(MergeImages(a, b, MergeLayout::Stacked, 1000).rows, 30 + 150 + 50);  // gap at most 150
    const cv::Mat grey = MergeImages(b, a, MergeLayout::SideBySide, 0);
    EXPECT_EQ(grey.type(), CV_8UC1);
    // One empty input empties the whole result; the other picture is not returned alone.
    EXPECT_TRUE(MergeImages(a, cv::Mat(), MergeLayout::Stacked, 0).empty());
}

TEST(RecordingRules, NamesSizesAndRefusal)
{
    // Single digits in the month, day and time show that the file name pads each of them to two
    // places.
    const QDateTime start(QDate(2024, 3, 9), QTime(7, 5, 3));
    EXPECT_EQ(RecordingFilePath(QStringLiteral("/videos"), start, QStringLiteral("MP4")), "/videos/20240309_070503.MP4");
    EXPECT_EQ(RecordingFrameSize(QStringLiteral("720P")), QSize(1280, 720));
    EXPECT_EQ(RecordingFrameSize(QStringLiteral("600P")), QSize(1024, 600));
    EXPECT_EQ(RecordingFrameSize(QStringLiteral("480P")), QSize(720, 480));
    EXPECT_EQ(RecordingFrameSize(QStringLiteral("1080P")), QSize(1920, 1080));
    EXPECT_EQ(RecordingFrameSize(QString()), QSize(1920, 1080));
    // The limit counts pixels: 2592 x 1944 is 5,038,848 and is refused, while 2500 x 2000 is
    // exactly 5,000,000 and passes.
    EXPECT_TRUE(RecordingRefused(1, {2592, 1944}));   // 5.04 MP
    EXPECT_TRUE(RecordingRefused(2, {4608, 3456}));
    EXPECT_FALSE(RecordingRefused(2, {2500, 2000}));  // exactly 5 MP is allowed
    EXPECT_FALSE(RecordingRefused(3, {4608, 3456}));
    EXPECT_EQ(ElapsedText(0), "[00:00:00]");
    EXPECT_EQ(ElapsedText(3600 + 2 * 60 + 5), "[01:02:05]");
    EXPECT_EQ(ChoiceIndex(RecordingFormats(), QStringLiteral("FLV")), 3);
    // An unknown format gives 0, the same index as the first entry, so callers can't tell the two
    // apart.
    EXPECT_EQ(ChoiceIndex(RecordingFormats(), QStringLiteral("mkv")), 0);
}
