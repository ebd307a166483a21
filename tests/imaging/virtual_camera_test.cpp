// The virtual document camera: listing, sizes, the book scene, the laser line, page
// turns and the photo folder.
#include "fake_video_system.h"
#include "imaging/qm/book_scene_cache.h"
#include "imaging/qm/device_manager.h"
#include "imaging/qm/qm.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <QTemporaryDir>

#include <thread>

using namespace qmtest;
using namespace std::chrono_literals;
using qm::detail::DeviceManager;

namespace {

// Runs the virtual camera beside an otherwise empty fake video system and judges its pictures by
// brightness, by colour and by how much frames differ. A test calls open() first, which resets the
// device manager with the wanted options and sets dev; indexOf() and still() then work on dev.
// Single pictures come from still(), which starts and stops its own preview, while the tests on
// page turns and photos collect frames in a callback and wait for a result or a deadline.
class VirtualCameraTest : public ::testing::Test {
protected:
    void open(qm::detail::VirtualCameraOptions options)
    {
        DeviceManager::instance().reset(std::make_shared<FakeVideoSystem>(), options);
        ASSERT_EQ(qmGetDevCount(), 1);
        dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
        ASSERT_NE(dev, 0);
    }
    void TearDown() override
    {
        // dev is still 0 if open() was not called or ended at a failed assertion.
        if (dev)
            qmReleaseDevice(dev);
        DeviceManager::instance().reset(std::make_shared<FakeVideoSystem>(), {});
    }
    int indexOf(int format, int width, int height)
    {
        for (int i = 0; i < qmGetResolutionCountEx(dev, format); ++i)
            if (qmGetResolutionWidthEx(dev, format, i) == width && qmGetResolutionHeightEx(dev, format, i) == height)
                return i;
        // No such size; still() turns this into a test failure through its check for at least 0.
        return -1;
    }
    cv::Mat still(int width, int height)
    {
        const int i = indexOf(QM_FORMAT_MJPEG, width, height);
        EXPECT_GE(i, 0);
        EXPECT_EQ(qmStartPreview(dev, nullptr, nullptr, 0, 0, i, QM_FORMAT_MJPEG, 0, 0, i, 2), QM_OK);
        ImagePtr image(qmGetImageFromDev(dev));
        EXPECT_TRUE(image) << qmGetLastError();
        qmStopPreview(dev);
        // Cloned because the image is released on return. An empty matrix tells the caller that no
        // picture came.
        return image ? image->mat.clone() : cv::Mat();
    }

    QMDEVICE dev = 0;
};

int redPixels(const cv::Mat& bgr)
{
    cv::Mat mask;
    // Red of at least 180 with blue and green of at most 120. White paper fails on blue and green,
    // dark ink on red.
    cv::inRange(bgr, cv::Scalar(0, 0, 180), cv::Scalar(120, 120, 255), mask);
    return cv::countNonZero(mask);
}

// Dark desk at the corners, bright paper left and right of the middle with dark ink on
// it, and a fold shaded darker than the paper beside it.
void expectOpenBook(const cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const int w = grey.cols, h = grey.rows;
    // All areas are fractions of the picture, so the same checks fit every size. At 1280 × 720 the
    // corner is 51 × 28 pixels.
    const cv::Rect corner(0, 0, w / 25, h / 25);
    EXPECT_LT(cv::mean(grey(corner))[0], 90);
    EXPECT_LT(cv::mean(grey(corner + cv::Point(w - corner.width, h - corner.height)))[0], 90);
    EXPECT_GT(cv::mean(grey(cv::Rect(w * 30 / 100, h * 40 / 100, w / 10, h / 10)))[0], 130);
    EXPECT_GT(cv::mean(grey(cv::Rect(w * 60 / 100, h * 40 / 100, w / 10, h / 10)))[0], 130);
    const cv::Mat page = grey(cv::Rect(w / 4, h / 4, w / 2, h / 2));
    // Ink has to cover more than one part in 200 of the middle: of 640 × 360 = 230400 pixels, more
    // than 1152.
    EXPECT_GT(cv::countNonZero(page < 100), page.total() / 200);
    cv::Mat columns;
    // Averages each column down to one value. Lines of text spread evenly over the columns, while
    // a vertical fold stays visible as a dark dip.
    cv::reduce(grey(cv::Rect(w * 40 / 100, h * 30 / 100, w * 20 / 100, h * 40 / 100)), columns, 0, cv::REDUCE_AVG, CV_64F);
    double darkest = 0, brightest = 0;
    cv::minMaxLoc(columns, &darkest, &brightest);
    EXPECT_LT(darkest, brightest - 30);
}

TEST(BookSceneFallback, DrawsTheBookAndTheLaserWithoutQtGui)
{
    qm::detail::BookSceneCache scene({960, 540}, true);
    cv::Mat frame, lit;
    scene.render(0.5, 8, 1.2, false, frame);
    expectOpenBook(frame);
    EXPECT_LT(redPixels(frame), 50);
    // Same arguments apart from the laser flag, so the red pixels can only come from the laser.
    scene.render(0.5, 8, 1.2, true, lit);
    EXPECT_GT(redPixels(lit), 800);
    cv::Mat turning;
    // 8.6 lies 0.6 past the 8, half of the 1.2, which picks a moment in the middle of a page turn.
    scene.render(8.6, 8, 1.2, false, turning);
    // The norm sums all three channels but total() counts pixels, so 2.0 is the difference per
    // pixel over the channels together.
    EXPECT_GT(cv::norm(turning, frame, cv::NORM_L1) / frame.total(), 2.0);
}

TEST_F(VirtualCameraTest, ListedAloneWithRealCameraSizesAndItsOwnIds)
{
    open({});
    char name[128];
    ASSERT_EQ(qmGetDevDisplayName(dev, name, sizeof name), QM_OK);
    EXPECT_NE(std::string(name).find("vid_0000&"), std::string::npos);
    EXPECT_NE(std::string(name).find("pid_5156&"), std::string::npos);
    EXPECT_EQ(qmGetSubtype(dev), QM_FORMAT_MJPEG | QM_FORMAT_YUYV);
    EXPECT_GE(indexOf(QM_FORMAT_MJPEG, 4608, 3456), 0);
    EXPECT_GE(indexOf(QM_FORMAT_MJPEG, 1920, 1080), 0);
    EXPECT_GE(indexOf(QM_FORMAT_YUYV, 1920, 1080), 0);
    for (int i = 0; i < qmGetResolutionCountEx(dev, QM_FORMAT_YUYV); ++i)
        EXPECT_LE(qmGetResolutionWidthEx(dev, QM_FORMAT_YUYV, i), 1920);
}

TEST_F(VirtualCameraTest, ShowsAnOpenBookOnADarkDeskAndALaserLineWhileLit)
{
    open({});
    const cv::Mat plain = still(1280, 720);
    ASSERT_FALSE(plain.empty());
    expectOpenBook(plain);
    EXPECT_LT(redPixels(plain), 50);

    // Starts at a value the laser is not set to, so a query that leaves it untouched fails.
    int laser = -1;
    ASSERT_EQ(qmSetVideoProcAmp(dev, QM_PROC_LASER, 1000, 1), QM_OK);
    ASSERT_EQ(qmGetVideoProcAmp(dev, QM_PROC_LASER, QM_QUERY_VALUE, &laser), QM_OK);
    EXPECT_EQ(laser, 1000);
    // A new preview is started here, so the laser setting has to outlast the preview.
    const cv::Mat lit = still(1280, 720);
    EXPECT_GT(redPixels(lit), 1500);
    ASSERT_EQ(qmSetVideoProcAmp(dev, QM_PROC_LASER, 0, 1), QM_OK);
    EXPECT_LT(redPixels(still(1280, 720)), 50);
}

TEST_F(VirtualCameraTest, FullSizeStills)
{
    qm::detail::VirtualCameraOptions options;
    options.sceneRenderer = false;  // the quick built-in book: the size is what counts here
    open(options);
    const cv::Mat big = still(4608, 3456);
    EXPECT_EQ(big.size(), cv::Size(4608, 3456));
    expectOpenBook(big);
}

TEST_F(VirtualCameraTest, PagesAreTurnedOverTime)
{
    qm::detail::VirtualCameraOptions options;
    options.secondsPerPage = 0.5;
    options.turnSeconds = 1.0;
    open(options);
    // Frames at 640 × 480 once the book shows: a turn makes frames unlike the one before.
    struct Frames {
        std::mutex mutex;
        std::vector<cv::Mat> frames;
        // A static function has no object of its own, so the collector travels in the user
        // pointer. Frames are cloned to stay valid after the callback, and the mutex guards them
        // against the loop that reads them.
        static void on(QMDEVICE, QMIMAGE f, int, void* user)
        {
            auto* self = static_cast<Frames*>(user);
            std::lock_guard lock(self->mutex);
            // Waits for a mean green value above 60 before keeping the first frame; after that
            // every frame is kept, so neighbours in the vector follow each other.
            if (!self->frames.empty() || cv::mean(f->mat)[1] > 60)
                self->frames.push_back(f->mat.clone());
        }
    } got;
    const int i = indexOf(QM_FORMAT_MJPEG, 640, 480);
    ASSERT_EQ(qmStartPreview(dev, &Frames::on, &got, 0, 0, i, QM_FORMAT_MJPEG, 0, 0, i, 2), QM_OK);
    const auto end = std::chrono::steady_clock::now() + 60s;
    double largest = 0;
    // Begins at 1 because each frame is compared with the one before it. It keeps its value
    // between rounds, so no pair is compared twice.
    size_t seen = 1;
    while (largest < 4.0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        std::lock_guard lock(got.mutex);
        for (; seen < got.frames.size(); ++seen)
            largest = std::max(largest, cv::norm(got.frames[seen], got.frames[seen - 1], cv::NORM_L1) / (640.0 * 480 * 3));
    }
    // Stopped before got goes out of scope, since the callback writes into it.
    qmStopPreview(dev);
    EXPECT_GT(largest, 4.0);  // sensor noise alone stays near 1
}

TEST_F(VirtualCameraTest, PlaysAFolderOfPhotosAndSkipsBrokenOnes)
{
    QTemporaryDir dir;
    cv::imwrite(dir.filePath("a.png").toStdString(), cv::Mat(300, 400, CV_8UC3, cv::Scalar(0, 200, 0)));
    std::ofstream(dir.filePath("b.jpg").toStdString()) << "not a jpeg";
    cv::imwrite(dir.filePath("c.png").toStdString(), cv::Mat(300, 400, CV_8UC3, cv::Scalar(200, 0, 0)));
    qm::detail::VirtualCameraOptions options;
    options.photoFolder = dir.path().toStdString();
    options.secondsPerPage = 0.25;
    open(options);

    struct Colours {
        std::mutex mutex;
        std::set<std::string> seen;
        static void on(QMDEVICE, QMIMAGE f, int, void* user)
        {
            auto* self = static_cast<Colours*>(user);
            // The centre pixel is enough because the photos are one plain colour: green 200 gives
            // "green", blue 200 gives "blue", and anything without such a value counts as "dark".
            const cv::Vec3b c = f->mat.at<cv::Vec3b>(f->mat.rows / 2, f->mat.cols / 2);
            std::lock_guard lock(self->mutex);
            self->seen.insert(c[1] > 150 ? "green" : c[0] > 150 ? "blue" : "dark");
        }
    } got;
    const int i = indexOf(QM_FORMAT_MJPEG, 640, 480);
    ASSERT_EQ(qmStartPreview(dev, &Colours::on, &got, 0, 0, i, QM_FORMAT_MJPEG, 0, 0, i, 2), QM_OK);
    // Every photo shows within a few turns (generous for slow sanitizer builds).
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        std::lock_guard lock(got.mutex);
        // The callback knows only three names and a set holds each once, so a size of 3 means all
        // were seen.
        if (got.seen.size() == 3)
            break;
    }
    qmStopPreview(dev);
    std::lock_guard lock(got.mutex);
    // After a timeout the set is incomplete, and this comparison shows which colours did appear.
    EXPECT_EQ(got.seen, (std::set<std::string>{"green", "blue", "dark"}));
}

}  // namespace
