// The laser line as the measured surface: finding the line, its heights against the
// renderer's book, and flattening that falls back to the outline without a usable
// laser photo.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/engine/book_outline.h"
#include "imaging/engine/laser_profile.h"
#include "imaging/engine/vistrel.h"
#include "imaging/scene/book_scene.h"
#include "imaging/scene/camera_effects.h"
#include "imaging/scene/gui_support.h"

namespace fs = std::filesystem;
using namespace qm::engine;
using qm::scene::BookScene;
using qm::scene::BookSceneParams;
using qm::scene::PageKind;

namespace {

// A sheet on a dark desk with print, a red seal ring crossing the laser's path and a
// block of red print just below it, drawn `scale` times 800 x 600. `laser` adds the
// line y = row(x) (in 800 x 600 units).
cv::Mat SealedSheet(bool laser, const std::function<float(float)>& row, int scale) {
    const auto s = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
    cv::Mat image(s(600), s(800), CV_8UC3, cv::Scalar(40, 45, 50));
    image(cv::Rect(s(100), s(60), s(600), s(480))).setTo(cv::Scalar(215, 228, 235));
    for (int y = 90; y < 520; y += 14) cv::line(image, {s(130), s(y)}, {s(670), s(y)}, cv::Scalar(60, 60, 65), s(2));
    const cv::Scalar sealRed(45, 40, 215);
    cv::circle(image, {s(330), s(300)}, s(45), sealRed, s(4), cv::LINE_AA);
    cv::putText(image, "SEAL", {s(300), s(306)}, cv::FONT_HERSHEY_SIMPLEX, 0.6 * scale, sealRed, s(2), cv::LINE_AA);
    for (int x = 480; x < 660; x += 12) cv::rectangle(image, cv::Rect(s(x), s(318), s(8), s(5)), sealRed, cv::FILLED);
    if (laser) {
        std::vector<cv::Point2f> line;
        for (float x = -5; x <= 805; x += 0.5f / scale)
            line.emplace_back((x + 0.5f) * scale - 0.5f, (row(x) + 0.5f) * scale - 0.5f);
        qm::scene::drawLaserLine(image, line, 2.0 * scale);
    }
    qm::scene::applySensor(image, 0.6 * scale, 2.0, laser ? 5 : 6);
    return image;
}

// A thick book of the renderer at a small size, photographed with and without the laser.
struct LaserPair {
    BookScene laser, still;
};

LaserPair RenderPair(PageKind leftKind, double tiltDeg = 0) {
    BookSceneParams p;
    p.camera.tiltXDeg = tiltDeg;
    p.outputSize = {1152, 864};
    p.seed = 31;
    p.leftKind = leftKind;
    p.rightKind = PageKind::LatinText;
    p.shape.gutterHeightMm = 3;
    p.shape.crownHeightMm = 40;
    p.shape.edgeHeightMm = 24;
    p.shape.riseMm = 10;
    p.laserLine = true;
    LaserPair pair{qm::scene::renderBookScene(p), {}};
    p.laserLine = false;
    pair.still = qm::scene::renderBookScene(p);
    return pair;
}

// The outer corners of the two pages as a (straight) outline.
BookOutline CornerOutline(const BookScene& scene) {
    BookOutline outline;
    outline.top = {scene.pages.front().corners[0], scene.pages.back().corners[1]};
    outline.bottom = {scene.pages.front().corners[3], scene.pages.back().corners[2]};
    return outline;
}

}  // namespace

// The line's centre is found to a fraction of a pixel across the sheet and the desk;
// the red seal and red print beside it are not taken for it, with or without the
// picture of the same pose without the laser.
TEST(LaserLine, FoundAtItsCentreAndNotOnRedPrint) {
    auto row = [](float x) { return 300.f + 35.f * std::sin((x - 100.f) / 600.f * 3.14159f) * (x > 100 && x < 700); };
    // 800 px wide, and 3200 px, which is searched at a quarter of its size first.
    for (const int scale : {1, 4}) {
        const cv::Mat laser = SealedSheet(true, row, scale), still = SealedSheet(false, row, scale);
        for (const bool withStill : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (withStill ? ", with the still" : ", laser photo alone"));
            const auto line = FindLaserLine(laser, withStill ? still : cv::Mat());
            ASSERT_TRUE(line);
            int columns = 0, far = 0;
            double sum = 0;
            for (float x = 4; x < 796; x += 1.f / scale) {
                const auto y = line->RowAt((x + 0.5f) * scale - 0.5f, 80.f * scale);
                if (!y) continue;
                ++columns;
                const double error = std::abs((*y + 0.5f) / scale - 0.5f - row(x));  // in 800 x 600 units
                sum += error;
                if (error > 1.5) ++far;
            }
            EXPECT_GT(columns, 780 * scale);
            // Without the still, the few columns where the line runs over red print may
            // be off by a pixel or two.
            EXPECT_LE(far, withStill ? 0 : 8 * scale);
            EXPECT_LT(sum / std::max(columns, 1), 0.35);
        }
        // Red print without a laser is no line.
        EXPECT_FALSE(FindLaserLine(still));
        EXPECT_FALSE(FindLaserLine(still, still));
    }
}

// Heights along the line against the renderer's book: the gutter low, the crown high,
// within 5 % of the crown height at nearly every point of the pages, also when the
// camera leans.
TEST(LaserLine, HeightsFollowTheBook) {
    ASSERT_TRUE(qm::scene::ensureGuiApplication());
    // A camera leaning along the page height shifts the line as a steeper laser would.
    for (const double tilt : {0.0, 3.5}) {
        SCOPED_TRACE(testing::Message() << "camera tilt " << tilt);
        const LaserPair pair = RenderPair(PageKind::Sealed, tilt);
        const auto& geometry = pair.laser.geometry;
        const PageCamera camera = DefaultCamera(pair.laser.image.size());
        const auto line = FindLaserLine(pair.laser.image, pair.still.image);
        ASSERT_TRUE(line);
        const auto profile = MeasureLaserProfile(*line, CornerOutline(pair.still), camera);
        ASSERT_TRUE(profile);

        // The true height in the same unit: pixels of the desk as the camera sees it.
        const double deskPx = geometry.focalPx() / geometry.pose().heightMm;
        double maxTrue = 0;
        int onPages = 0;
        std::vector<std::pair<double, double>> heights;  // true, measured
        for (const auto& p : pair.laser.laserLines.front()) {
            const cv::Point pixel(cvRound(p.x), cvRound(p.y));
            if (!cv::Rect(0, 0, 1152, 864).contains(pixel) || !pair.laser.pageMask.at<uchar>(pixel)) continue;
            cv::Point3d book;
            if (!geometry.cameraToBook(p, book)) continue;
            // Off the fore-edges, where the line falls over the page stack to the cover (and
            // the true surface under a pixel is not the page's).
            const auto side = book.x < 0 ? qm::scene::PageSide::Left : qm::scene::PageSide::Right;
            if (std::abs(book.x) > geometry.foreEdgeX(side) - 6) continue;
            ++onPages;
            const auto y = line->RowAt(p.x, 4);
            if (!y) continue;
            heights.emplace_back(book.z * deskPx, profile->HeightAt({p.x, *y}));
            maxTrue = std::max(maxTrue, book.z * deskPx);
        }
        ASSERT_GT(onPages, 400);
        ASSERT_GT(heights.size(), onPages * 0.95);
        int off = 0;
        for (const auto& [truth, measured] : heights)
            if (std::abs(measured - truth) > 0.05 * maxTrue) ++off;
        EXPECT_LT(off, static_cast<int>(heights.size()) / 50) << "of " << heights.size();
    }
}

class LaserFlatten : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qm::scene::ensureGuiApplication());
        dir = fs::temp_directory_path() / ("qm_laser_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "Source");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// A missing, corrupt, mismatched or line-less laser photo flattens exactly as without
// the laser; a good one changes the surface.
TEST_F(LaserFlatten, FallsBackToTheOutlineWithoutAUsableLaserPhoto) {
    const LaserPair pair = RenderPair(PageKind::LatinText);
    const std::string source = Path("Source/20260101120000.jpg");
    ASSERT_TRUE(cv::imwrite(source, pair.still.image));
    VistrelFlatOptions options;
    ASSERT_GE(Vistrel_AutoFlat(source, Path("plain_l.jpg"), Path("plain_r.jpg"), options), 0);
    const cv::Mat plainLeft = cv::imread(Path("plain_l.jpg")), plainRight = cv::imread(Path("plain_r.jpg"));
    ASSERT_FALSE(plainLeft.empty());

    const std::string laserPhoto = LaserPhotoBeside(source);
    EXPECT_EQ(laserPhoto, Path("Source/LaserSource/LaserSource.jpg"));
    auto sameAsPlain = [&](const std::string& name) {
        options.laser = true;
        const std::string l = Path(name + "_l.jpg"), r = Path(name + "_r.jpg");
        if (Vistrel_AutoFlat(source, l, r, options) < 0) return false;
        const cv::Mat left = cv::imread(l), right = cv::imread(r);
        return left.size() == plainLeft.size() && right.size() == plainRight.size() && cv::norm(left, plainLeft, cv::NORM_INF) == 0 &&
               cv::norm(right, plainRight, cv::NORM_INF) == 0;
    };
    EXPECT_TRUE(sameAsPlain("missing"));
    fs::create_directories(fs::path(laserPhoto).parent_path());
    std::ofstream(laserPhoto) << "not a picture";
    EXPECT_TRUE(sameAsPlain("corrupt"));
    cv::Mat square;
    cv::resize(pair.laser.image, square, {600, 600});
    ASSERT_TRUE(cv::imwrite(laserPhoto, square));
    EXPECT_TRUE(sameAsPlain("mismatched"));
    ASSERT_TRUE(cv::imwrite(laserPhoto, pair.still.image));
    EXPECT_TRUE(sameAsPlain("no_line"));

    // The laser photo from the preview stream is smaller than the still: still used.
    cv::Mat preview;
    cv::resize(pair.laser.image, preview, {576, 432}, 0, 0, cv::INTER_AREA);
    ASSERT_TRUE(cv::imwrite(laserPhoto, preview));
    EXPECT_FALSE(sameAsPlain("laser"));
    EXPECT_FALSE(cv::imread(Path("laser_l.jpg")).empty());
    EXPECT_FALSE(cv::imread(Path("laser_r.jpg")).empty());
}
