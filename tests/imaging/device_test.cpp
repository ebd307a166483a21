// The camera functions against a scripted fake V4L2 device.
#include "fake_video_system.h"
#include "imaging/qm/device_manager.h"
#include "imaging/qm/qm.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace qmtest;
using namespace std::chrono_literals;
using qm::detail::DeviceManager;

namespace {

// The display name must contain this pair in hexadecimal, and the laser and key tests register
// their extension unit under it.
constexpr uint16_t kVendor = 0x1b3f, kProduct = 0x2247;

// Builds the camera that the tests start from and then adjust. The order of the sizes matters,
// since the tests name them by index: for MJPEG, index 1 is 320 x 240 and index 2 is 800 x 600.
FakeCamera documentCamera(const std::string& devnode = "/dev/video0")
{
    FakeCamera c;
    c.node = {devnode, kVendor, kProduct, "Book Stand S800", "pci-0000:00:14.0-usb-0:2:1.0"};
    c.formats = {{V4L2_PIX_FMT_MJPEG, {{640, 480}, {320, 240}, {800, 600}}},
                 {V4L2_PIX_FMT_YUYV, {{320, 240}, {160, 120}}},
                 {V4L2_PIX_FMT_NV12, {{320, 240}}},
                 {V4L2_PIX_FMT_H264, {{1920, 1080}}}};  // not a format of the library
    // After the name come minimum, maximum and step. The ranges are what the clamping checks rely
    // on: exposure from 3 to 2047 in units of 100 µs, focus from 0 to 250. Both automatic modes
    // start switched on.
    c.controls = {
        {V4L2_CID_EXPOSURE_AUTO, {V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3, 3}},
        {V4L2_CID_EXPOSURE_ABSOLUTE, {V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 2047, 1, 156, 156}},
        {V4L2_CID_FOCUS_ABSOLUTE, {V4L2_CTRL_TYPE_INTEGER, "Focus, Absolute", 0, 250, 5, 0, 40}},
        {V4L2_CID_FOCUS_AUTO, {V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1, 1}},
    };
    // Keyed by unit and selector. Selector 11 of unit 2 receives the laser value, and selector 12
    // holds the 6 that the key query must return.
    c.extension = {{{2, 11}, 0}, {{2, 12}, 6}};
    // One frame every 10 ms keeps the waits short, and the frame rate query must report the same
    // number.
    c.framesPerSecond = 100;
    return c;
}

// Collects device events and frames from the library's threads.
struct Recorder {
    // Guards the fields below, because the callbacks write them on the library's threads while the
    // test thread reads them.
    std::mutex mutex;
    std::vector<std::tuple<int, int, int>> events;  // kind, index, state
    std::vector<int> frameNumbers;
    cv::Mat lastFrame;

    // A static function, since the library takes a plain function pointer; the object travels in
    // the user pointer. The recorder must therefore live until the preview or the device events
    // have ended.
    static void onDevice(int kind, int index, int state, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard lock(self->mutex);
        self->events.emplace_back(kind, index, state);
    }
    static void onFrame(QMDEVICE, QMIMAGE frame, int number, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard lock(self->mutex);
        self->frameNumbers.push_back(number);
        // Assigning the Mat would share its pixels with the frame. The deep copy stays valid
        // whatever happens to the frame after the callback returns.
        self->lastFrame = frame->mat.clone();
    }
    // Takes the mutex itself, so it must not be called while the caller holds it; std::mutex
    // cannot be locked twice by one thread.
    size_t frames()
    {
        std::lock_guard lock(mutex);
        return frameNumbers.size();
    }
    // Polls every 5 ms until n frames have come or the limit has passed. The final count decides,
    // so a frame that arrives just at the deadline still counts. The long limit costs time only
    // when a test fails.
    bool waitFrames(size_t n, std::chrono::milliseconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (frames() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return frames() >= n;
    }
    bool waitEvents(size_t n, std::chrono::milliseconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            {
                // Locked in a block of its own, so the mutex is free during the sleep and onDevice
                // can add the event being waited for.
                std::lock_guard lock(mutex);
                if (events.size() >= n)
                    return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

class CameraTest : public ::testing::Test {
protected:
    // The device manager is one instance for the whole process, so each test gives it a fresh fake
    // system. The fixture keeps a shared pointer to that fake in order to plug cameras in and out
    // behind the manager's back.
    void SetUp() override
    {
        fake = std::make_shared<FakeVideoSystem>();
        qm::detail::VirtualCameraOptions options;
        options.framesPerSecond = 60;
        DeviceManager::instance().reset(fake, options);
    }
    // Leaves an empty fake system behind, so the next user of the manager does not meet this
    // test's cameras.
    void TearDown() override { DeviceManager::instance().reset(std::make_shared<FakeVideoSystem>(), {}); }

    std::shared_ptr<FakeVideoSystem> fake;
};

TEST_F(CameraTest, DiscoveryReportsArrivalsRemovalsAndTheVirtualCameraStandsIn)
{
    FakeCamera meta = documentCamera("/dev/video1");
    meta.capture = false;  // the camera's metadata node is not a camera
    fake->addCamera(documentCamera("/dev/video0"));
    fake->addCamera(meta);
    fake->addCamera(documentCamera("/dev/video2"));

    Recorder rec;
    ASSERT_EQ(qmInitDevs(&Recorder::onDevice, &rec), QM_OK);
    ASSERT_TRUE(rec.waitEvents(2));
    // Gives a wrongly reported third camera time to appear before the count is taken.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(qmGetDevCount(), 2);

    fake->unplug("/dev/video0");
    ASSERT_TRUE(rec.waitEvents(3));
    fake->unplug("/dev/video2");  // the last camera goes: the virtual one arrives
    // Two more events, not one: the removal and the arrival of the virtual camera that takes its
    // place.
    ASSERT_TRUE(rec.waitEvents(5));
    // Set before the next camera is plugged in. The virtual camera then stays listed at index 0
    // and the real one follows at index 1.
    qmSetVirtualCameraPreferred(1);
    fake->addCamera(documentCamera("/dev/video4"));
    ASSERT_TRUE(rec.waitEvents(6));
    // Device events end here, so the list can be compared below without taking the mutex.
    ASSERT_EQ(qmUninitDevs(), QM_OK);

    // State 1 is an arrival and 2 a removal, and the index is the one valid at that moment. Both
    // removals therefore report 0, although video2 was first listed at 1.
    const std::vector<std::tuple<int, int, int>> expected = {
        {1, 0, 1}, {1, 1, 1},  // video0, video2
        {1, 0, 2},             // video0 removed: video2 moves to index 0
        {1, 0, 2}, {1, 0, 1},  // video2 removed, virtual camera listed
        {1, 1, 1},             // video4 after the preferred virtual camera
    };
    EXPECT_EQ(rec.events, expected);
}

TEST_F(CameraTest, NamesFormatsAndResolutions)
{
    fake->addCamera(documentCamera());
    // The count works without qmInitDevs, so a program that wants no device events can still find
    // its cameras.
    ASSERT_EQ(qmGetDevCount(), 1);
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    ASSERT_NE(dev, 0) << qmGetLastError();
    char name[128];
    ASSERT_EQ(qmGetDevFriendlyName(dev, name, sizeof name), QM_OK);
    EXPECT_STREQ(name, "Book Stand S800");
    ASSERT_EQ(qmGetDevDisplayName(dev, name, sizeof name), QM_OK);
    EXPECT_NE(std::string(name).find("vid_1b3f&"), std::string::npos) << name;
    EXPECT_NE(std::string(name).find("pid_2247&"), std::string::npos) << name;
    // Six bytes hold five characters and the closing zero, so the name is cut to "Book " with its
    // trailing space, and the call still counts as a success.
    char tiny[6];
    ASSERT_EQ(qmGetDevFriendlyName(dev, tiny, sizeof tiny), QM_OK);
    EXPECT_STREQ(tiny, "Book ");

    // The formats come back as a bit set; H.264, which the camera also offers, adds no bit.
    EXPECT_EQ(qmGetSubtype(dev), QM_FORMAT_MJPEG | QM_FORMAT_YUYV | QM_FORMAT_NV12);
    EXPECT_EQ(qmGetResolutionCountEx(dev, QM_FORMAT_MJPEG), 3);
    EXPECT_EQ(qmGetResolutionCountEx(dev, QM_FORMAT_YUYV), 2);
    EXPECT_EQ(qmGetResolutionWidthEx(dev, QM_FORMAT_MJPEG, 2), 800);
    EXPECT_EQ(qmGetResolutionHeightEx(dev, QM_FORMAT_YUYV, 1), 120);
    // Three sizes have the indexes 0 to 2, so 3 is just past the end. This and the unknown format
    // 8 below give -1 instead of a size.
    EXPECT_EQ(qmGetResolutionWidthEx(dev, QM_FORMAT_MJPEG, 3), -1);
    EXPECT_EQ(qmGetResolutionWidthEx(dev, 8, 0), -1);
    EXPECT_EQ(qmGetFrameRate(dev), 100);
    EXPECT_EQ(qmReleaseDevice(dev), QM_OK);
    EXPECT_EQ(fake->openDescriptors(), 0);
    EXPECT_EQ(qmCreateDevice(QM_DEVICE_VIDEO, 5), 0);
    // The handle is not valid after its release, and a query on it fails like any other bad
    // argument.
    EXPECT_EQ(qmGetSubtype(dev), -1);  // released
}

struct StreamCase {
    // The index counts within the size list of this format, so 320 x 240 is index 1 for MJPEG but
    // 0 for YUYV and NV12.
    int format;
    int index;
    int width, height;
};

TEST_F(CameraTest, PreviewDecodesEveryFormatPausesAndStops)
{
    fake->addCamera(documentCamera());
    for (const StreamCase c : {StreamCase{QM_FORMAT_MJPEG, 1, 320, 240}, StreamCase{QM_FORMAT_YUYV, 0, 320, 240},
                               StreamCase{QM_FORMAT_NV12, 0, 320, 240}}) {
        SCOPED_TRACE(c.format);
        const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
        ASSERT_NE(dev, 0);
        // Declared inside the turn, so frame numbers start afresh for each format. It outlives the
        // preview because the device is stopped and released before the turn ends.
        Recorder rec;
        ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, c.index, c.format, 0, 0, c.index, 2), QM_OK)
            << qmGetLastError();
        ASSERT_TRUE(rec.waitFrames(4));
        {
            // The preview is still running here, so the recorded frames may only be read under the
            // mutex.
            std::lock_guard lock(rec.mutex);
            // Numbering starts at 1 and has no gaps for each new preview.
            EXPECT_EQ(rec.frameNumbers[0], 1);
            for (size_t i = 1; i < rec.frameNumbers.size(); ++i)
                EXPECT_EQ(rec.frameNumbers[i], rec.frameNumbers[i - 1] + 1);
            ASSERT_EQ(rec.lastFrame.size(), cv::Size(c.width, c.height));
            // The test picture is 40, 120, 200 in blue, green, red, with a bright corner. The
            // tolerance of 6 takes up losses from JPEG and YUV conversion, while swapped blue and
            // red would be off by 160. The Mat is indexed by row first, so the height comes before
            // the width.
            const cv::Vec3b body = rec.lastFrame.at<cv::Vec3b>(c.height - 10, c.width - 10);
            const cv::Vec3b corner = rec.lastFrame.at<cv::Vec3b>(5, 5);
            EXPECT_NEAR(body[0], 40, 6);
            EXPECT_NEAR(body[1], 120, 6);
            EXPECT_NEAR(body[2], 200, 6);
            EXPECT_GT(corner[0], 240);
        }
        ASSERT_EQ(qmPausePreview(dev), QM_OK);
        // Lets a frame already on its way arrive before the count is taken. At 100 frames a second
        // the next 150 ms would bring about 15 more if the pause did not hold.
        std::this_thread::sleep_for(60ms);
        const size_t paused = rec.frames();
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(rec.frames(), paused);
        ASSERT_EQ(qmResumePreview(dev), QM_OK);
        EXPECT_TRUE(rec.waitFrames(paused + 2));
        ASSERT_EQ(qmStopPreview(dev), QM_OK);
        // Counted at once, without the grace given to the pause: when qmStopPreview returns, no
        // further callback may come.
        const size_t stopped = rec.frames();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(rec.frames(), stopped);
        ASSERT_EQ(qmReleaseDevice(dev), QM_OK);
    }
    // After three rounds of opening, streaming and releasing, no descriptor or buffer mapping may
    // be left.
    EXPECT_EQ(fake->openDescriptors(), 0);
    EXPECT_EQ(fake->mappedBuffers(), 0);
}

TEST_F(CameraTest, StillSwitchesToTheStillSizeAfterSettlingAndReturnsToThePreview)
{
    FakeCamera camera = documentCamera();
    // Brightness is ten times the frame number and levels off at 250 from frame 25 on, so only
    // early frames can be told apart.
    camera.picture = [](int frame, FrameSize size) {
        // Brightness tells the frame number, so the test sees which frame was taken.
        return cv::Mat(size.height, size.width, CV_8UC3, cv::Scalar::all(std::min(250, frame * 10)));
    };
    fake->addCamera(camera);
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    Recorder rec;
    // Size index 1, 320 x 240, is for the preview, and the later index 2, 800 x 600, is for the
    // still. The two must differ for the switch to be visible.
    ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 2, 2), QM_OK);
    ASSERT_TRUE(rec.waitFrames(3));
    // Read while the preview runs, just before the still, as the base for counting the frames let
    // pass after it.
    const int before = fake->framesDelivered("/dev/video0");

    ImagePtr still(qmGetImageFromDev(dev));
    ASSERT_TRUE(still) << qmGetLastError();
    EXPECT_EQ(still->mat.size(), cv::Size(800, 600));
    // At least six frames of the new size were let pass before the still.
    EXPECT_GE(still->mat.at<cv::Vec3b>(300, 400)[0], std::min(250, (before + 6) * 10) - 4);

    // The recorder goes on after the still. Waiting for two more frames makes sure that the last
    // one recorded was delivered after it.
    const size_t afterStill = rec.frames();
    ASSERT_TRUE(rec.waitFrames(afterStill + 2));
    {
        std::lock_guard lock(rec.mutex);
        EXPECT_EQ(rec.lastFrame.size(), cv::Size(320, 240));
    }
    // One entry for each stream started: the preview, the still size, and the preview again
    // without a new qmStartPreview.
    const std::vector<FrameSize> expected = {{320, 240}, {800, 600}, {320, 240}};
    EXPECT_EQ(fake->streamedSizes("/dev/video0"), expected);

    // Without a running preview the still opens the stream itself and closes it again.
    ASSERT_EQ(qmStopPreview(dev), QM_OK);
    ImagePtr second(qmGetImageFromDev(dev));
    ASSERT_TRUE(second) << qmGetLastError();
    EXPECT_EQ(second->mat.size(), cv::Size(800, 600));
    EXPECT_EQ(fake->mappedBuffers(), 0);
    qmReleaseDevice(dev);
}

TEST_F(CameraTest, ExposureFocusLaserAndKey)
{
    fake->addCamera(documentCamera());
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    int v = 0;
    // Exposure in log2 seconds: 3 × 100 µs ≈ 2^-15 s, 2047 × 100 µs ≈ 2^-2.3 s.
    ASSERT_EQ(qmGetCameraControl(dev, QM_CAMERA_EXPOSURE, QM_QUERY_MIN, &v), QM_OK);
    // The minimum of 3 units is 0.0003 s, whose base-2 logarithm is about -11.7, rounded to -12.
    EXPECT_EQ(v, -12);
    ASSERT_EQ(qmGetCameraControl(dev, QM_CAMERA_EXPOSURE, QM_QUERY_MAX, &v), QM_OK);
    // The maximum of 2047 units is 0.2047 s, with a logarithm of about -2.3, rounded to -2.
    EXPECT_EQ(v, -2);
    ASSERT_EQ(qmGetCameraControl(dev, QM_CAMERA_EXPOSURE, QM_QUERY_AUTO, &v), QM_OK);
    EXPECT_EQ(v, 1);
    // A last argument of 0 asks for a fixed value, so automatic exposure has to be switched off as
    // well. 2^-6 s is 15625 µs, or 156.25 units, stored as 156, and this reads back as -6.
    ASSERT_EQ(qmSetCameraControl(dev, QM_CAMERA_EXPOSURE, -6, 0), QM_OK);
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_EXPOSURE_ABSOLUTE), 156);  // 2^-6 s
    ASSERT_EQ(qmGetCameraControl(dev, QM_CAMERA_EXPOSURE, QM_QUERY_VALUE, &v), QM_OK);
    EXPECT_EQ(v, -6);
    // 2^-14 s is about 61 µs, less than one unit, so the smallest value the device takes, 3, is
    // set and the call succeeds.
    ASSERT_EQ(qmSetCameraControl(dev, QM_CAMERA_EXPOSURE, -14, 0), QM_OK);  // clamped to the device
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_EXPOSURE_ABSOLUTE), 3);
    // With 1 as the last argument the control returns to automatic, which this camera offers as
    // aperture priority.
    ASSERT_EQ(qmSetCameraControl(dev, QM_CAMERA_EXPOSURE, 0, 1), QM_OK);
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);

    // 300 is above the camera's maximum of 250 and is clamped. Setting a focus by hand also turns
    // the continuous autofocus off.
    ASSERT_EQ(qmSetCameraControl(dev, QM_CAMERA_FOCUS, 300, 0), QM_OK);
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_FOCUS_AUTO), 0);
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_FOCUS_ABSOLUTE), 250);
    ASSERT_EQ(qmGetCameraControl(dev, QM_CAMERA_FOCUS, QM_QUERY_AUTO, &v), QM_OK);
    EXPECT_EQ(v, 0);
    // A camera control the library does not know is a bad argument, whereas the unknown processing
    // control 3 further down counts as unavailable.
    EXPECT_EQ(qmGetCameraControl(dev, 3, QM_QUERY_VALUE, &v), QM_ERR_ARGUMENT);

    // An unlisted model gets no extension-unit request at all.
    EXPECT_EQ(qmSetVideoProcAmp(dev, QM_PROC_LASER, 1500, 1), QM_ERR_UNAVAILABLE);
    uint32_t key = 0;
    EXPECT_EQ(qmGetKeyValue(dev, &key), QM_ERR_UNAVAILABLE);
    EXPECT_EQ(fake->extensionRequests(), 0);

    // Registering names the unit and the selectors for laser and key, which match the entries in
    // documentCamera. Only now may requests go to the device, and the handle opened earlier picks
    // this up without being opened again.
    ASSERT_EQ(qmRegisterExtensionUnit(kVendor, kProduct, 2, 11, 12), QM_OK);
    ASSERT_EQ(qmSetVideoProcAmp(dev, QM_PROC_LASER, 1500, 1), QM_OK);
    EXPECT_EQ(fake->extensionValue("/dev/video0", 2, 11), 1500u);
    ASSERT_EQ(qmGetVideoProcAmp(dev, QM_PROC_LASER, QM_QUERY_VALUE, &v), QM_OK);
    EXPECT_EQ(v, 1500);
    ASSERT_EQ(qmGetKeyValue(dev, &key), QM_OK);
    EXPECT_EQ(key, 6u);
    EXPECT_EQ(qmGetVideoProcAmp(dev, 3, QM_QUERY_VALUE, &v), QM_ERR_UNAVAILABLE);
    qmReleaseDevice(dev);
}

TEST_F(CameraTest, UnplugWhileStreamingEndsThePreviewCleanly)
{
    FakeCamera camera = documentCamera();
    // The camera disappears by itself in the middle of streaming, so no more than six frames can
    // ever reach the callback.
    camera.vanishAfterFrames = 6;
    fake->addCamera(camera);
    Recorder events;
    ASSERT_EQ(qmInitDevs(&Recorder::onDevice, &events), QM_OK);
    ASSERT_TRUE(events.waitEvents(1));
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    ASSERT_NE(dev, 0);
    Recorder rec;
    ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 1, 2), QM_OK);
    // The first event is the arrival that was already waited for, which makes three in all.
    ASSERT_TRUE(events.waitEvents(3));  // removal, then the virtual camera
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(rec.frames(), 6u);
    EXPECT_FALSE(qmGetImageFromDev(dev));
    EXPECT_STRNE(qmGetLastError(), "");
    // The handle outlives its camera. Starting fails with a device error, not an argument error,
    // while stopping and releasing still succeed, so a caller can clean up in the usual way.
    EXPECT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 1, 2), QM_ERR_DEVICE);
    EXPECT_EQ(qmStopPreview(dev), QM_OK);
    EXPECT_EQ(qmReleaseDevice(dev), QM_OK);
    qmUninitDevs();
    {
        std::lock_guard lock(events.mutex);
        EXPECT_EQ(events.events[1], std::make_tuple(1, 0, 2));
        EXPECT_EQ(events.events[2], std::make_tuple(1, 0, 1));
    }
    EXPECT_EQ(fake->openDescriptors(), 0);
    EXPECT_EQ(fake->mappedBuffers(), 0);
}

TEST_F(CameraTest, FailingDevicesGiveErrorsNotCrashes)
{
    // Each camera fails at a different step: on opening, on starting the stream, in every second
    // frame, and on asking for buffers.
    FakeCamera busy = documentCamera("/dev/video0");
    busy.failOpen = true;
    FakeCamera broken = documentCamera("/dev/video2");
    broken.failingRequests = {VIDIOC_STREAMON};
    FakeCamera flaky = documentCamera("/dev/video3");
    flaky.damageEvery = 2;
    FakeCamera noBuffers = documentCamera("/dev/video5");
    noBuffers.failingRequests = {VIDIOC_REQBUFS};
    fake->addCamera(broken);
    fake->addCamera(flaky);
    fake->addCamera(noBuffers);
    ASSERT_EQ(qmGetDevCount(), 3);
    fake->addCamera(busy);  // held by another program: it cannot be opened
    ASSERT_EQ(qmGetDevCount(), 3);  // so it is not listed
    // The indexes follow the listed cameras: 0 is the one that cannot start its stream, 1 the one
    // with damaged frames and 2 the one without buffers.
    const QMDEVICE brokenDev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    ASSERT_NE(brokenDev, 0);
    Recorder rec;
    EXPECT_EQ(qmStartPreview(brokenDev, &Recorder::onFrame, &rec, 0, 0, 0, QM_FORMAT_MJPEG, 0, 0, 0, 2), QM_ERR_DEVICE);
    EXPECT_STRNE(qmGetLastError(), "");
    EXPECT_FALSE(qmGetImageFromDev(brokenDev));
    qmReleaseDevice(brokenDev);

    const QMDEVICE noBufferDev = qmCreateDevice(QM_DEVICE_VIDEO, 2);
    EXPECT_EQ(qmStartPreview(noBufferDev, &Recorder::onFrame, &rec, 0, 0, 0, QM_FORMAT_MJPEG, 0, 0, 0, 2), QM_ERR_DEVICE);
    qmReleaseDevice(noBufferDev);

    // Damaged frames are dropped; the good ones keep coming.
    const QMDEVICE flakyDev = qmCreateDevice(QM_DEVICE_VIDEO, 1);
    ASSERT_EQ(qmStartPreview(flakyDev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 1, 2), QM_OK);
    ASSERT_TRUE(rec.waitFrames(5));
    qmStopPreview(flakyDev);
    // Every second frame is damaged, so about twice as many frames must have left the camera as
    // reached the callback. Five good frames need at least 2 * 5 - 2 = 8 delivered; the 2 allows
    // for where the damage begins. The recorder also served the two failed previews, which added
    // nothing.
    EXPECT_GE(fake->framesDelivered("/dev/video3"), 2 * int(rec.frames()) - 2);
    qmReleaseDevice(flakyDev);

    // Three kinds of bad argument: a released handle here, then a size index past the end of the
    // list, then an unknown format.
    EXPECT_EQ(qmStartPreview(flakyDev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 1, 2), QM_ERR_ARGUMENT);
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 1);
    EXPECT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 7, QM_FORMAT_MJPEG, 0, 0, 1, 2), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 0, 8, 0, 0, 0, 2), QM_ERR_ARGUMENT);
    qmReleaseDevice(dev);
    EXPECT_EQ(fake->openDescriptors(), 0);
    EXPECT_EQ(fake->mappedBuffers(), 0);
}

}  // namespace

namespace {

// Collects the answers of qmRequestStill.
struct StillBox {
    // Guards the answers, which arrive on a library thread.
    std::mutex mutex;
    std::condition_variable changed;
    struct Answer {
        ImagePtr image;
        int status;
        std::string reason;
        // Kept so that a test can check the answer did not come on the thread that asked.
        std::thread::id thread;
    };
    std::vector<Answer> answers;

    static void onStill(QMDEVICE, QMIMAGE image, int status, const char* reason, void* user)
    {
        auto* self = static_cast<StillBox*>(user);
        std::lock_guard lock(self->mutex);
        // The answer takes ownership of the image, so it is released with the box. The reason is
        // copied into a string, and a null one becomes empty.
        self->answers.push_back({ImagePtr(image), status, reason ? reason : "", std::this_thread::get_id()});
        self->changed.notify_all();
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    bool wait(size_t n, std::chrono::seconds limit = 30s)
    {
        std::unique_lock lock(mutex);
        // The condition is tested under the lock before any waiting, so an answer that came
        // earlier is not missed and a false wake-up does not end the wait. Gives false when the
        // limit passes first.
        return changed.wait_for(lock, limit, [&] { return answers.size() >= n; });
    }
};

// A camera whose stills take long: 4 frames a second and six frames to settle after
// the switch to the still size.
FakeCamera slowCamera()
{
    FakeCamera camera = documentCamera();
    // A frame takes 250 ms, so six to settle and one to keep make at least 1.75 s, long enough for
    // a test to act while the still is under way.
    camera.framesPerSecond = 4;
    return camera;
}

TEST_F(CameraTest, AStillIsAnsweredOnceWithItsResolutionAndTwoQuickRequestsGiveOneStill)
{
    fake->addCamera(slowCamera());
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    Recorder rec;
    ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 2, 2), QM_OK);
    StillBox box;
    EXPECT_EQ(qmIsStillBusy(dev), 0);
    ASSERT_EQ(qmRequestStill(dev, 400, 300, &StillBox::onStill, &box), QM_OK) << qmGetLastError();
    EXPECT_EQ(qmIsStillBusy(dev), 1);
    // The refused request must not lead to an answer of its own; the count below would then be 2.
    EXPECT_EQ(qmRequestStill(dev, 400, 300, &StillBox::onStill, &box), QM_ERR_BUSY);
    // The synchronous form sees the same busy state instead of waiting for a second still.
    EXPECT_EQ(qmGetImageFromDev(dev), nullptr);
    ASSERT_TRUE(box.wait(1));
    std::this_thread::sleep_for(600ms);  // a second answer would come within frames
    {
        std::lock_guard lock(box.mutex);
        ASSERT_EQ(box.answers.size(), 1u);
        const StillBox::Answer& a = box.answers[0];
        EXPECT_EQ(a.status, QM_OK) << a.reason;
        ASSERT_TRUE(a.image);
        // The picture has the still size, not the preview's, and carries the resolution given with
        // the request, separately for each axis.
        EXPECT_EQ(a.image->mat.size(), cv::Size(800, 600));
        EXPECT_EQ(qmGetImageProperty(a.image.get(), QM_IMAGE_DPI_X), 400);
        EXPECT_EQ(qmGetImageProperty(a.image.get(), QM_IMAGE_DPI_Y), 300);
        EXPECT_NE(a.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(qmIsStillBusy(dev), 0);
    // A missing callback and a negative resolution are refused at once. A resolution of 0 is
    // valid, as the other tests use it. A handle that was never given out is an argument error
    // too.
    EXPECT_EQ(qmRequestStill(dev, 0, 0, nullptr, nullptr), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmRequestStill(dev, -1, 0, &StillBox::onStill, &box), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmIsStillBusy(dev + 100), QM_ERR_ARGUMENT);
    qmReleaseDevice(dev);
}

TEST_F(CameraTest, ControlsAnswerWhileAStillIsInProgress)
{
    fake->addCamera(slowCamera());
    ASSERT_EQ(qmRegisterExtensionUnit(kVendor, kProduct, 2, 11, 12), QM_OK);
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    Recorder rec;
    ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 2, 2), QM_OK);
    // Makes sure the stream is running before the still is asked for, so the still has to switch
    // sizes.
    ASSERT_TRUE(rec.waitFrames(1));
    StillBox box;
    ASSERT_EQ(qmRequestStill(dev, 0, 0, &StillBox::onStill, &box), QM_OK);
    // The still needs at least seven frames at 4 per second; every control call below
    // is answered long before that, not after the still.
    int v = 0;
    uint32_t key = 0;
    char name[128];
    // The calls cover reading and writing of both kinds of control as well as the plain queries,
    // so one that waited for the still would hold up the loop until the answer had come.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(qmSetCameraControl(dev, QM_CAMERA_FOCUS, 10 * i, 0), QM_OK);
        EXPECT_EQ(qmGetCameraControl(dev, QM_CAMERA_EXPOSURE, QM_QUERY_VALUE, &v), QM_OK);
        EXPECT_EQ(qmSetVideoProcAmp(dev, QM_PROC_LASER, i % 2, 1), QM_OK);
        EXPECT_EQ(qmGetKeyValue(dev, &key), QM_OK);
        EXPECT_EQ(qmGetDevFriendlyName(dev, name, sizeof name), QM_OK);
        EXPECT_EQ(qmGetFrameRate(dev), 4);
    }
    EXPECT_EQ(box.count(), 0u) << "the controls waited for the still";
    EXPECT_EQ(qmIsStillBusy(dev), 1);
    // The focus of the last turn, 10 * 19 = 190, has reached the device and was not put off until
    // after the still.
    EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_FOCUS_ABSOLUTE), 190);
    ASSERT_TRUE(box.wait(1));
    {
        std::lock_guard lock(box.mutex);
        EXPECT_EQ(box.answers[0].status, QM_OK) << box.answers[0].reason;
    }
    qmReleaseDevice(dev);
}

// Asks for stills from inside the callbacks: on the camera's own thread they are refused
// at once instead of waiting for themselves.
struct SelfRequester {
    QMDEVICE dev = 0;
    // Atomic, because the frame thread writes these fields while the test thread polls them.
    std::atomic<int> asyncStatus{1};
    std::atomic<bool> syncGaveNull{false};
    std::atomic<int> frames{0};
    StillBox box;

    static void onFrame(QMDEVICE dev, QMIMAGE, int, void* user)
    {
        auto* self = static_cast<SelfRequester*>(user);
        // The counter goes up with each frame, but its old value is 2 only once, so the requests
        // are made on the third frame alone and the later frames show that the thread carries on.
        if (self->frames++ != 2)
            return;
        self->asyncStatus = qmRequestStill(dev, 0, 0, &StillBox::onStill, &self->box);
        QMIMAGE image = qmGetImageFromDev(dev);
        self->syncGaveNull = image == nullptr;
        // Should an image be given after all, it is released here and the test fails on the flag
        // instead of leaking it.
        qmReleaseImage(image);
    }
};

TEST_F(CameraTest, AStillRequestedOnTheFrameThreadIsRefused)
{
    fake->addCamera(documentCamera());
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    SelfRequester self;
    self.dev = dev;
    ASSERT_EQ(qmStartPreview(dev, &SelfRequester::onFrame, &self, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 2, 2), QM_OK);
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Six frames mean that at least three came after the requests. A call that waited for its own
    // thread would stop the frames, so the wait has a limit and the assertion below reports a
    // stall.
    while (self.frames < 6 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(self.frames, 6) << "the frame thread stalled";
    EXPECT_EQ(self.asyncStatus, QM_ERR_STATE);
    EXPECT_TRUE(self.syncGaveNull);
    EXPECT_EQ(qmIsStillBusy(dev), 0);
    // A refused request leaves nothing behind: the device is not busy and the callback is never
    // called.
    EXPECT_EQ(self.box.count(), 0u);
    // Stopping and releasing from the frame thread are refused the same way (covered by
    // the preview tests); from here the device still works.
    StillBox box;
    ASSERT_EQ(qmRequestStill(dev, 0, 0, &StillBox::onStill, &box), QM_OK);
    ASSERT_TRUE(box.wait(1));
    qmReleaseDevice(dev);
}

// Answers each still by asking for the next one from another thread, as a window does
// when the laser picture comes before the page.
TEST_F(CameraTest, ARequestMadeInAnswerToAStillIsTaken)
{
    fake->addCamera(documentCamera());
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    Recorder rec;
    ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 1, 2), QM_OK);
    StillBox box;
    // n is both the turn and the number of answers due. The wait can end while the callback is
    // still returning on the library's thread, so the next request may come at that very moment
    // and must not be turned away as busy.
    for (size_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(qmRequestStill(dev, 0, 0, &StillBox::onStill, &box), QM_OK) << n << ": " << qmGetLastError();
        ASSERT_TRUE(box.wait(n));
    }
    // Held through qmReleaseDevice as well. That works because all three stills are answered and
    // no callback needs the mutex any more.
    std::lock_guard lock(box.mutex);
    for (const auto& a : box.answers)
        EXPECT_TRUE(a.image) << a.reason;
    qmReleaseDevice(dev);
}

struct StopCase {
    const char* name;
    // Gets both the fake system and the handle, because some cases act through the library and the
    // unplugging acts on the device.
    std::function<void(FakeVideoSystem&, QMDEVICE)> interrupt;
    int status;
};

TEST_F(CameraTest, AStillCutShortIsAnsweredAsAFailureExactlyOnce)
{
    // What the caller does itself, by stopping, restarting or releasing, ends the still with a
    // state error; the loss of the camera ends it with a device error.
    const std::vector<StopCase> cases = {
        {"stop", [](FakeVideoSystem&, QMDEVICE d) { EXPECT_EQ(qmStopPreview(d), QM_OK); }, QM_ERR_STATE},
        {"restart",
         [](FakeVideoSystem&, QMDEVICE d) {
             // Starts a preview over the running one, this time without a frame callback. The
             // start succeeds, and the still that belonged to the earlier stream is given up.
             EXPECT_EQ(qmStartPreview(d, nullptr, nullptr, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 2, 2), QM_OK);
         },
         QM_ERR_STATE},
        {"release", [](FakeVideoSystem&, QMDEVICE d) { EXPECT_EQ(qmReleaseDevice(d), QM_OK); }, QM_ERR_STATE},
        {"unplug", [](FakeVideoSystem& f, QMDEVICE) { f.unplug("/dev/video0"); }, QM_ERR_DEVICE},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh system for each case, since the unplugged or released camera of one must not
        // affect the next.
        fake = std::make_shared<FakeVideoSystem>();
        DeviceManager::instance().reset(fake, {});
        fake->addCamera(slowCamera());
        const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
        ASSERT_NE(dev, 0);
        Recorder rec;
        ASSERT_EQ(qmStartPreview(dev, &Recorder::onFrame, &rec, 0, 0, 1, QM_FORMAT_MJPEG, 0, 0, 2, 2), QM_OK);
        StillBox box;
        ASSERT_EQ(qmRequestStill(dev, 0, 0, &StillBox::onStill, &box), QM_OK);
        // Just over one frame at 250 ms each, and far from the 1.75 s the still needs, so the
        // interruption falls in the middle of it.
        std::this_thread::sleep_for(300ms);  // the still is under way
        c.interrupt(*fake, dev);
        ASSERT_TRUE(box.wait(1));
        // Time for a second, mistaken answer to arrive before the answers are counted.
        std::this_thread::sleep_for(300ms);
        {
            std::lock_guard lock(box.mutex);
            ASSERT_EQ(box.answers.size(), 1u);
            EXPECT_FALSE(box.answers[0].image);
            EXPECT_EQ(box.answers[0].status, c.status);
            EXPECT_FALSE(box.answers[0].reason.empty());
        }
        // After a release the handle no longer exists, so a new request is a bad argument. In the
        // other cases it is still valid, must not be left busy, and has to be released here.
        if (std::string(c.name) != "release") {
            EXPECT_EQ(qmIsStillBusy(dev), 0);
            qmReleaseDevice(dev);
        } else {
            EXPECT_EQ(qmRequestStill(dev, 0, 0, &StillBox::onStill, &box), QM_ERR_ARGUMENT);
        }
    }
}

}  // namespace
