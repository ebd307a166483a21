// The scan view's panels with a stand-in host: settings the camera panel writes, the
// zoom slider's rule both ways, the image merge of two stills into one page with the
// seal composed into each still, the processing preview's job in the waiting window
// (its files, Esc), and recording refused without a recorder source.
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "capture/ui/processing_preview.h"
#include "../engine/synthetic_book.h"
#include "core/base/program_folder.h"
#include "jobs/runner/job_modes.h"
#include "controls/button.h"
#include "jobs/ui/dlg_waitting.h"
#include "pipeline/capture/preview_render.h"
#include "pipeline/capture/still_handover.h"
#include "stand_in_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

using namespace qm;

namespace {

// Stands in for the main window without a receiver for stills. Messages and appended pages are
// recorded here, so a test can check what a panel asked of the window.
class PanelHost : public test::StandInHost {
public:
    PanelHost() : StandInHost(nullptr) {}
    // Records the text and answers false at once, so no message box stops the test.
    bool ShowMessage(const QString&, const QString& text, bool) override
    {
        messages << text;
        return false;
    }
    void LeaveScanView() override { state.viewMode = 0; }
    bool AppendFileToSelectedBook(const QString& file) override
    {
        // The picture is loaded during the call, so the checks do not depend on how long the panel
        // keeps the file.
        appended.push_back(QImage(file));
        return true;
    }
    // The window's state with the seal a test gives.
    SealCompositionState SealState() const override
    {
        // Starts from the base's state and replaces only the four seal fields. The view mode
        // therefore still comes from the host's state, and a view mode set in the seal member has
        // no effect.
        SealCompositionState state = MainWindowHost::SealState();
        state.sealEnabled = seal.sealEnabled;
        state.seal = seal.seal;
        state.sealShown = seal.sealShown;
        state.placement = seal.placement;
        return state;
    }

    QStringList messages;
    std::vector<QImage> appended;
    SealCompositionState seal;
};

// The whole scan view without a preview: no camera is opened, so the model group is 0. The host is
// declared first and so destroyed last, after the window and panels that were given its address.
struct Panels {
    PanelHost host;
    CDlg_Camera camera;
    CDlg_CameraScale scale;
    CDlg_CameraSetting settings;
    CDlg_ScanOperator scanOperator;
    CDlg_AutoScanPage autoScan;
    Panels()
    {
        // Joins the panels to each other and to the host. Without it a click in one panel would
        // not reach the camera window or the settings.
        ConnectScanView({&host, &camera, &scale, &settings, &scanOperator, &autoScan});
    }
};

// Delivers a still as the camera window would: the busy flag is taken first, and the event carries
// the token that frees it. sendEvent runs the panel's handler before it returns, so callers can
// check the result on the next line.
void PostMergeStill(CDlg_ScanOperator& panel, const QImage& image, std::shared_ptr<capture::StillBusyFlag> busy)
{
    busy->TryAcquire();
    capture::StillHandoverEvent event(MsgImageMergeStill, image, 400, 400, 5, capture::BusyRelease(busy));
    QApplication::sendEvent(&panel, &event);
}

}  // namespace

TEST(CameraSettingPanel, DeskewBoxesAreExclusiveAndWriteAtOnce)
{
    Panels p;
    // Choosing deskew stores process type 2 and leaves the single box checked, the starting point
    // for the exclusive pair below.
    p.settings.Control(CDlg_CameraSetting::IdDeskew)->click();
    EXPECT_EQ(p.host.model.settings.ImageProcessType, "2");
    auto* single = p.settings.Control(CDlg_CameraSetting::IdSingleDeskew);
    auto* multi = p.settings.Control(CDlg_CameraSetting::IdMultiDeskew);
    EXPECT_TRUE(single->isChecked());
    // One click has to update both settings, the new one to 1 and the other to 0, otherwise both
    // kinds of cropping would be stored as on.
    multi->click();
    EXPECT_TRUE(multi->isChecked());
    EXPECT_FALSE(single->isChecked());
    EXPECT_EQ(p.host.model.settings.MultiDeskewCrop, "1");
    EXPECT_EQ(p.host.model.settings.DeskewCrop, "0");
    single->click();
    EXPECT_FALSE(multi->isChecked());
    EXPECT_EQ(p.host.model.settings.DeskewCrop, "1");
    EXPECT_EQ(p.host.model.settings.ShowFlag, "0");
    p.settings.Control(CDlg_CameraSetting::IdGrey)->click();
    EXPECT_EQ(p.host.model.settings.ClrMode, "1");
    p.settings.Control(CDlg_CameraSetting::IdReplace)->click();
    // The stored scan type and the capture mode are numbered differently: replacing is 3 in the
    // settings but mode 1 in the camera window and the radio buttons.
    EXPECT_EQ(p.host.model.settings.ScanType, "3");
    EXPECT_EQ(p.camera.CaptureModeValue(), 1);
    EXPECT_EQ(p.settings.CaptureModeFromRadios(), 1);
    p.settings.Control(CDlg_CameraSetting::IdSinglePage)->click();
    EXPECT_EQ(p.settings.ProcessType(), 1);
    EXPECT_EQ(p.host.model.settings.ImageProcessType, "1");
}

TEST(CameraSettingPanel, ManualExposurePresetsOnlyForGroupsTwoAndFifteen)
{
    Panels p;  // no camera: group 0 (none)
    auto* minus14 = p.settings.Control(CDlg_CameraSetting::IdMinus14);
    // Without a suitable camera the click is taken back, so the button must not stay checked. The
    // book preset has no such condition and stays on.
    minus14->click();
    EXPECT_FALSE(minus14->isChecked());
    auto* book = p.settings.Control(CDlg_CameraSetting::IdBook);
    book->click();
    EXPECT_TRUE(book->isChecked());
}

// Slider step v stands for a zoom of 1.2 to the power v, so step 2 gives 1.44 and a zoom of 1
// gives step 0. The camera window's limit of 16 lies at about 15.2 steps, and the slider must show
// that as 16.
TEST(CameraScale, SliderAndZoomFollowEachOtherWithoutFeedback)
{
    Panels p;
    p.camera.resize(800, 600);
    QSlider* slider = p.scale.Slider();
    slider->setValue(2);
    EXPECT_NEAR(p.camera.Zoom(), 1.44, 1e-9);
    p.scale.FollowZoom(1.44);
    EXPECT_EQ(slider->value(), 2);
    p.scale.FollowZoom(16.0);
    EXPECT_EQ(slider->value(), 16);
    p.scale.FollowZoom(1.0);
    EXPECT_EQ(slider->value(), 0);
}

// Runs the merge from two handed-over stills to the appended page, once per layout and gap. Side
// by side the widths and the gap add up and the taller still sets the height: 300 + 10 + 200 by
// 250. One above the other the heights add up and the wider still sets the width.
TEST(ScanOperatorPanel, TwoMergeStillsMakeOnePage)
{
    struct Case {
        const char* name;
        const char* layoutButton;  // 1002 side by side, 1003 one above the other
        int gap;
        QSize merged;
        QPoint secondAt;
    };
    // 300 x 200 red and 200 x 250 blue stills.
    const Case cases[] = {
        {"side by side", "1002", 10, {300 + 10 + 200, 250}, {310, 0}},
        {"side by side, no gap", "1002", 0, {500, 250}, {300, 0}},
        {"one above the other", "1003", 40, {300, 200 + 40 + 250}, {0, 240}},
        {"gap beyond the slider", "1003", 500, {300, 200 + 150 + 250}, {0, 350}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panels p;
        // Replaces the step that shows the dialog, so the test can work the real dialog without a
        // user. Its controls are found by their object names, and Confirm does the merge.
        p.scanOperator.showImageMerge = [&](const QString& first, const QString& second) {
            CDlg_ImageMerge dialog(&p.host, first, second);
            dialog.findChild<QAbstractButton*>(QString::fromLatin1(c.layoutButton))->click();
            // QSlider limits a value to its range. The gap of 500 therefore becomes 150, which
            // puts the second still at 200 + 150 = 350 and makes the page 600 high.
            dialog.findChild<QSlider*>(QStringLiteral("1052"))->setValue(c.gap);
            EXPECT_TRUE(dialog.Confirm());
        };
        auto busy = std::make_shared<capture::StillBusyFlag>();
        QImage a(300, 200, QImage::Format_RGB888);
        a.fill(Qt::red);
        QImage b(200, 250, QImage::Format_RGB888);
        b.fill(Qt::blue);
        // The first still is only stored and counted. Its token must be released straight away,
        // because the camera could not take the second still while busy.
        PostMergeStill(p.scanOperator, a, busy);
        EXPECT_EQ(p.scanOperator.MergeCounter(), 1);
        EXPECT_FALSE(busy->Busy());  // free for the second still
        EXPECT_TRUE(p.host.appended.empty());
        // The second still opens the dialog from inside the event handler, so the page is already
        // appended when this call returns, and the counter is back at 0 for the next pair.
        PostMergeStill(p.scanOperator, b, busy);
        EXPECT_EQ(p.scanOperator.MergeCounter(), 0);
        ASSERT_EQ(p.host.appended.size(), 1u);
        const QImage merged = p.host.appended[0];
        EXPECT_EQ(merged.size(), c.merged);
        // First at the origin, second after the gap, the gap white (JPEG: near colours).
        auto near = [](QRgb pixel, QColor colour) {
            // Allows each channel to be up to 39 off, since JPEG changes plain colours slightly,
            // most of all near an edge between two of them.
            return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40 &&
                   std::abs(qBlue(pixel) - colour.blue()) < 40;
        };
        EXPECT_TRUE(near(merged.pixel(5, 5), Qt::red));
        EXPECT_TRUE(near(merged.pixel(c.secondAt + QPoint(5, 5)), Qt::blue));
        if (c.secondAt.x() - 300 > 10) {
            EXPECT_TRUE(near(merged.pixel(305, 100), Qt::white));
        }
        // Only gaps wider than 10 pixels are sampled, as colour from both stills can reach into a
        // narrow one. With the second still at y = 240 the gap is 40 and row 205 must be white;
        // side by side the value is -200 and the check is skipped.
        if (c.secondAt.y() - 200 > 10) {
            EXPECT_TRUE(near(merged.pixel(100, 205), Qt::white));
        }
        EXPECT_FALSE(busy->Busy());
        // After the merge the window must be out of merge mode and both temporary stills gone, so
        // that nothing of this pair reaches the next one.
        EXPECT_FALSE(p.host.state.imageMergeFlag);
        EXPECT_FALSE(QFile::exists(TempImagePath(TempImage::MergeLeft)));
        EXPECT_FALSE(QFile::exists(TempImagePath(TempImage::MergeRight)));
    }
}

// Leaves the scan view between the two stills of a merge. The view mode changes, but the counter
// stays at 1: leaving does not reset a half-finished pair.
TEST(ScanOperatorPanel, OneMergeStillThenLeavingKeepsTheCounter)
{
    Panels p;
    auto busy = std::make_shared<capture::StillBusyFlag>();
    QImage a(40, 30, QImage::Format_RGB888);
    a.fill(Qt::green);
    PostMergeStill(p.scanOperator, a, busy);
    p.scanOperator.Control(CDlg_ScanOperator::IdLeave)->click();
    EXPECT_EQ(p.host.state.viewMode, 0);
    EXPECT_EQ(p.scanOperator.MergeCounter(), 1);
}

// Composing depends on both the seal switch and the view mode, so each case but the first fails
// exactly one of the two conditions. Both stills are checked, because the seal goes into each one
// before the merge and not into the finished page.
TEST(ScanOperatorPanel, EachMergeStillGetsTheSealOfTheWindowState)
{
    struct Case {
        const char* name;
        bool sealEnabled;
        int viewMode;
        bool composed;
    };
    const Case cases[] = {
        {"seal on while scanning", true, ViewScan, true},
        {"seal switched off", false, ViewScan, false},
        {"not scanning", true, ViewBrowse, false},
    };
    const QRect box(100, 80, 60, 60);  // on a 400 x 300 preview of a 400 x 300 still
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panels p;
        p.host.state.viewMode = c.viewMode;
        p.host.state.imageMergeFlag = true;  // the merge button set it
        p.host.seal.sealEnabled = c.sealEnabled;
        p.host.seal.sealShown = true;
        p.host.seal.seal = cv::Mat(20, 20, CV_8UC3, cv::Scalar(0, 0, 255));  // red ink
        // Right and bottom are calculated from the size because QRect::right() and bottom() are
        // one pixel less than left plus width and top plus height.
        p.host.seal.placement.sealBox = {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
        p.host.seal.placement.previewWidth = 400;
        p.host.seal.placement.previewHeight = 300;
        std::vector<QImage> stills;
        p.scanOperator.showImageMerge = [&](const QString& first, const QString& second) {
            // Both pictures are read inside the callback, while the temporary files still exist.
            // No dialog is confirmed here, as only the stills matter.
            stills = {QImage(first), QImage(second)};
        };
        auto busy = std::make_shared<capture::StillBusyFlag>();
        QImage white(400, 300, QImage::Format_RGB888);
        white.fill(Qt::white);
        PostMergeStill(p.scanOperator, white, busy);
        PostMergeStill(p.scanOperator, white, busy);
        ASSERT_EQ(stills.size(), 2u);
        for (const QImage& still : stills) {
            ASSERT_EQ(still.size(), QSize(400, 300));
            // The box centre is (129, 109). The outside point is at x = 159 + 40 = 199 on the same
            // row, well clear of the seal's edge and its JPEG traces.
            const QColor inside = still.pixelColor(box.center());
            const QColor outside = still.pixelColor(box.right() + 40, box.center().y());
            EXPECT_GT(outside.green(), 230);  // the page around the seal stays white
            if (c.composed) {
                EXPECT_GT(inside.red(), 200);
                // Green is what tells the two apart: white paper and red ink are both high in red,
                // but only the paper is high in green.
                EXPECT_LT(inside.green(), 60);
            } else {
                EXPECT_GT(inside.green(), 230);
            }
        }
    }
}

TEST(ScanOperatorPanel, ProcessingPreviewRunsAsJobModeSeventeenInTheWaitingWindow)
{
    // Esc is pressed once the job runs: whether it comes before or during the flattening,
    // no preview window opens and nothing is left behind.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "to the end");
        Panels p;
        // The engine finds no page in the drawn book once edge removal cuts its borders.
        p.host.model.settings.RemoveEdge = QStringLiteral("0");
        EXPECT_TRUE(JobModeTable::Shared().IsConnected(JobModeProcessingPreview));
        int windows = 0;
        // Called with the waiting window before its job runs. The zero timer fires once the
        // window's event loop is turning, so Esc reaches a running window. The window is the
        // timer's context object, so the click is dropped if the window is destroyed first.
        p.scanOperator.prepareJobWindow = [&](CDlg_Waitting& wait) {
            ++windows;
            if (escape) QTimer::singleShot(0, &wait, [&wait] { wait.EscButton()->click(); });
        };
        QSize leftSize;
        bool rightWritten = false;
        int previews = 0;
        p.scanOperator.showFlatPreview = [&](const QString&, const QString& left, const QString& right) {
            ++previews;
            // Size and existence are noted during the callback, because the preview files are
            // deleted before the event handler returns.
            leftSize = QImage(left).size();
            rightWritten = QFile::exists(right);
        };
        auto busy = std::make_shared<capture::StillBusyFlag>();
        busy->TryAcquire();
        const QImage still = capture::ToQImage(engine::testing::MakeSyntheticBook(2, 0.0, {1200, 900}).image);
        capture::StillHandoverEvent event(MsgProcessingPreviewStill, still, 400, 400, 4, capture::BusyRelease(busy));
        // Returns only after the waiting window has closed and any preview has been shown, so the
        // checks can follow directly.
        QApplication::sendEvent(&p.scanOperator, &event);
        EXPECT_EQ(windows, 1);
        if (escape) {
            EXPECT_EQ(previews, 0);
        } else {
            ASSERT_EQ(previews, 1);
            EXPECT_FALSE(leftSize.isEmpty());
            EXPECT_LT(leftSize.width(), 600);  // a page of the double page at half size
            EXPECT_TRUE(rightWritten);
        }
        // The source and both pages must be gone and the camera free on either path; a cancelled
        // job cleans up just as a finished one does.
        for (TempImage file : {TempImage::PreviewSource, TempImage::PreviewLeft, TempImage::PreviewRight})
            EXPECT_FALSE(QFile::exists(TempImagePath(file)));
        EXPECT_FALSE(busy->Busy());
    }
}

TEST(ScanOperatorPanel, ProcessingPreviewRunsTheJobOnTheSavedStillAndCleansUp)
{
    Panels p;
    QString seenSource;
    bool sourceExisted = false;
    // Replaces the job itself, leaving the steps around it: save the still, run the job, show the
    // preview, delete the files. Returning true reports success, which is what lets the preview
    // open.
    p.scanOperator.runPreviewJob = [&](const QString& source, const QString&, const QString&) {
        seenSource = source;
        // Reading the size back proves that a complete picture was saved before the job started,
        // not merely that a file exists.
        sourceExisted = QImage(source).size() == QSize(64, 48);
        return true;
    };
    int previews = 0;
    p.scanOperator.showFlatPreview = [&](const QString&, const QString&, const QString&) { ++previews; };
    auto busy = std::make_shared<capture::StillBusyFlag>();
    busy->TryAcquire();
    QImage still(64, 48, QImage::Format_RGB888);
    still.fill(Qt::white);
    capture::StillHandoverEvent event(MsgProcessingPreviewStill, still, 400, 400, 4, capture::BusyRelease(busy));
    QApplication::sendEvent(&p.scanOperator, &event);
    EXPECT_TRUE(sourceExisted);
    EXPECT_TRUE(seenSource.endsWith(QStringLiteral("Source.jpg")));
    EXPECT_EQ(previews, 1);
    // The replaced job does not delete its input, so the panel has to remove the source itself.
    EXPECT_FALSE(QFile::exists(seenSource));
    EXPECT_FALSE(busy->Busy());
}

TEST(ScanOperatorPanel, RotatingFourTimesComesBack)
{
    Panels p;
    for (int i = 0; i < 4; ++i) p.scanOperator.Control(CDlg_ScanOperator::IdRotate)->click();
    // Compared modulo 360 because a full turn may be reported as 360 instead of 0. The clicks act
    // on the camera window even though no camera is open.
    EXPECT_EQ(p.camera.Rotation() % 360, 0);
}

TEST(AutoScanPanel, ProgressIsClamped)
{
    Panels p;
    // Progress runs from 0 to 30, so 45 is cut to 30 and -3 is raised to 0.
    p.autoScan.SetProgress(45);
    EXPECT_EQ(p.autoScan.Progress(), 30);
    p.autoScan.SetProgress(-3);
    EXPECT_EQ(p.autoScan.Progress(), 0);
    // Each status in its words and colour.
    const std::tuple<capture::AutoScanStatus, const char*, const char*> statuses[] = {
        {capture::AutoScanStatus::Ready, "Ready", "#ffffff"},
        {capture::AutoScanStatus::Scanning, "Scanning", "#00ff00"},
        {capture::AutoScanStatus::TurnDetected, "Page turn", "#ffff00"},
    };  // words: the start of the English text or of the fallback
    auto* label = p.autoScan.findChild<QLabel*>(QStringLiteral("1007"));
    // Stops the test here if the label is missing, since the loop below reads its style sheet
    // through this pointer.
    ASSERT_NE(label, nullptr);
    for (auto [status, words, colour] : statuses) {
        p.autoScan.ShowStatus(status);
        EXPECT_TRUE(p.autoScan.StatusText().startsWith(QString::fromLatin1(words))) << p.autoScan.StatusText().toStdString();
        // The colour is looked up in the label's style sheet, so the status has to be written
        // there as a lower-case hex value.
        EXPECT_TRUE(label->styleSheet().contains(QString::fromLatin1(colour))) << label->styleSheet().toStdString();
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir program;
    QFile::link(QStringLiteral(QM_SOURCE_DIR "/resource"), program.path() + QStringLiteral("/resource"));
    // Must be set before the tests run, as the panels look up their installed data through it. The
    // folder lasts until main returns.
    qputenv("QUILLMERE_PROGRAM_DIR", program.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
