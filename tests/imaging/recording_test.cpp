// Recording the preview stream and reading the video back.
#include "fake_video_system.h"
#include "imaging/qm/device_manager.h"
#include "imaging/qm/qm.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include <thread>

using namespace qmtest;
using namespace std::chrono_literals;
using qm::detail::DeviceManager;

namespace {

// Records video through the qmVideoCap calls, from the virtual camera or from frames handed in one
// by one, and opens the result with OpenCV to check it. A recorder is created, given a source, a
// frame rate and a path, then started, stopped and destroyed; settings are refused when they are
// made or at the start, while write errors come out at the stop. The fixture puts a fake video
// system in place for each test and holds the device and a temporary folder.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qmVideoCapInit(), QM_OK);
        DeviceManager::instance().reset(std::make_shared<FakeVideoSystem>(), {});
        dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);  // the virtual camera
        ASSERT_NE(dev, 0);
    }
    void TearDown() override
    {
        qmReleaseDevice(dev);
        DeviceManager::instance().reset(std::make_shared<FakeVideoSystem>(), {});
    }
    // 0 means no device. GoogleTest runs TearDown() even after a failed assertion in SetUp(), so
    // it may still be 0 there.
    QMDEVICE dev = 0;
    QTemporaryDir dir;
};

TEST_F(RecordingTest, EachContainerHoldsTheCallersSizeAndAboutTheExpectedFrames)
{
    const int previewIndex = 7;  // 1280 × 720
    ASSERT_EQ(qmGetResolutionWidthEx(dev, QM_FORMAT_MJPEG, previewIndex), 1280);
    // One preview serves all four containers; only the recorder is made anew in the loop.
    ASSERT_EQ(qmStartPreview(dev, nullptr, nullptr, 0, 0, previewIndex, QM_FORMAT_MJPEG, 0, 0, previewIndex, 2), QM_OK);
    for (const char* ext : {"avi", "mp4", "wmv", "flv"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.filePath(QString("clip.") + ext).toStdString();
        QMVIDEOCAP rec = qmCreatVideoCap();
        ASSERT_EQ(qmVideoCapRemoveAllVideoSrc(rec), QM_OK);
        // Half the preview's width and height, so the size check below fails if the camera's own
        // size gets into the file.
        ASSERT_EQ(qmVideoCapAddVideoSrc(rec, dev, 0, 0, 640, 360, 255, 255), QM_OK);
        ASSERT_EQ(qmVideoCapSetFrameRate(rec, 10), QM_OK);
        ASSERT_EQ(qmVideoCapPreCap(rec, path.c_str()), QM_OK);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(qmVideoCapStart(rec), QM_OK) << qmGetLastError();
        std::this_thread::sleep_for(1500ms);
        // The time is measured because sleep_for() may last longer than asked, above all on a busy
        // machine. At 1.5 s and 10 frames per second about 15 frames are due, and 11 to 19 pass.
        const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(qmVideoCapStop(rec), QM_OK) << qmGetLastError();
        ASSERT_EQ(qmDestroyVideoCap(rec), QM_OK);

        cv::VideoCapture video(path, cv::CAP_FFMPEG);
        ASSERT_TRUE(video.isOpened());
        int frames = 0;
        cv::Mat frame;
        // Decoding and counting every frame tests the content, where a frame count from the header
        // could be wrong.
        while (video.read(frame)) {
            EXPECT_EQ(frame.size(), cv::Size(640, 360));
            ++frames;
        }
        EXPECT_NEAR(frames, recorded * 10, 4);  // 10 frames per second of recording
    }
    qmStopPreview(dev);
}

TEST_F(RecordingTest, RefusesBadSettingsAndUnwritablePlaces)
{
    QMVIDEOCAP rec = qmCreatVideoCap();
    // The odd width is what is refused: 640 × 360 on the same device is accepted further down.
    EXPECT_EQ(qmVideoCapAddVideoSrc(rec, dev, 0, 0, 641, 360), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmVideoCapAddVideoSrc(rec, 999, 0, 0, 640, 360), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmVideoCapPreCap(rec, dir.filePath("clip.mov").toStdString().c_str()), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmVideoCapSetFrameRate(rec, 0), QM_ERR_ARGUMENT);
    // The calls above were all refused, so the recorder still has neither a source nor a path.
    EXPECT_EQ(qmVideoCapStart(rec), QM_ERR_STATE);  // nothing set yet
    ASSERT_EQ(qmVideoCapAddVideoSrc(rec, dev, 0, 0, 640, 360), QM_OK);
    // The path is accepted although its folder does not exist; the failure comes when the
    // recording starts.
    ASSERT_EQ(qmVideoCapPreCap(rec, dir.filePath("missing/folder/clip.avi").toStdString().c_str()), QM_OK);
    EXPECT_NE(qmVideoCapStart(rec), QM_OK);
    // A failed start leaves the recorder stopped, so there is nothing to stop, but it can still be
    // destroyed.
    EXPECT_EQ(qmVideoCapStop(rec), QM_ERR_STATE);
    EXPECT_EQ(qmDestroyVideoCap(rec), QM_OK);
}

TEST_F(RecordingTest, FramesFedByHandAreWrittenToo)
{
    const std::string path = dir.filePath("hand.avi").toStdString();
    QMVIDEOCAP rec = qmCreatVideoCap();
    // Device 0 stands for no camera: the frames come from qmVideoCapWriteFrame().
    ASSERT_EQ(qmVideoCapAddVideoSrc(rec, 0, 0, 0, 320, 240), QM_OK);
    ASSERT_EQ(qmVideoCapSetFrameRate(rec, 20), QM_OK);
    ASSERT_EQ(qmVideoCapPreCap(rec, path.c_str()), QM_OK);
    ASSERT_EQ(qmVideoCapStart(rec), QM_OK);
    // Twice the recording's width and height, so the recorder has to fit the frame to 320 × 240.
    ImagePtr frame(qmImageFromMat(patternImage(640, 480, 3)));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(qmVideoCapWriteFrame(rec, frame.get()), QM_OK);
        std::this_thread::sleep_for(50ms);
    }
    // The file plays at the real speed: about 20 frames per second of feeding.
    const double fed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(qmVideoCapStop(rec), QM_OK);
    qmDestroyVideoCap(rec);
    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    ASSERT_TRUE(video.isOpened());
    // Ten rounds of 50 ms take at least 0.5 s, so about 10 frames are due. A slower run raises fed
    // and the expected count together.
    EXPECT_NEAR(video.get(cv::CAP_PROP_FRAME_COUNT), fed * 20, 3);
    EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_WIDTH), 320);
}

// A file size limit stands in for a full disk: the writer's later writes fail with
// EFBIG while the start of the file is there. The recording must not be reported done.
TEST_F(RecordingTest, AVideoCutShortByTheDiskIsReportedAsFailed)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a write over the limit fails instead of ending the test
    for (const char* ext : {"avi", "mp4"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.filePath(QString("cut.") + ext).toStdString();
        QMVIDEOCAP rec = qmCreatVideoCap();
        ASSERT_EQ(qmVideoCapAddVideoSrc(rec, 0, 0, 0, 640, 480), QM_OK);
        ASSERT_EQ(qmVideoCapSetFrameRate(rec, 20), QM_OK);
        ASSERT_EQ(qmVideoCapPreCap(rec, path.c_str()), QM_OK);
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit is lowered. A process may raise that again up to its hard limit, so
        // the old value can be put back.
        rlimit limited = before;
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        ASSERT_EQ(qmVideoCapStart(rec), QM_OK) << qmGetLastError();
        ImagePtr frame(qmImageFromMat(patternImage(640, 480, 3)));
        for (int i = 0; i < 20; ++i) {
            // Feeding still reports success; the write error is expected from the stop, when the
            // file is completed.
            ASSERT_EQ(qmVideoCapWriteFrame(rec, frame.get()), QM_OK);
            std::this_thread::sleep_for(50ms);
        }
        // The status is kept and checked after the limit is lifted, because the limit holds for
        // every file this process writes.
        const int status = qmVideoCapStop(rec);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        EXPECT_EQ(status, QM_ERR_FILE);
        EXPECT_NE(std::string(qmGetLastError()).find(path), std::string::npos) << qmGetLastError();
        EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 0);  // something was written
        qmDestroyVideoCap(rec);
    }
}

TEST_F(RecordingTest, ARecordingWithoutFramesIsNotReportedDone)
{
    const std::string path = dir.filePath("empty.avi").toStdString();
    QMVIDEOCAP rec = qmCreatVideoCap();
    ASSERT_EQ(qmVideoCapAddVideoSrc(rec, 0, 0, 0, 320, 240), QM_OK);
    ASSERT_EQ(qmVideoCapPreCap(rec, path.c_str()), QM_OK);
    ASSERT_EQ(qmVideoCapStart(rec), QM_OK);
    // Starting without frames is allowed, but a video with nothing in it counts as a file error.
    EXPECT_EQ(qmVideoCapStop(rec), QM_ERR_FILE);
    qmDestroyVideoCap(rec);
}

}  // namespace
