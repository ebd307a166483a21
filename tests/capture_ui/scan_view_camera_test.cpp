// The scan view's panels on the device library's virtual camera: recording from the
// operator panel (elapsed time, the refusal at a large still size, a file that cannot be
// opened) and page-turn scanning through its panel on the virtual camera's turning book.
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "imaging/qm/device_manager.h"
#include "pipeline/capture/still_handover.h"
#include "../imaging/fake_video_system.h"
#include "stand_in_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/videoio.hpp>

using namespace qm;
using qm::detail::DeviceManager;

namespace {

// Records the stills it is given and frees the camera, as the page list does.
class StillSink : public QObject {
public:
    // A still is recognised by its class, not its event number, so both append and other still
    // messages are recorded, and any other event goes on to QObject. The number is kept for the
    // tests to compare with MsgStillAppend.
    bool event(QEvent* e) override
    {
        auto* still = dynamic_cast<capture::StillHandoverEvent*>(e);
        if (!still) return QObject::event(e);
        messages.push_back(int(e->type()));
        sizes.push_back(still->Image().size());
        // The size is read before the release. Tests that wait for Busy() to turn false, or take a
        // further picture, depend on this call.
        still->ReleaseBusy();
        return true;
    }
    std::vector<int> messages;
    std::vector<QSize> sizes;
};

class ScanHost : public test::StandInHost {
public:
    // The receiver's address is passed on before the receiver itself is built. That works because
    // the base constructor just stores the pointer.
    ScanHost() : StandInHost(&receiver) {}
    bool ShowMessage(const QString&, const QString& text, bool) override
    {
        messages << text;
        return false;  // never open the video with the desktop
    }
    // Mode 0 differs from the 1, 3 and 5 the tests expect, so an unwanted departure from the scan
    // view shows up in their viewMode checks.
    void LeaveScanView() override { state.viewMode = 0; }

    QStringList messages;
    StillSink receiver;
};

using test::Until;

// Lets time pass while timers and camera events still run, which a plain sleep would block. Until
// gives up after its default 20000 ms, so a longer wait would end early.
void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    Until([&] { return t.elapsed() >= ms; });
}

class ScanViewTest : public ::testing::Test {
protected:
    // The devices and settings are put in place before the panels are built, and the preview
    // starts last, when the panels are connected and shown. The options are a copy, so the
    // caller's stay as they were.
    void Start(qm::detail::VirtualCameraOptions options)
    {
        options.sceneRenderer = false;  // the quick book
        DeviceManager::instance().reset(std::make_shared<qmtest::FakeVideoSystem>(), options);
        host.model.settings.DPIX = QStringLiteral("300");
        host.model.settings.DPIY = QStringLiteral("300");
        host.model.settings.ResolutionIndex = QStringLiteral("4");  // 2048 x 1536 stills
        host.model.settings.SavePath = folder.path();
        host.model.settings.Format = QStringLiteral("AVI");
        host.model.settings.Size = QStringLiteral("480P");
        host.model.settings.FrameRate = QStringLiteral("10");
        // Mode 1 is the idle scan view: the tests expect it again after a recording, a refusal or
        // page-turn scanning has ended.
        host.state.viewMode = 1;
        camera = std::make_unique<CDlg_Camera>();
        scale = std::make_unique<CDlg_CameraScale>();
        settings = std::make_unique<CDlg_CameraSetting>();
        scanOperator = std::make_unique<CDlg_ScanOperator>();
        autoScan = std::make_unique<CDlg_AutoScanPage>();
        // The panels are handed over as plain pointers. The fixture keeps ownership and destroys
        // them in TearDown.
        ConnectScanView({&host, camera.get(), scale.get(), settings.get(), scanOperator.get(), autoScan.get()});
        camera->resize(800, 600);
        camera->show();
        settings->show();
        scale->show();
        scanOperator->show();
        autoScan->hide();
        camera->StartPreview();
    }
    // Waits for an open camera, then for three more drawn frames. Counting from the present value
    // means frames drawn earlier do not pass for a running preview. The two waits have separate
    // limits of 20 s.
    bool WaitForFrames()
    {
        if (!Until([&] { return camera->HasOpenCamera(); })) return false;
        const long long start = camera->FramesDrawn();
        return Until([&] { return camera->FramesDrawn() >= start + 3; });
    }
    // Panels go in the reverse of their creation, the camera panel last, and then the device
    // manager is reset. The manager is shared by the whole process, so without the reset this
    // test's camera options would carry over to the next one.
    void TearDown() override
    {
        autoScan.reset();
        scanOperator.reset();
        settings.reset();
        scale.reset();
        camera.reset();
        DeviceManager::instance().reset(std::make_shared<qmtest::FakeVideoSystem>(), {});
    }
    // Asks whether the button would show if its panel did, so the answer does not depend on the
    // panel's own window being on screen.
    bool Shown(int id) const { return scanOperator->Control(id)->isVisibleTo(scanOperator.get()); }
    QStringList Videos() const { return QDir(folder.path()).entryList(QDir::Files); }

    // Declared before the host and the panels, so the folder is removed after they are gone. The
    // host likewise outlives the panels that point to it.
    QTemporaryDir folder;
    ScanHost host;
    std::unique_ptr<CDlg_Camera> camera;
    std::unique_ptr<CDlg_CameraScale> scale;
    std::unique_ptr<CDlg_CameraSetting> settings;
    std::unique_ptr<CDlg_ScanOperator> scanOperator;
    std::unique_ptr<CDlg_AutoScanPage> autoScan;
};

}  // namespace

TEST_F(ScanViewTest, RecordingShowsTheElapsedTimeAndWritesTheVideo)
{
    Start({});
    ASSERT_TRUE(WaitForFrames());
    ASSERT_NE(camera->Recorder(), nullptr);
    scanOperator->Control(CDlg_ScanOperator::IdStartVideo)->click();
    ASSERT_TRUE(scanOperator->IsRecording()) << host.messages.join(u'\n').toStdString();
    EXPECT_EQ(host.state.viewMode, 3);
    // Nothing has run the event loop since the click, so the label must already read zero from the
    // start itself, not from a timer tick.
    EXPECT_EQ(scanOperator->ElapsedLabel(), QStringLiteral("[00:00:00]"));
    EXPECT_TRUE(Shown(CDlg_ScanOperator::IdStopVideo));
    EXPECT_FALSE(Shown(CDlg_ScanOperator::IdScan));
    EXPECT_FALSE(Shown(CDlg_ScanOperator::IdStartVideo));
    EXPECT_TRUE(settings->isHidden());
    // The display counts the seconds since the start (a busy machine may skip a tick).
    const QRegularExpression elapsed(QStringLiteral("^\\[00:00:0([1-5])\\]$"));
    // The pattern leaves out second 0, so the starting label cannot satisfy it. Seconds 1 to 5 are
    // accepted, which matches the 5000 ms limit.
    EXPECT_TRUE(Until([&] { return elapsed.match(scanOperator->ElapsedLabel()).hasMatch(); }, 5000))
        << scanOperator->ElapsedLabel().toStdString();
    scanOperator->Control(CDlg_ScanOperator::IdStopVideo)->click();
    EXPECT_FALSE(scanOperator->IsRecording());
    EXPECT_EQ(host.state.viewMode, 1);
    EXPECT_TRUE(Shown(CDlg_ScanOperator::IdScan));
    EXPECT_TRUE(Shown(CDlg_ScanOperator::IdStartVideo));
    EXPECT_FALSE(Shown(CDlg_ScanOperator::IdStopVideo));
    EXPECT_FALSE(settings->isHidden());
    // One video named by its start time to the second, told with its path.
    const QStringList videos = Videos();
    ASSERT_EQ(videos.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.AVI$")).match(videos[0]).hasMatch())
        << videos[0].toStdString();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(videos[0]));
    // Opened after the stop, so decoding a frame shows that the file was completed, not merely
    // created.
    cv::VideoCapture video(QDir(folder.path()).filePath(videos[0]).toStdString(), cv::CAP_FFMPEG);
    cv::Mat frame;
    ASSERT_TRUE(video.isOpened() && video.read(frame));
    EXPECT_EQ(frame.cols, 720);  // "480P"
    EXPECT_EQ(frame.rows, 480);
}

TEST_F(ScanViewTest, RecordingRefusedOrFailingLeavesThePanelIdle)
{
    Start({});
    ASSERT_TRUE(WaitForFrames());
    struct Case {
        const char* name;
        const char* resolutionIndex;
        QString savePath;
        const char* format;
        bool refusal;  // the language message about the resolution, not a recorder error
    };
    // The last two cases use index 4, whose 2048 x 1536 still is about 3.1 megapixels. The size
    // limit therefore cannot be what stops them, and the message must come from the recorder.
    const Case cases[] = {
        // The virtual camera is of group 2: a 4000 x 3000 still is above 5 megapixels.
        {"large still", "1", folder.path(), "AVI", true},
        {"largest still", "0", folder.path(), "AVI", true},
        {"folder that cannot be made", "4", QStringLiteral("/proc/no-such-folder"), "AVI", false},
        {"unknown container", "4", folder.path(), "MKV", false},
    };
    QString resolutionTip = host.model.texts.Text(QStringLiteral("MainDialog"), QStringLiteral("StartVideotip"));
    // Used when the language data has no such text. The comparison below tells a refusal from a
    // recorder error by this exact wording.
    if (resolutionTip.isEmpty()) resolutionTip = QStringLiteral("Please set the resolution below 5 megapixels before recording.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count of one below means exactly one message for this
        // attempt.
        host.messages.clear();
        host.model.settings.ResolutionIndex = QString::fromLatin1(c.resolutionIndex);
        host.model.settings.SavePath = c.savePath;
        host.model.settings.Format = QString::fromLatin1(c.format);
        scanOperator->StartRecording();
        EXPECT_FALSE(scanOperator->IsRecording());
        ASSERT_EQ(host.messages.size(), 1);
        const bool resolutionText = host.messages[0] == resolutionTip;
        EXPECT_EQ(resolutionText, c.refusal) << host.messages[0].toStdString();
        EXPECT_EQ(host.state.viewMode, 1);
        EXPECT_TRUE(Shown(CDlg_ScanOperator::IdScan));
        EXPECT_TRUE(Shown(CDlg_ScanOperator::IdStartVideo));
        EXPECT_FALSE(Shown(CDlg_ScanOperator::IdStopVideo));
        // Looks in the test folder even when the save path is elsewhere, so a failed start may
        // leave no file there, not even an empty one.
        EXPECT_TRUE(Videos().isEmpty());
    }
    // After the refusals a recording at a small still size starts.
    host.messages.clear();
    // The last case left MKV as the format, so the settings are put back before a start that has
    // to succeed.
    host.model.settings.ResolutionIndex = QStringLiteral("4");
    host.model.settings.SavePath = folder.path();
    host.model.settings.Format = QStringLiteral("AVI");
    scanOperator->StartRecording();
    EXPECT_TRUE(scanOperator->IsRecording());
    Wait(1500);
    scanOperator->StopRecording();
    EXPECT_EQ(Videos().size(), 1);
}

TEST_F(ScanViewTest, PageTurnScanningTakesTurnedPagesAndStopsAfterTheCountdown)
{
    qm::detail::VirtualCameraOptions options;
    options.secondsPerPage = 3;
    options.turnSeconds = 0.8;
    Start(options);
    ASSERT_TRUE(WaitForFrames());
    std::vector<QString> statuses;
    std::vector<QString> colours;
    auto* label = autoScan->findChild<QLabel*>(QStringLiteral("1007"));
    ASSERT_NE(label, nullptr);
    int highestProgress = 0;
    // Notes a status when it differs from the last one, with the label's style at that moment, so
    // both lists share their indexes. It samples between event loop turns, so a very brief status
    // could be missed.
    auto watch = [&] {
        if (statuses.empty() || statuses.back() != autoScan->StatusText()) {
            statuses.push_back(autoScan->StatusText());
            colours.push_back(label->styleSheet());
        }
        highestProgress = std::max(highestProgress, autoScan->Progress());
    };
    scanOperator->Control(CDlg_ScanOperator::IdAutoScan)->click();
    EXPECT_EQ(host.state.viewMode, 5);
    EXPECT_FALSE(autoScan->isHidden());
    EXPECT_TRUE(settings->isHidden());
    // Sampled before any event is handled, which makes entry 0 the status right after the click.
    watch();
    // A page turned and at rest is taken after the countdown.
    ASSERT_TRUE(Until([&] {
        watch();
        return !host.receiver.messages.empty();
    }, 60000));
    EXPECT_EQ(host.receiver.messages[0], MsgStillAppend);
    EXPECT_EQ(host.receiver.sizes[0], QSize(2048, 1536));
    EXPECT_EQ(highestProgress, 30);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_TRUE(colours[0].contains(QStringLiteral("#ffffff")));  // ready: white
    const auto scanning = std::find_if(colours.begin(), colours.end(),
                                       [](const QString& c) { return c.contains(QStringLiteral("#00ff00")); });
    EXPECT_NE(scanning, colours.end());  // scanning: green
    // The 4 s rest: no second picture at once even though the book keeps turning.
    QElapsedTimer rest;
    rest.start();
    // A second still also ends the wait, so a picture taken too soon fails the checks below at
    // once instead of running into the time limit.
    ASSERT_TRUE(Until([&] { return autoScan->Progress() == 10 || host.receiver.messages.size() > 1; }, 60000));
    // The timer starts a little after the rest does, because the still has to arrive first. The
    // 500 ms of slack covers that delay.
    EXPECT_GE(rest.elapsed(), 3500);
    // Stopping during the countdown: that capture is still taken, no further one.
    ASSERT_EQ(host.receiver.messages.size(), 1u);
    // Progress is at 10, below the peak of 30 seen earlier, so the countdown is under way and one
    // capture is still pending.
    autoScan->findChild<QAbstractButton*>(QStringLiteral("1006"))->click();
    EXPECT_TRUE(autoScan->isHidden());
    EXPECT_EQ(host.state.viewMode, 1);
    EXPECT_FALSE(settings->isHidden());
    ASSERT_TRUE(Until([&] { return host.receiver.messages.size() == 2; }, 20000));
    Wait(9000);  // longer than a page and a countdown
    EXPECT_EQ(host.receiver.messages.size(), 2u);
    EXPECT_FALSE(camera->Busy());
}

TEST_F(ScanViewTest, ImageMergeTakesTwoStillsThenCaptureReturnsToTheBook)
{
    Start({});
    ASSERT_TRUE(WaitForFrames());
    std::vector<std::pair<QSize, QSize>> merges;
    scanOperator->showImageMerge = [&](const QString& first, const QString& second) {
        // The files are measured inside the callback. An unreadable one gives an empty size and
        // fails the comparison with 2048 x 1536.
        merges.emplace_back(QImage(first).size(), QImage(second).size());
    };
    // The merge button takes the first still, the take-picture button the second.
    settings->Control(CDlg_CameraSetting::IdImageMerge)->click();
    EXPECT_TRUE(host.state.imageMergeFlag);
    // The counter alone is not enough: the camera must also be free before the second still is
    // requested.
    ASSERT_TRUE(Until([&] { return scanOperator->MergeCounter() == 1 && !camera->Busy(); }, 60000));
    scanOperator->PressScanButton();
    ASSERT_TRUE(Until([&] { return merges.size() == 1 && !camera->Busy(); }, 60000));
    EXPECT_EQ(merges[0].first, QSize(2048, 1536));
    EXPECT_EQ(merges[0].second, QSize(2048, 1536));
    EXPECT_EQ(scanOperator->MergeCounter(), 0);
    EXPECT_FALSE(host.state.imageMergeFlag);
    // Both stills went to the merge callback, so none may have reached the page list.
    EXPECT_TRUE(host.receiver.messages.empty());
    // The next picture is a page again.
    ASSERT_TRUE(Until([&] { return !scanOperator->Photographing(); }));
    scanOperator->PressScanButton();
    ASSERT_TRUE(Until([&] { return host.receiver.messages.size() == 1; }, 60000));
    EXPECT_EQ(host.receiver.messages[0], MsgStillAppend);
    EXPECT_EQ(merges.size(), 1u);
}

int main(int argc, char** argv)
{
    // The installed data (the camera model table) comes from the source tree.
    QTemporaryDir program;
    QFile::link(QStringLiteral(QM_SOURCE_DIR "/resource"), program.path() + QStringLiteral("/resource"));
    // Set before the application and the tests start, so that code looking up the program folder
    // finds the linked resources. The temporary folder lives until main returns.
    qputenv("QUILLMERE_PROGRAM_DIR", program.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
