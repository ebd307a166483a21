/*
 * Checks how a camera frame becomes what is shown and what is handed on: rotation, colour
 * rendering, the still with its resolution, and the busy flag that travels with it. Small
 * synthetic frames make the expected pixels easy to work out. Much of the checking concerns
 * ownership: when a still may use the frame's own memory, and who must give the busy flag back.
 * BusyRelease carries that duty, either inside a StillHandoverEvent or taken out of it by the
 * receiver.
 */
#include "pipeline/capture/preview_render.h"
#include "pipeline/capture/still_handover.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <random>

using namespace qm::capture;

TEST(PreviewRotation, NormalisedAndStepped)
{
    struct Case {
        int in;
        int out;
    } cases[] = {{0, 0}, {90, 90}, {360, 360}, {450, 90}, {720, 0}, {1080, 0}, {630, 270}};
    // 360 stays 360, while 720 and 1080 come down to 0. Angles in between lose whole turns: 630
    // becomes 270.
    for (const Case& c : cases) EXPECT_EQ(NormaliseRotation(c.in), c.out) << c.in;
    // Four presses of the rotate button come back to the start.
    int angle = 0;
    std::vector<int> seen;
    // Each press takes 90 off, and the step down from 90 gives 360 instead of 0. The next press
    // would give 270 again, the same as from 0.
    for (int i = 0; i < 4; ++i) seen.push_back(angle = NextRotation(angle));
    EXPECT_EQ(seen, (std::vector<int>{270, 180, 90, 360}));
    cv::Mat frame(4, 6, CV_8UC3);
    cv::randu(frame, 0, 255);
    cv::Mat rotated = frame.clone();
    for (int i = 0, a = 0; i < 4; ++i) {
        a = NextRotation(a);
        // RotateFrame changes its argument in place, so every round starts from a fresh clone. The
        // angle a is already the total, and the last one, 360, must give back the same pixels.
        rotated = frame.clone();
        RotateFrame(rotated, a);
    }
    EXPECT_EQ(cv::norm(rotated, frame, cv::NORM_INF), 0);
}

TEST(PreviewRotation, QuarterTurnsAreClockwiseAndExact)
{
    cv::Mat frame(2, 3, CV_8UC1);
    // Filling through data in one run works because a newly allocated Mat has no padding between
    // rows.
    for (int i = 0; i < 6; ++i) frame.data[i] = uchar(i);
    // 0 1 2      clockwise 90:  3 0
    // 3 4 5                     4 1
    //                           5 2
    cv::Mat r = frame.clone();
    RotateFrame(r, 90);
    // cv::Size takes the width first: the 3 x 2 picture is now 2 wide and 3 high.
    ASSERT_EQ(r.size(), cv::Size(2, 3));
    EXPECT_EQ(r.at<uchar>(0, 0), 3);
    EXPECT_EQ(r.at<uchar>(0, 1), 0);
    EXPECT_EQ(r.at<uchar>(2, 1), 2);
    r = frame.clone();
    RotateFrame(r, 450);  // stored as 90
    EXPECT_EQ(r.at<uchar>(0, 0), 3);
    r = frame.clone();
    RotateFrame(r, 270);
    // Three quarter turns clockwise equal one the other way, which brings the end of the first row
    // to the top left corner.
    EXPECT_EQ(r.at<uchar>(0, 0), 2);
    r = frame.clone();
    RotateFrame(r, 45);  // any angle grows the canvas
    EXPECT_GT(r.cols, 3);
}

TEST(PreviewColour, GreyIsTheTruncatedFormula)
{
    cv::Mat bgr(64, 64, CV_8UC3);
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 64 * 64 * 3; ++i) bgr.data[i] = uchar(random() & 255);
    bgr.at<cv::Vec3b>(0, 0) = {255, 255, 255};
    bgr.at<cv::Vec3b>(0, 1) = {0, 0, 0};
    bgr.at<cv::Vec3b>(0, 2) = {1, 1, 1};
    bgr.at<cv::Vec3b>(0, 3) = {0, 2, 1};  // 0.299 + 1.174 = 1.473 -> 1 (rounding would give 1)
    bgr.at<cv::Vec3b>(0, 4) = {0, 1, 2};  // 0.598 + 0.587 = 1.185 -> 1
    bgr.at<cv::Vec3b>(0, 5) = {3, 0, 2};  // 0.598 + 0.342 = 0.94 -> 0 (rounding would give 1)
    const cv::Mat grey = RenderColour(bgr, PreviewColour::Grey);
    ASSERT_EQ(grey.type(), CV_8UC1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            // The weights add up to 1000, so white gives exactly 255. The division drops the rest,
            // as in 940 / 1000 = 0 for pixel (0, 5). OpenCV stores blue first, so index 2 is red.
            const int expected = std::min(255, (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000);
            ASSERT_EQ(grey.at<uchar>(y, x), expected) << x << "," << y;
        }
    EXPECT_EQ(grey.at<uchar>(0, 0), 255);
    EXPECT_EQ(grey.at<uchar>(0, 5), 0);
}

TEST(PreviewColour, BlackAndWhiteThresholdsAgainstTheLocalMean)
{
    // Dark text on a lit gradient: the gradient stays white, the text turns black.
    cv::Mat bgr(120, 200, CV_8UC3);
    // The brightness climbs from 120 on the left to 219 on the right, so the white checks near
    // both ends meet quite different backgrounds.
    for (int x = 0; x < 200; ++x) bgr.col(x).setTo(cv::Scalar::all(120 + x / 2));
    cv::putText(bgr, "Ab", {40, 80}, cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar::all(20), 5);
    const cv::Mat bw = RenderColour(bgr, PreviewColour::BlackWhite);
    ASSERT_EQ(bw.type(), CV_8UC1);
    cv::Mat values;
    EXPECT_EQ(bw.at<uchar>(5, 5), 255);
    EXPECT_EQ(bw.at<uchar>(5, 190), 255);
    EXPECT_GT(cv::countNonZero(bw == 0), 200);
    for (int i = 0; i < bw.rows * bw.cols; ++i) ASSERT_TRUE(bw.data[i] == 0 || bw.data[i] == 255);
    // Colour shares the frame; the setting maps 0/1/2 and anything else to colour.
    EXPECT_EQ(RenderColour(bgr, PreviewColour::Colour).data, bgr.data);
    EXPECT_EQ(PreviewColourFromSetting(0), PreviewColour::BlackWhite);
    EXPECT_EQ(PreviewColourFromSetting(1), PreviewColour::Grey);
    EXPECT_EQ(PreviewColourFromSetting(7), PreviewColour::Colour);
}

TEST(StillPicture, CutAndResolution)
{
    cv::Mat frame(100, 200, CV_8UC3, cv::Scalar(10, 20, 30));
    // The coloured block covers exactly the cut used below. A cut shifted by one pixel would show
    // the background at its first or last corner.
    frame(cv::Rect(50, 20, 40, 30)).setTo(cv::Scalar(200, 100, 0));
    // An empty rectangle means the whole frame, not an empty picture.
    const QImage whole = StillFromFrame(frame, QRect(), 300, 400);
    EXPECT_EQ(whole.size(), QSize(200, 100));
    // QImage stores whole dots per metre: 300 dpi becomes 11811, which is about 299.9994 dpi. The
    // way back must therefore round, since truncating would give 299.
    EXPECT_EQ(DpiOf(whole.dotsPerMeterX()), 300);
    EXPECT_EQ(DpiOf(whole.dotsPerMeterY()), 400);
    EXPECT_EQ(whole.pixel(0, 0), qRgb(30, 20, 10));  // BGR to RGB
    const QImage cut = StillFromFrame(frame, QRect(50, 20, 40, 30), 400, 400);
    EXPECT_EQ(cut.size(), QSize(40, 30));
    EXPECT_EQ(cut.pixel(0, 0), qRgb(0, 100, 200));
    EXPECT_EQ(cut.pixel(39, 29), qRgb(0, 100, 200));
    // A cut that misses the frame entirely gives a null image, just as an empty frame does.
    EXPECT_TRUE(StillFromFrame(frame, QRect(300, 300, 10, 10), 400, 400).isNull());
    EXPECT_TRUE(StillFromFrame(cv::Mat(), QRect(), 400, 400).isNull());
}

TEST(StillPicture, AnOwnFrameIsHandedOverWithoutACopy)
{
    struct Case {
        const char* name;
        QRect cut;
        bool shared;  // another holder keeps the frame: it must be copied
    };
    const Case cases[] = {{"whole", QRect(), false}, {"cut", QRect(50, 20, 40, 30), false}, {"shared", QRect(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat frame(100, 200, CV_8UC3, cv::Scalar(10, 20, 30));
        frame(cv::Rect(50, 20, 40, 30)).setTo(cv::Scalar(200, 100, 0));
        // A deep copy made before the hand-over, because the frame is moved away and can't serve
        // for comparison afterwards.
        const cv::Mat reference = frame.clone();
        // Copying a Mat shares its pixels and raises the reference count, which is how the still
        // can notice a second holder.
        cv::Mat other = c.shared ? frame : cv::Mat();
        // Kept to compare addresses later; the pixels are not read through it.
        const uchar* pixels = frame.data;
        QImage still = StillFromOwnFrame(std::move(frame), c.cut, 300, 400);
        const QSize size = c.cut.isEmpty() ? QSize(200, 100) : c.cut.size();
        ASSERT_EQ(still.size(), size);
        EXPECT_EQ(DpiOf(still.dotsPerMeterX()), 300);
        EXPECT_EQ(DpiOf(still.dotsPerMeterY()), 400);
        // A row takes 200 * 3 = 600 bytes, so the cut at (50, 20) starts 20 * 600 + 50 * 3 = 12150
        // bytes into the frame.
        const uchar* first = c.cut.isEmpty() ? pixels : pixels + 20 * 600 + 50 * 3;
        // Uses constBits, since bits() could detach the image and give a new address.
        EXPECT_EQ(still.constBits() == first, !c.shared);
        // Same colours as the copied form, whatever the pixel format.
        const QImage copied = StillFromFrame(reference, c.cut, 300, 400);
        for (QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, 5)})
            EXPECT_EQ(still.pixel(p), copied.pixel(p));
        if (c.shared) {
            other.setTo(cv::Scalar(0, 0, 0));  // the other holder writes: the still keeps its picture
            EXPECT_EQ(still.pixel(0, 0), copied.pixel(0, 0));
        }
        // The pixels outlive every other holder.
        QImage copy = still;
        // Leaves copy as the last holder. In the cases without a copy the image must itself keep
        // the frame's memory alive, as the Mat was moved away.
        still = QImage();
        EXPECT_EQ(copy.pixel(0, 0), copied.pixel(0, 0));
    }
}

TEST(StillHandover, MessagesByCaptureMode)
{
    // The numbers follow the mode up to 3 and then jump to 2038 and 2045, so they can't be worked
    // out as 2030 plus the mode. Modes outside 0 to 5 give 0.
    const int expected[] = {2030, 2031, 2032, 2033, 2038, 2045};
    for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(HandoverMessageForCaptureMode(mode), expected[mode]) << mode;
    EXPECT_EQ(HandoverMessageForCaptureMode(-1), 0);
    EXPECT_EQ(HandoverMessageForCaptureMode(6), 0);
}

TEST(StillHandover, BusyIsReleasedOnceByTheReceiverOrTheDroppedEvent)
{
    // Shared, because each BusyRelease keeps a hold on the flag and may outlive the code that
    // acquired it.
    auto busy = std::make_shared<StillBusyFlag>();
    EXPECT_TRUE(busy->TryAcquire());
    EXPECT_FALSE(busy->TryAcquire());  // a second request while busy gives no second still
    int resumed = 0;
    {
        // Takes over the flag acquired above. The callback counts the releases made through this
        // event, so a second one would show.
        StillHandoverEvent event(2033, QImage(4, 4, QImage::Format_RGB888), 400, 400, 3,
                                 BusyRelease(busy, [&] { ++resumed; }));
        EXPECT_TRUE(busy->Busy());
        event.ReleaseBusy();
        EXPECT_FALSE(busy->Busy());
        EXPECT_EQ(resumed, 1);
        // Acquired again while the old event still exists. If its destructor released once more,
        // this new hold would be lost and the check after the block would fail.
        EXPECT_TRUE(busy->TryAcquire());  // the next still may start at once
    }
    EXPECT_TRUE(busy->Busy());  // the event released its flag once only
    EXPECT_EQ(resumed, 1);
    busy->Release();
    ASSERT_TRUE(busy->TryAcquire());
    {
        // Never delivered: the destroyed event releases busy.
        StillHandoverEvent dropped(2030, QImage(), 400, 400, 0, BusyRelease(busy));
    }
    // The event's BusyRelease gave the flag back when it was destroyed; without that no further
    // still could start. It had no callback, so that part is optional.
    EXPECT_FALSE(busy->Busy());
    ASSERT_TRUE(busy->TryAcquire());
    BusyRelease kept;
    {
        StillHandoverEvent event(2030, QImage(), 400, 400, 0, BusyRelease(busy));
        // Moves the duty to release out of the event, whose destruction then leaves the flag
        // alone. The flag stays busy until kept gives it back.
        kept = event.TakeBusy();  // the receiver keeps busy past the event
    }
    EXPECT_TRUE(busy->Busy());
    kept.Release();
    EXPECT_FALSE(busy->Busy());
}
