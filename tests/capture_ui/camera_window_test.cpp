// The camera window on the device library's virtual camera and on scripted cameras:
// frames reach the view, stills arrive once per request with their size and resolution,
// the tracker cut, rotation and zoom, the seal box's placement on a still, the laser
// picture, unplugging and re-plugging.
#include "capture/ui/dlg_camera.h"
#include "imaging/qm/device_manager.h"
#include "pipeline/capture/still_handover.h"
#include "../imaging/fake_video_system.h"
#include "stand_in_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <linux/videodev2.h>

#include <opencv2/imgcodecs.hpp>

using namespace qm;
using qm::detail::DeviceManager;

namespace {

// Records the stills it is given and frees the camera, as the page list does.
class TestReceiver : public QObject {
public:
    // Takes the handover events that the window sends to this object through Qt's event system.
    // Any other event fails the cast and goes on to QObject, so ordinary Qt events keep working.
    // Returning true marks the still as handled.
    bool event(QEvent* e) override
    {
        auto* still = dynamic_cast<capture::StillHandoverEvent*>(e);
        if (!still) return QObject::event(e);
        // The event type doubles as the message, so the tests compare it with the MsgStill
        // constants to see where a still was meant to go.
        messages.push_back(int(e->type()));
        images.push_back(still->Image());
        dpi.emplace_back(still->DpiX(), still->DpiY());
        // Releasing here frees the camera before the event handler returns. Otherwise the busy
        // token moves into held, and the camera stays busy after the event itself is gone.
        if (releaseAtOnce)
            still->ReleaseBusy();
        else
            held.push_back(still->TakeBusy());  // still working on it
        return true;
    }
    // Nothing empties this list during a test. TearDown destroys the window before the fixture's
    // host, so tokens kept here outlive the window.
    std::vector<capture::BusyRelease> held;
    std::vector<int> messages;
    std::vector<QImage> images;
    std::vector<std::pair<int, int>> dpi;
    bool releaseAtOnce = true;
};

class TestHost : public test::StandInHost {
public:
    // The base is constructed before the receiver member, so at this point it can be given the
    // address but must not use the object yet.
    TestHost() : StandInHost(&receiver) {}
    QString SelectedBookFolder() const override { return bookFolder; }

    TestReceiver receiver;
    QString bookFolder;
};

using test::Until;

// Builds a camera that is plugged in only when a test passes it to addCamera. The device node is
// also the key that unplug takes later.
qmtest::FakeCamera ScriptedCamera(const std::string& devnode)
{
    qmtest::FakeCamera camera;
    camera.node.devnode = devnode;
    camera.node.vendorId = 0x1234;  // a vendor not in the model table: group 1
    camera.node.productId = 0x0001;
    camera.node.product = "Scripted camera";
    // The order of the sizes matters: index 1 is 640 x 480, which the rotation and re-plug tests
    // expect as the preview size.
    camera.formats = {{V4L2_PIX_FMT_MJPEG, {{1280, 720}, {640, 480}}}};
    return camera;
}

class CameraWindowTest : public ::testing::Test {
protected:
    // The device manager is shared by the whole process, so it is reset to an empty fake system
    // before the window exists. Without a scripted camera a preview then falls to the virtual
    // camera. No preview starts here; each test calls StartPreview itself, after adding its
    // cameras and settings.
    void SetUp() override
    {
        fake = std::make_shared<qmtest::FakeVideoSystem>();
        qm::detail::VirtualCameraOptions options;
        options.sceneRenderer = false;  // the quick book: these tests are about the window
        DeviceManager::instance().reset(fake, options);
        host.model.settings.DPIX = QStringLiteral("300");
        host.model.settings.DPIY = QStringLiteral("400");
        camera = std::make_unique<CDlg_Camera>();
        // The tracker and seal tests calculate with this size: a 1920-pixel frame drawn 800 wide
        // gives the factor 2.4.
        camera->resize(800, 600);
        camera->SetHost(&host);
        camera->show();
    }
    void TearDown() override
    {
        // The window goes first, while the device system it used is still in place. Then the
        // manager gets a fresh fake, and the laser variable is removed so that later tests do not
        // inherit it.
        camera.reset();
        DeviceManager::instance().reset(std::make_shared<qmtest::FakeVideoSystem>(), {});
        qunsetenv("QUILLMERE_CAMERA_LASER");
    }
    // Waits for n frames more than were drawn at the time of the call, so it can be used again
    // after a rotation or a change of camera. A false result means the frames did not come in
    // time.
    bool WaitFrames(long long n)
    {
        const long long start = camera->FramesDrawn();
        return Until([&] { return camera->FramesDrawn() >= start + n; });
    }

    // Shared with the device manager, so a test can plug and unplug cameras while the window is
    // running.
    std::shared_ptr<qmtest::FakeVideoSystem> fake;
    TestHost host;
    // Held by pointer so that TearDown can destroy the window at a chosen moment, before the
    // device manager is reset.
    std::unique_ptr<CDlg_Camera> camera;
};

}  // namespace

TEST_F(CameraWindowTest, SearchesThenShowsTheVirtualCameraWithoutAClick)
{
    EXPECT_TRUE(camera->ShowingSearchText());
    camera->StartPreview();
    // Opening the device and drawing the first frames are separate steps, so both are awaited
    // before the frame size is checked.
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }));
    ASSERT_TRUE(WaitFrames(5));
    EXPECT_EQ(camera->ModelGroup(), 2);  // the virtual camera's row
    EXPECT_FALSE(camera->ShowingSearchText());
    EXPECT_EQ(camera->FrameSize(), QSize(1920, 1080));  // preview index 5 of group 2
}

TEST_F(CameraWindowTest, TwoQuickRequestsGiveOneStillWithSizeAndResolution)
{
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    // With the token held, the first still keeps the camera busy to the end of the test, and the
    // two further requests must produce nothing.
    host.receiver.releaseAtOnce = false;  // the receiver is still busy with the first
    camera->Capture(3);
    camera->Capture(3);
    camera->TakeStillFromDevice();
    ASSERT_TRUE(Until([&] { return host.receiver.images.size() == 1; }, 60000));
    QElapsedTimer t;
    t.start();
    // The result is ignored on purpose: this only lets half a second pass, so that a second still
    // would have time to arrive before the count is checked.
    Until([&] { return t.elapsed() > 500; });
    ASSERT_EQ(host.receiver.images.size(), 1u);
    EXPECT_EQ(host.receiver.messages[0], MsgStillAppend);
    EXPECT_EQ(host.receiver.images[0].size(), QSize(4000, 3000));  // still index 1 (ResolutionIndex "1")
    // The two settings differ, so exchanged axes would show up here. The next check reads the
    // resolution stored in the image itself: 400 dpi is about 15748 dots per metre.
    EXPECT_EQ(host.receiver.dpi[0], std::make_pair(300, 400));
    EXPECT_EQ(capture::DpiOf(host.receiver.images[0].dotsPerMeterY()), 400);
    EXPECT_TRUE(camera->Busy());  // until the receiver lets go
}

TEST_F(CameraWindowTest, TrackerStillKeepsTheTrackersProportions)
{
    // The tracker is 300 x 300 in window coordinates. The picture is drawn 800 x 450 starting at y
    // = 75, so the tracker covers rows 50 to 350 of it and lies wholly inside.
    host.model.settings.ShowFlag = QStringLiteral("1");
    host.model.settings.Left = QStringLiteral("100");
    host.model.settings.Top = QStringLiteral("125");
    host.model.settings.Right = QStringLiteral("400");
    host.model.settings.Bottom = QStringLiteral("425");
    host.model.settings.ResolutionIndex = QStringLiteral("5");  // the still as wide as the preview (16:9)
    // SetUp already handed the host over with the earlier settings, so it is set again after the
    // tracker values are changed.
    camera->SetHost(&host);
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    EXPECT_TRUE(camera->TrackerShown());
    // The capture mode decides the message: 0 inserts before, 2 inserts after and 3 appends.
    camera->Capture(0);
    ASSERT_TRUE(Until([&] { return host.receiver.images.size() == 1; }, 60000));
    const QImage still = host.receiver.images[0];
    EXPECT_EQ(host.receiver.messages[0], MsgStillInsertBefore);
    EXPECT_NEAR(double(still.width()) / still.height(), 300.0 / 300.0, 0.01);
    // The cut is scaled from window to still pixels: 300 x 1920 / 800 = 720, with two pixels
    // allowed for rounding.
    EXPECT_NEAR(still.width(), 300 * 1920 / 800.0, 2);
    EXPECT_FALSE(camera->Busy());
}

TEST_F(CameraWindowTest, SealPlacementIsRelativeToTheDrawnPicture)
{
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    // 1920 x 1080 fitted into 800 x 600: 800 x 450, 75 pixels below the window's top.
    const QRect image = camera->ImageRect();
    ASSERT_EQ(image, QRect(0, 75, 800, 450));
    camera->SetSealBox(QRect(100, 125, 50, 50), true);
    const SealPlacementInput placement = camera->SealPlacementOnPreview();
    // The box is moved from window to picture coordinates: 125 - 75 = 50 for the top, while the
    // left side has no margin to take off. Right and bottom are left plus width and top plus
    // height, one more than QRect::right() and bottom() would give.
    EXPECT_EQ(placement.sealBox.left, 100);
    EXPECT_EQ(placement.sealBox.top, 50);
    EXPECT_EQ(placement.sealBox.right, 150);
    EXPECT_EQ(placement.sealBox.bottom, 100);
    EXPECT_EQ(placement.previewWidth, 800);
    EXPECT_EQ(placement.previewHeight, 450);
    EXPECT_FALSE(placement.trackerShown);

    // Composed into a still of the preview's shape, the seal covers the same part of it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("still.jpg"));
    ASSERT_TRUE(cv::imwrite(file.toStdString(), cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(255, 255, 255))));
    SealCompositionState state;
    state.viewMode = ViewScan;
    state.sealEnabled = true;
    state.sealShown = true;
    // OpenCV stores blue, green, red, so this is a red seal, and the checks below read green at
    // index 1 and red at index 2.
    state.seal = cv::Mat(10, 10, CV_8UC3, cv::Scalar(0, 0, 255));
    state.placement = placement;
    ASSERT_TRUE(ImageSealComposition(file, state));
    const cv::Mat page = cv::imread(file.toStdString());
    // The arguments are row, then column. Scaled by 2.4 the seal covers columns 240 to 360 and
    // rows 120 to 240, so (180, 300) is its centre, and column 400 is 40 pixels beyond its right
    // edge. The limits are loose because the page is saved as JPEG.
    const cv::Vec3b inside = page.at<cv::Vec3b>(180, 300);  // (100..150, 50..100) x 2.4
    const cv::Vec3b outside = page.at<cv::Vec3b>(180, 400);
    EXPECT_GT(inside[2], 200);
    EXPECT_LT(inside[1], 60);
    EXPECT_GT(outside[1], 230);
}

// StartPreview is not called, so no device is open. All three ways of asking for a still must then
// do nothing and must not leave the window busy, which would block later captures.
TEST_F(CameraWindowTest, NoCameraNoStill)
{
    camera->Capture(3);
    camera->TakeStillFromDevice();
    camera->ArmStreamStill(3);
    QElapsedTimer t;
    t.start();
    Until([&] { return t.elapsed() > 200; });
    EXPECT_TRUE(host.receiver.images.empty());
    EXPECT_FALSE(camera->Busy());
}

TEST_F(CameraWindowTest, RotationZoomAndStreamStillsOnAPreviewFrameModel)
{
    // Added before the preview starts, so the window opens this camera rather than the virtual
    // one; the group 1 check below confirms it.
    fake->addCamera(ScriptedCamera("/dev/video0"));
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    EXPECT_EQ(camera->ModelGroup(), 1);
    EXPECT_EQ(camera->FrameSize(), QSize(640, 480));  // ResolutionIndex 1
    camera->RotateBy270();
    ASSERT_TRUE(WaitFrames(2));
    EXPECT_EQ(camera->FrameSize(), QSize(480, 640));
    for (int i = 0; i < 3; ++i) camera->RotateBy270();
    // Four presses add up to 4 x 270 = 1080 degrees, three full turns. The window reports this as
    // 360, not 0, so code that compares rotations has to allow for both.
    EXPECT_EQ(camera->Rotation(), 360);
    ASSERT_TRUE(WaitFrames(2));
    EXPECT_EQ(camera->FrameSize(), QSize(640, 480));  // four presses: back at the start
    int zooms = 0;
    QObject::connect(camera.get(), &CDlg_Camera::zoomChanged, [&] { ++zooms; });
    // 1.2 to the power 15 is about 15.4 and to the power 16 about 18.5, so the limit of 16 is met
    // at the sixteenth step and the rest change nothing. On the way down the zoom stops at exactly
    // 1.
    for (int i = 0; i < 30; ++i) camera->ZoomAtCursor(1.2);
    EXPECT_DOUBLE_EQ(camera->Zoom(), 16.0);
    for (int i = 0; i < 30; ++i) camera->ZoomAtCursor(1 / 1.2);
    EXPECT_DOUBLE_EQ(camera->Zoom(), 1.0);
    EXPECT_GT(zooms, 0);
    // Stills from the next drawn frame: two requests, one still.
    host.receiver.releaseAtOnce = false;
    camera->Capture(2);
    ASSERT_TRUE(Until([&] { return host.receiver.images.size() == 1; }));
    // Unlike the virtual camera's test, the second request comes after the first still has
    // arrived, while its token is still held. Three more drawn frames would give a wrongly armed
    // request its chance to deliver.
    camera->Capture(2);
    ASSERT_TRUE(WaitFrames(3));
    EXPECT_EQ(host.receiver.images.size(), 1u);
    EXPECT_EQ(host.receiver.messages[0], MsgStillInsertAfter);
    EXPECT_EQ(host.receiver.images[0].size(), QSize(640, 480));
}

TEST_F(CameraWindowTest, UnplugAndReplugStartsANewPreviewWithTheSameSettings)
{
    fake->addCamera(ScriptedCamera("/dev/video0"));
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    camera->RotateBy270();
    ASSERT_TRUE(WaitFrames(2));
    int changes = 0;
    QObject::connect(camera.get(), &CDlg_Camera::cameraChanged, [&] { ++changes; });
    // A still is armed just before the camera goes. Whether it is delivered or dropped, the busy
    // state must be cleared once the virtual camera has taken over.
    camera->ArmStreamStill(3);
    fake->unplug("/dev/video0");
    // The switch can be quick, so the loop may not see the moment without a camera. Already being
    // on the virtual camera's group 2 counts too.
    ASSERT_TRUE(Until([&] { return !camera->HasOpenCamera() || camera->ModelGroup() == 2; }));
    // With the only real camera gone, the virtual camera stands in.
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }));
    EXPECT_FALSE(camera->Busy());
    fake->addCamera(ScriptedCamera("/dev/video0"));
    // The new preview must come up already rotated: 640 x 480 turned by 270 degrees is 480 x 640.
    ASSERT_TRUE(Until([&] { return camera->HasOpenCamera() && camera->ModelGroup() == 1 && camera->FrameSize() == QSize(480, 640); }));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(camera->Rotation(), 270);
}

TEST_F(CameraWindowTest, UnplugDuringADeviceStillFailsTheCaptureAndFreesTheCamera)
{
    qmtest::FakeCamera slow = ScriptedCamera("/dev/video0");
    slow.framesPerSecond = 3;  // the still is still under way when the camera goes
    fake->addCamera(slow);
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0 && camera->ModelGroup() == 1; }) && WaitFrames(1));
    QStringList failures;
    QObject::connect(camera.get(), &CDlg_Camera::captureFailed, [&](const QString& reason) { failures << reason; });
    // Sets the mode and asks the device directly, since the window must be busy with a device
    // still, not waiting for a preview frame, when the camera goes. Busy is expected as soon as
    // the request returns.
    camera->SetCaptureMode(3);
    camera->TakeStillFromDevice();
    EXPECT_TRUE(camera->Busy());
    fake->unplug("/dev/video0");
    ASSERT_TRUE(Until([&] { return !failures.isEmpty() && !camera->Busy(); }, 30000));
    // The result is ignored; the wait gives a second failure report time to appear before the
    // count is checked to be exactly one.
    Until([&] { return camera->ModelGroup() == 2 && camera->FramesDrawn() > 0; });
    EXPECT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures[0].isEmpty());
    EXPECT_FALSE(camera->Busy());
    EXPECT_TRUE(host.receiver.images.empty());
    // The virtual camera stands in and takes the next still.
    ASSERT_TRUE(Until([&] { return camera->HasOpenCamera() && camera->ModelGroup() == 2; }));
    ASSERT_TRUE(WaitFrames(2));
    // A failed capture must not block the next one, so a still from the replacement camera has to
    // arrive as usual.
    camera->Capture(3);
    ASSERT_TRUE(Until([&] { return host.receiver.images.size() == 1; }, 60000));
}

TEST_F(CameraWindowTest, LaserModelTakesTheLaserPictureBeforeTheStill)
{
    // Set before the preview starts, because the model is checked once the camera is open.
    qputenv("QUILLMERE_CAMERA_LASER", "1");
    QTemporaryDir book;
    host.bookFolder = book.path() + u'/';
    host.model.settings.ImageProcessType = QStringLiteral("0");
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    ASSERT_TRUE(camera->LaserModel());
    camera->Capture(3);
    ASSERT_TRUE(Until([&] { return host.receiver.images.size() == 1; }, 60000));
    // No separate wait is needed for this file: the laser picture is taken before the still, and
    // the still has already arrived.
    const QString laserFile = book.path() + QStringLiteral("/Source/LaserSource/LaserSource.jpg");
    EXPECT_TRUE(QFile::exists(laserFile));
    QImage laser(laserFile);
    EXPECT_EQ(laser.size(), QSize(4000, 3000));
    EXPECT_FALSE(camera->LaserOn());  // switched off again before the still
}

TEST_F(CameraWindowTest, LaserPictureThatCannotBeSavedLeavesTheStillPathRunning)
{
    qputenv("QUILLMERE_CAMERA_LASER", "1");
    // Folders cannot be created under /proc, even by root, so the save fails on any Linux account.
    // The still must arrive and the camera must come free all the same.
    host.bookFolder = QStringLiteral("/proc/no-such-book/");  // the folder cannot be made
    host.model.settings.ImageProcessType = QStringLiteral("1");
    camera->StartPreview();
    ASSERT_TRUE(Until([&] { return camera->Device() != 0; }) && WaitFrames(2));
    camera->Capture(3);
    ASSERT_TRUE(Until([&] { return host.receiver.images.size() == 1; }, 60000));
    EXPECT_FALSE(camera->Busy());
}

int main(int argc, char** argv)
{
    // The installed data (the camera model table) comes from the source tree.
    QTemporaryDir program;
    // The temporary folder holds only a link to the resource folder. It lives until main returns,
    // so the data can be reached during all tests, and removing the folder deletes the link and
    // not its target. The variable is set before the application and the tests start.
    QFile::link(QStringLiteral(QM_SOURCE_DIR "/resource"), program.path() + QStringLiteral("/resource"));
    qputenv("QUILLMERE_PROGRAM_DIR", program.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
