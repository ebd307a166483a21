/*
 * Tests the document detector from its single steps up to whole frames. The step tests check the
 * reduced working image, whitening, region growth, threshold, background bands and corner
 * handling, several of them against OpenCV or a slow plain version of the same rules. The frame
 * tests draw tilted sheets on a synthetic desk, run auto_rotate for one sheet or multiAutoRotate
 * for several, and compare the result with what was drawn. The last tests cover image_rotate_crop,
 * which uses the angle and crop to cut the upright sheet out.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "pipeline/deskew/detector_steps.h"
#include "pipeline/deskew/document_detector.h"
#include "synthetic_desk.h"

namespace qm {
namespace {

using test::DeskFrame;
using test::DrawSheet;
using test::SheetFrame;

// Radians per degree; the detector returns radians, which the tests divide by this.
constexpr double kDeg = CV_PI / 180.0;

// The longer edge decides: 2048 gives factor 4, 2047 and 1601 give 2, 1600 gives 1, and a portrait
// frame of 900 x 2048 gets 4 from its height. Sizes are cut to whole pixels, so 2047 / 2 is 1023.
TEST(WorkingImage, FactorAndSizeFollowTheFrameEdges) {
    struct Case {
        int w, h, factor;
        cv::Size size;
    };
    const Case cases[] = {
        {2048, 1536, 4, {512, 384}},  {2047, 1536, 2, {1023, 768}}, {1600, 1200, 1, {1600, 1200}},
        {1601, 900, 2, {800, 450}},   {900, 2048, 4, {225, 512}},   {4608, 3456, 4, {1152, 864}},
        {1920, 1080, 2, {960, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(detect::WorkingFactor(c.w, c.h), c.factor);
        EXPECT_EQ(detect::WorkingSize(c.w, c.h, c.factor), c.size);
        EXPECT_EQ(detect::PrepareWorkingImage(cv::Mat(c.h, c.w, CV_8UC3, cv::Scalar::all(9))).grey.size(), c.size);
    }
}

TEST(DetectorSteps, WhiteningMatchesOpenCvAdaptiveThresholdAndItsStatistics) {
    cv::Mat noise(300, 420, CV_8UC1);
    cv::RNG(99).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat sheet;
    cv::cvtColor(SheetFrame({640, 480}, {300, 200}, 12), sheet, cv::COLOR_BGR2GRAY);
    for (const cv::Mat& grey : {noise, sheet}) {
        cv::Mat expected;
        // With the constant -3 a pixel turns white when it is more than 3 above the mean of its 15
        // x 15 neighbourhood; the maximum below then keeps the grey value of the others. With a
        // mean of 100, 104 becomes 255 and 103 stays 103.
        cv::adaptiveThreshold(grey, expected, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -3);
        cv::max(grey, expected, expected);
        detect::WorkingImage work;
        detect::WhitenByAdaptiveThreshold(grey, &work);
        cv::Mat differs;
        cv::compare(work.grey, expected, differs, cv::CMP_NE);
        // OpenCV rounds the mean in fixed point; a handful of exact-boundary pixels may
        // land on the other side, nothing more.
        EXPECT_LE(cv::countNonZero(differs), static_cast<int>(grey.total() / 2000));

        // Counted from the whitened image itself rather than from expected, so the tolerated
        // pixels do not disturb the exact comparison.
        std::array<std::int64_t, 256> histogram{};
        for (auto it = work.grey.begin<uchar>(); it != work.grey.end<uchar>(); ++it) ++histogram[*it];
        EXPECT_EQ(work.histogram, histogram);
        cv::Mat columns, rows;
        // Reducing along dimension 0 gives one sum per column, along dimension 1 one per row.
        cv::reduce(work.grey, columns, 0, cv::REDUCE_SUM, CV_32S);
        cv::reduce(work.grey, rows, 1, cv::REDUCE_SUM, CV_32S);
        EXPECT_EQ(work.columnSums, std::vector<std::int64_t>(columns.begin<int>(), columns.end<int>()));
        EXPECT_EQ(work.rowSums, std::vector<std::int64_t>(rows.begin<int>(), rows.end<int>()));
    }
}

// The region growth rules applied pixel by pixel, as a reference for the run-based
// growth of GrowPageRegion.
cv::Mat GrowPixelByPixel(const cv::Mat& g, const detect::SearchBox& box, int t, cv::Point seed) {
    const int w = g.cols, h = g.rows;
    // Row length, for the limits below that compare linear pixel offsets.
    const long s = w;
    // 1 means outside the region and 0 means taken, the same convention as the mask of
    // GrowPageRegion.
    cv::Mat m(g.size(), CV_8UC1, cv::Scalar(1));
    auto bright = [&](int x, int y) { return g.at<uchar>(y, x) > t; };
    // A seed needs itself and its four neighbours bright, so single bright specks and pixels on
    // the image border start nothing.
    auto is_seed = [&](int x, int y) {
        return x >= 1 && y >= 1 && x + 1 < w && y + 1 < h && bright(x, y) && bright(x - 1, y) && bright(x + 1, y) &&
               bright(x, y - 1) && bright(x, y + 1);
    };
    std::vector<cv::Point> todo;
    // Marked when queued, not when processed, so no pixel is queued twice.
    auto add = [&](int x, int y) {
        m.at<uchar>(y, x) = 0;
        todo.emplace_back(x, y);
    };
    // Seeds are gathered along the whole row and column through the seed point, not at that point
    // alone, and keep clear of the box edges: left + 1 to right - 2.
    for (int x = box.left + 1; x <= box.right - 2; ++x)
        if (is_seed(x, seed.y) && m.at<uchar>(seed.y, x)) add(x, seed.y);
    for (int y = box.top + 1; y <= box.bottom - 2; ++y)
        if (is_seed(seed.x, y) && m.at<uchar>(y, seed.x)) add(seed.x, y);
    // The order of growth does not matter, since a bright pixel joins as soon as one taken
    // neighbour can reach it; a stack gives the same region as a queue.
    while (!todo.empty()) {
        const cv::Point p = todo.back();
        todo.pop_back();
        auto join = [&](int x, int y) { return m.at<uchar>(y, x) != 0 && bright(x, y); };
        // The left column of the box can be taken, the right one cannot: x runs from left to right
        // - 1.
        if (p.x > box.left && join(p.x - 1, p.y)) add(p.x - 1, p.y);
        if (p.x + 1 < box.right && join(p.x + 1, p.y)) add(p.x + 1, p.y);
        // Comparing offsets treats column 0 of the top row differently: with top 10 and width 120,
        // a step up to x 0 fails because 1200 > 1200 is false, while x 1 passes with 1201. Above
        // row 0 the offset is negative, so the image is never left.
        if ((p.y - 1) * s + p.x > box.top * s && join(p.x, p.y - 1)) add(p.x, p.y - 1);
        // Rows end at bottom - 1, because an offset in the bottom row is at least bottom * s.
        if ((p.y + 1) * s + p.x < box.bottom * s && join(p.x, p.y + 1)) add(p.x, p.y + 1);
    }
    return m;
}

TEST(DetectorSteps, RunGrowthFollowsThePixelRules) {
    cv::RNG rng(5);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Blobs and holes of random size, so regions have ragged, nested outlines.
        cv::Mat g(90, 120, CV_8UC1, cv::Scalar(0));
        for (int i = 0; i < 14; ++i)
            cv::circle(g, {rng.uniform(0, 120), rng.uniform(0, 90)}, rng.uniform(4, 30), cv::Scalar(rng.uniform(0, 2) ? 200 : 0), -1);
        cv::Mat speckle(g.size(), CV_8UC1);
        rng.fill(speckle, cv::RNG::UNIFORM, 0, 256);
        // About 8 percent of the pixels go black (20 of 256 levels), which breaks long runs into
        // short ones.
        g.setTo(0, speckle < 20);
        detect::SearchBox box;
        // In some rounds a box side lies on the image border. The sides cannot cross, since left
        // stays below 30 and right at 90 or more, top below 22 and bottom at 67 or more.
        box.left = round % 3 == 0 ? 0 : rng.uniform(0, 30);
        box.right = round % 4 == 0 ? 119 : rng.uniform(90, 120);
        box.top = round % 5 == 0 ? 0 : rng.uniform(0, 22);
        box.bottom = round % 2 == 0 ? 89 : rng.uniform(67, 90);
        const cv::Point seed(rng.uniform(box.left, box.right), rng.uniform(box.top, box.bottom));
        const cv::Mat expected = GrowPixelByPixel(g, box, 100, seed);
        // Not preset, so the equality below also shows that GrowPageRegion writes the pixels
        // outside the region.
        cv::Mat mask(g.size(), CV_8UC1);
        std::vector<std::uint32_t> work(g.total());
        cv::Rect bounds;
        const bool grown = detect::GrowPageRegion(g, box, 100, seed, mask, work.data(), &bounds);
        // False is expected when no seed was found and the region is empty.
        ASSERT_EQ(grown, cv::countNonZero(expected == 0) > 0);
        EXPECT_EQ(cv::norm(mask, expected, cv::NORM_INF), 0);
        if (grown) {
            EXPECT_EQ(bounds, cv::boundingRect(expected == 0));
        }
    }
}

TEST(DetectorSteps, OtsuTakesTheFirstBestLevel) {
    cv::Mat two_levels(10, 10, CV_8UC1, cv::Scalar(40));
    two_levels(cv::Rect(0, 0, 10, 5)).setTo(200);
    // Every level from 40 to 199 splits the two groups equally well; the first wins.
    EXPECT_EQ(detect::OtsuThreshold(two_levels), 40);
    // A single level cannot be split, which is reported as -1.
    EXPECT_EQ(detect::OtsuThreshold(cv::Mat(5, 5, CV_8UC1, cv::Scalar(77))), -1);
}

TEST(DetectorSteps, BackgroundBandsFindTheDarkestBorderStrip) {
    cv::Mat grey(200, 400, CV_8UC1, cv::Scalar(100));
    grey.col(30).setTo(0);      // left quarter: columns 0..99
    grey.col(340).setTo(0);     // right quarter
    grey.row(12).setTo(0);      // top quarter: rows 0..49
    grey.row(170).setTo(0);     // bottom quarter
    const detect::SearchBox box = detect::FindBackgroundBands(grey);
    // Every 8-wide window covering the dark line has the same mean; the last one (the
    // innermost start) wins the tie.
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.right, 340);
    EXPECT_EQ(box.top, 12);
    EXPECT_EQ(box.bottom, 170);

    // On an even desk every window ties and the box shrinks to the inner half.
    const detect::SearchBox even = detect::FindBackgroundBands(cv::Mat(200, 400, CV_8UC1, cv::Scalar(50)));
    // Opposite sides mirror each other: 399 - 99 = 300 across and 199 - 49 = 150 down.
    EXPECT_EQ(even.left, 99);
    EXPECT_EQ(even.right, 300);
    EXPECT_EQ(even.top, 49);
    EXPECT_EQ(even.bottom, 150);
}

TEST(DetectorSteps, FarthestPairMatchesTheFullComparisonInRecordingOrder) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 60);
    for (int round = 0; round < 200; ++round) {
        std::vector<cv::Point> points;
        const int n = 3 + round % 40;
        for (int i = 0; i < n; ++i) points.emplace_back(coord(rng), coord(rng));
        // Sorted by x, then y; the tie rule below depends on this order.
        std::sort(points.begin(), points.end(), [](cv::Point a, cv::Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        points.erase(std::unique(points.begin(), points.end()), points.end());
        std::int64_t best = -1;
        cv::Point a, b;
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = i + 1; j < points.size(); ++j) {
                const cv::Point d = points[i] - points[j];
                const std::int64_t d2 = std::int64_t(d.x) * d.x + std::int64_t(d.y) * d.y;
                // Strictly greater, so of several equally long pairs the first in order wins. The
                // library must return that same pair, not just one of equal length.
                if (d2 > best) {
                    best = d2;
                    a = points[i];
                    b = points[j];
                }
            }
        // The first two corners are the ends of the longest diagonal.
        const auto q = detect::FindRegionCorners(points);
        ASSERT_EQ(q[0], a) << "round " << round;
        ASSERT_EQ(q[1], b) << "round " << round;
    }
}

TEST(DetectorSteps, CornersAreOrderedCounterClockwiseFromTheRight) {
    struct Case {
        std::array<cv::Point, 4> in;
        Corners expected;
    };
    // Angles are counted with y pointing up although image y grows downward, so the rectangle
    // starts at its top right corner. In the diamond the right corner lies exactly on the axis and
    // comes last, not first.
    const Case cases[] = {
        // Axis-aligned rectangle: top-right, top-left, bottom-left, bottom-right.
        {{cv::Point(10, 10), cv::Point(110, 60), cv::Point(110, 10), cv::Point(10, 60)},
         {cv::Point(110, 10), cv::Point(10, 10), cv::Point(10, 60), cv::Point(110, 60)}},
        // A diamond: the corners straight above and below the centre take pi/2 and 3pi/2.
        {{cv::Point(50, 100), cv::Point(0, 50), cv::Point(100, 50), cv::Point(50, 0)},
         {cv::Point(50, 0), cv::Point(0, 50), cv::Point(50, 100), cv::Point(100, 50)}},
    };
    for (const Case& c : cases) EXPECT_EQ(detect::OrderCornersByPolarAngle(c.in), c.expected);
}

TEST(DetectorSteps, NestedDocumentsAreDroppedButTouchingOnesStay) {
    using Q = std::array<cv::Point, 4>;
    // Corners run round the box from the top left, clockwise on screen.
    auto box = [](int x0, int y0, int x1, int y1) { return Q{cv::Point(x0, y0), cv::Point(x1, y0), cv::Point(x1, y1), cv::Point(x0, y1)}; };
    // The result lists the indices of the survivors in input order: box 1 lies inside box 0 and
    // goes.
    EXPECT_EQ(detect::RemoveNestedDocuments({box(0, 0, 100, 100), box(10, 10, 50, 50), box(200, 0, 300, 100)}),
              (std::vector<int>{0, 2}));
    // Sharing an edge is not strictly inside.
    EXPECT_EQ(detect::RemoveNestedDocuments({box(0, 0, 100, 100), box(0, 10, 50, 50)}), (std::vector<int>{0, 1}));
    // Inside a box that is itself removed still counts only against survivors.
    EXPECT_EQ(detect::RemoveNestedDocuments({box(20, 20, 30, 30), box(10, 10, 50, 50), box(0, 0, 100, 100)}),
              (std::vector<int>{2}));
}

// The corners and the document list are required outputs. Angle and crop are not, and other tests
// pass null for them. Images with two or four channels or 16-bit depth are refused.
TEST(AutoRotate, RejectsMissingOrUnsupportedInput) {
    Corners corners;
    float angle = 0;
    CropRect crop;
    EXPECT_EQ(auto_rotate(cv::Mat(), &angle, &corners, &crop), kDetectBadArgument);
    EXPECT_EQ(auto_rotate(cv::Mat(100, 100, CV_8UC3), &angle, nullptr, &crop), kDetectBadArgument);
    EXPECT_EQ(auto_rotate(cv::Mat(100, 100, CV_8UC4), &angle, &corners, &crop), kDetectBadArgument);
    EXPECT_EQ(auto_rotate(cv::Mat(100, 100, CV_16UC3), &angle, &corners, &crop), kDetectBadArgument);
    std::vector<DetectedDocument> docs;
    EXPECT_EQ(multiAutoRotate(cv::Mat(), &docs), kDetectBadArgument);
    EXPECT_EQ(multiAutoRotate(cv::Mat(100, 100, CV_8UC2), &docs), kDetectBadArgument);
    EXPECT_EQ(multiAutoRotate(cv::Mat(100, 100, CV_8UC3), nullptr), kDetectBadArgument);
}

struct SkewCase {
    float sheet_degrees;     // clockwise on screen
    cv::Size2f sheet;
    double expected_degrees;  // detected skew
    cv::Size expected_crop;   // upright sheet size
};

class AutoRotateSkew : public testing::TestWithParam<SkewCase> {};

TEST_P(AutoRotateSkew, FindsTheAngleAndTheUprightRectangle) {
    const SkewCase c = GetParam();
    for (const cv::Size frame_size : {cv::Size(1280, 960), cv::Size(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << frame_size);
        const cv::Mat frame = SheetFrame(frame_size, c.sheet, c.sheet_degrees);
        // 99 radians is out of range, so an angle that was never set fails below.
        float angle = 99;
        Corners corners;
        CropRect crop;
        ASSERT_EQ(auto_rotate(frame, &angle, &corners, &crop), kDetectOk);
        EXPECT_NEAR(angle / kDeg, c.expected_degrees, 0.5);
        // A rectangle is upright again after a quarter turn, so the skew is reported within 45
        // degrees either way.
        EXPECT_LE(std::fabs(angle), CV_PI / 4 + 1e-6);
        EXPECT_NEAR(crop.width(), c.expected_crop.width, 8);
        EXPECT_NEAR(crop.height(), c.expected_crop.height, 8);
        // The crop holds the sheet and hardly any desk.
        cv::Mat out(crop.height(), crop.width(), frame.type());
        ASSERT_EQ(image_rotate_crop(frame, out, angle, crop), 0);
        cv::Mat grey, dark;
        cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
        cv::compare(grey, 110, dark, cv::CMP_LT);
        // For a 600 x 420 crop fewer than 7560 of the 252000 pixels may be darker than 110.
        EXPECT_LT(cv::countNonZero(dark), 0.03 * static_cast<double>(grey.total()));
    }
}

// For the last two cases 60 - 90 = -30 and -60 + 90 = 30; the quarter turn also swaps the sides of
// the crop, from 560 x 400 to 400 x 560.
INSTANTIATE_TEST_SUITE_P(
    Sheets, AutoRotateSkew,
    testing::Values(SkewCase{0, {600, 420}, 0, {600, 420}}, SkewCase{7, {600, 420}, 7, {600, 420}},
                    SkewCase{-25, {560, 400}, -25, {560, 400}}, SkewCase{40, {500, 360}, 40, {500, 360}},
                    SkewCase{-40, {500, 360}, -40, {500, 360}}, SkewCase{12, {380, 560}, 12, {380, 560}},
                    // A sheet turned by 60 degrees is straightened the shorter way, by -30.
                    SkewCase{60, {560, 400}, -30, {400, 560}}, SkewCase{-60, {560, 400}, 30, {400, 560}}));

TEST(AutoRotate, DarkFramesAndThresholdRules) {
    struct Case {
        const char* name;
        cv::Mat frame;
        int single;
        int multi;
    };
    // A smooth dark gradient: Otsu lands between 1 and 14.
    cv::Mat gradient(960, 1280, CV_8UC3);
    // Whole levels, from 2 at the top to 2 + 9590 / 960 = 11 at the bottom.
    for (int y = 0; y < gradient.rows; ++y) gradient.row(y).setTo(cv::Scalar::all(2 + 10 * y / gradient.rows));
    // A dim sheet with soft edges: threshold between 15 and 24, enough for one sheet but
    // below the multi-document minimum.
    cv::Mat dim(960, 1280, CV_8UC3, cv::Scalar::all(5));
    DrawSheet(dim, {640, 480}, {600, 420}, 10, 40, false);
    // A kernel size of 0 lets OpenCV derive it from the sigma of 12.
    cv::GaussianBlur(dim, dim, cv::Size(0, 0), 12);
    // Confirms that the frame really falls between the two minimum thresholds; otherwise the dim
    // sheet case would prove nothing.
    ASSERT_GE(detect::OtsuThreshold(detect::PrepareWorkingImage(dim).grey), 15);
    ASSERT_LT(detect::OtsuThreshold(detect::PrepareWorkingImage(dim).grey), 25);
    const Case cases[] = {
        {"black", cv::Mat(960, 1280, CV_8UC3, cv::Scalar::all(0)), kDetectNoDocument, kDetectNoDocument},
        // One grey level: no split, nothing to find (not the whole frame as a sheet).
        {"even dark", cv::Mat(960, 1280, CV_8UC3, cv::Scalar::all(3)), kDetectNoDocument, kDetectNoDocument},
        {"even white", cv::Mat(960, 1280, CV_8UC3, cv::Scalar::all(230)), kDetectNoDocument, kDetectNoDocument},
        // A sheet on a pure black desk: a low split from level 0 up is accepted.
        {"black desk", [] {
             cv::Mat f(960, 1280, CV_8UC3, cv::Scalar::all(0));
             test::DrawSheet(f, {640, 480}, {600, 420}, 10, 228, false);
             return f;
         }(), kDetectOk, kDetectOk},
        {"dark gradient", gradient, kDetectNoDocument, kDetectNoDocument},
        {"dim sheet", dim, kDetectOk, kDetectNoDocument},
        {"sheet", SheetFrame({1280, 960}, {600, 420}, 10), kDetectOk, kDetectOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corners corners;
        std::vector<DetectedDocument> docs;
        // Angle and crop may be null when only the corners are wanted.
        EXPECT_EQ(auto_rotate(c.frame, nullptr, &corners, nullptr), c.single);
        EXPECT_EQ(multiAutoRotate(c.frame, &docs), c.multi);
        // Documents are handed back exactly when the call succeeds.
        EXPECT_EQ(docs.empty(), c.multi != kDetectOk);
    }
}

// The shorter side counts: 300 x 124 is refused despite its length, while 200 x 150 passes. A
// frame of 1280 x 960 is searched at factor 1, so frame pixels and working pixels are the same
// here.
TEST(AutoRotate, RejectsSheetsWhoseCornersComeCloserThan128Pixels) {
    struct Case {
        cv::Size2f sheet;
        int expected;
    };
    const Case cases[] = {{{160, 110}, kDetectNoDocument}, {{300, 124}, kDetectNoDocument}, {{200, 150}, kDetectOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet);
        Corners corners;
        EXPECT_EQ(auto_rotate(SheetFrame({1280, 960}, c.sheet, 5), nullptr, &corners, nullptr), c.expected);
    }
}

TEST(AutoRotate, GrayscaleFramesAndStridedViewsAreDetectedAlike) {
    const cv::Mat frame = SheetFrame({1280, 960}, {600, 420}, 15);
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::Mat wide(960, 1400, CV_8UC3, cv::Scalar::all(0));
    frame.copyTo(wide(cv::Rect(0, 0, 1280, 960)));
    // A row of the view has 3840 bytes of pixels but a step of 4200, so code that takes the rows
    // as contiguous would read the black margin as picture.
    const cv::Mat view = wide(cv::Rect(0, 0, 1280, 960));  // row stride larger than the width
    ASSERT_FALSE(view.isContinuous());

    float a0 = 0, a1 = 0, a2 = 0;
    Corners c0, c1, c2;
    ASSERT_EQ(auto_rotate(frame, &a0, &c0, nullptr), kDetectOk);
    ASSERT_EQ(auto_rotate(view, &a1, &c1, nullptr), kDetectOk);
    ASSERT_EQ(auto_rotate(grey, &a2, &c2, nullptr), kDetectOk);
    EXPECT_EQ(c0, c1);
    EXPECT_FLOAT_EQ(a0, a1);
    EXPECT_NEAR(a2 / kDeg, 15, 0.5);
}

TEST(MultiAutoRotate, FindsEachDocumentWithItsOwnAngle) {
    cv::Mat frame = DeskFrame({1920, 1080});
    DrawSheet(frame, {420, 300}, {500, 330}, 12);
    DrawSheet(frame, {1300, 320}, {420, 280}, -20);
    DrawSheet(frame, {900, 800}, {360, 230}, 35);
    std::vector<DetectedDocument> docs;
    ASSERT_EQ(multiAutoRotate(frame, &docs), kDetectOk);
    ASSERT_EQ(docs.size(), 3u);
    // Found in row order of their topmost pixel.
    EXPECT_NEAR(docs[0].angle / kDeg, 12, 0.7);
    EXPECT_NEAR(docs[1].angle / kDeg, -20, 0.7);
    EXPECT_NEAR(docs[2].angle / kDeg, 35, 0.7);
    for (const DetectedDocument& d : docs) {
        EXPECT_GE(d.crop.left, 0);
        EXPECT_GT(d.crop.width(), 200);
        EXPECT_GT(d.crop.height(), 150);
    }
}

TEST(MultiAutoRotate, DropsANestedCardAndKeepsTheOthersAngles) {
    cv::Mat frame = DeskFrame({1920, 1080});
    // A sheet with a dark frame printed inside; a card lies within that frame.
    DrawSheet(frame, {600, 540}, {800, 700}, 8, 228, false);
    // The dark area separates the card from the paper around it, so the card can form a region of
    // its own and has to be removed as nested.
    DrawSheet(frame, {600, 540}, {640, 540}, 8, 30, false);
    DrawSheet(frame, {600, 540}, {300, 200}, -15);
    DrawSheet(frame, {1500, 500}, {400, 300}, -22);
    std::vector<DetectedDocument> docs;
    ASSERT_EQ(multiAutoRotate(frame, &docs), kDetectOk);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_NEAR(docs[0].angle / kDeg, 8, 0.7);
    EXPECT_NEAR(docs[1].angle / kDeg, -22, 0.7);
}

TEST(MultiAutoRotate, KeepsAtMostEightDocumentsAndIgnoresSmallSpecks) {
    cv::Mat frame = DeskFrame({1600, 1200});
    // Nine sheets in three rows; the ninth (last in row order) is ignored.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            DrawSheet(frame, cv::Point2f(320.0f + 480 * col, 220.0f + 380 * row), {300, 220}, 4.0f * (col - row), 228, false);
    std::vector<DetectedDocument> docs;
    ASSERT_EQ(multiAutoRotate(frame, &docs), kDetectOk);
    // The bottom row is tilted by -8, -4 and 0 degrees, which puts the tops at about rows 850, 860
    // and 870. The sheet centred at (1280, 980) is therefore reached last and is the one left out.
    ASSERT_EQ(docs.size(), 8u);
    // The first corner of the ninth sheet would be near (1430, 870), a sum of 2300 and above this
    // limit.
    for (const DetectedDocument& d : docs) EXPECT_LT(d.corners[0].x + d.corners[0].y, 1200 + 1000);
    int bottom_right = 0;
    for (const DetectedDocument& d : docs)
        if (detect::CornerBox({d.corners[0], d.corners[1], d.corners[2], d.corners[3]}).contains({1280, 980})) ++bottom_right;
    EXPECT_EQ(bottom_right, 0);

    // Components of 2304 working pixels or fewer are no documents; one pixel more is.
    struct Case {
        cv::Size speck;
        size_t expected;
    };
    // At 1280 x 960 the working factor is 1, so the speck keeps its size: 48 * 48 = 2304 is
    // ignored, 48 * 49 = 2352 counts as a second document beside the sheet.
    for (const Case c : {Case{{48, 48}, 1u}, Case{{48, 49}, 2u}}) {
        cv::Mat f = DeskFrame({1280, 960});
        DrawSheet(f, {400, 480}, {400, 300}, 5, 228, false);
        f(cv::Rect(cv::Point(900, 450), c.speck)).setTo(cv::Scalar::all(255));
        // docs still holds entries from the call before; the new call replaces them rather than
        // adding to them.
        ASSERT_EQ(multiAutoRotate(f, &docs), kDetectOk);
        EXPECT_EQ(docs.size(), c.expected) << c.speck;
    }
}

TEST(MultiAutoRotate, ASheetCutByThinStrokesIsStillOneDocument) {
    // A seal ring or a heading running to the edges cuts a small sheet into pieces
    // that are each below the document minimum; the sheet as a whole is above it.
    cv::Mat frame = DeskFrame({1280, 960});
    DrawSheet(frame, {400, 480}, {100, 80}, 0, 228, false);
    // The strokes leave four pieces of about 49 x 39 = 1911 pixels, each under the 2304 minimum,
    // while the whole sheet has about 8000.
    frame(cv::Rect(399, 430, 2, 100)).setTo(cv::Scalar::all(40));  // two pixels wide
    frame(cv::Rect(340, 479, 120, 2)).setTo(cv::Scalar::all(40));
    std::vector<DetectedDocument> docs;
    ASSERT_EQ(multiAutoRotate(frame, &docs), kDetectOk);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_NEAR(docs[0].crop.width(), 100, 4);
    EXPECT_NEAR(docs[0].crop.height(), 80, 4);
}

TEST(ImageRotateCrop, ChecksItsArguments) {
    const cv::Mat src(100, 100, CV_8UC3, cv::Scalar::all(200));
    struct Case {
        CropRect rect;
        cv::Mat dst;
        int expected;
    };
    // Rectangles are left, top, right, bottom, with width = right - left. For the negative origins
    // the target is sized to match, 11 columns for -1 to 10, so the origin is the sole reason for
    // the refusal. An empty target, another type or another height is refused too.
    const Case cases[] = {
        {{-1, 0, 10, 10}, cv::Mat(10, 11, CV_8UC3), 1}, {{0, -1, 10, 10}, cv::Mat(11, 10, CV_8UC3), 1},
        {{10, 0, 5, 10}, cv::Mat(10, 5, CV_8UC3), 1},   {{0, 10, 10, 5}, cv::Mat(5, 10, CV_8UC3), 1},
        {{0, 0, 10, 10}, cv::Mat(), 1},                 {{0, 0, 10, 10}, cv::Mat(10, 10, CV_8UC1), 1},
        {{0, 0, 10, 10}, cv::Mat(12, 10, CV_8UC3), 1},  {{0, 0, 10, 10}, cv::Mat(10, 10, CV_8UC3), 0},
    };
    for (const Case& c : cases) {
        cv::Mat dst = c.dst;
        EXPECT_EQ(image_rotate_crop(src, dst, 0.1f, c.rect), c.expected);
    }
    cv::Mat dst(10, 10, CV_8UC3);
    EXPECT_EQ(image_rotate_crop(cv::Mat(), dst, 0, {0, 0, 10, 10}), 1);
}

TEST(ImageRotateCrop, PlacesTheRotatedFrameInTheMiddleOfTheCanvas) {
    // A white frame turned by 30 degrees: the canvas corners stay black, the centre is
    // the frame, and a rectangle reaching beyond the canvas is black there.
    const cv::Mat src(300, 400, CV_8UC1, cv::Scalar(255));
    const float angle = static_cast<float>(30 * kDeg);
    // The canvas is w cos + h sin by h cos + w sin, cut to whole pixels: 346.4 + 150 gives 496 and
    // 259.8 + 200 gives 459.
    const cv::Size canvas = RotatedCanvasSize(angle, 400, 300);
    EXPECT_EQ(canvas, cv::Size(static_cast<int>(150 + 400 * std::cos(30 * kDeg)), static_cast<int>(300 * std::cos(30 * kDeg) + 200)));
    cv::Mat whole(canvas, CV_8UC1);
    ASSERT_EQ(image_rotate_crop(src, whole, angle, {0, 0, canvas.width, canvas.height}), 0);
    EXPECT_EQ(whole.at<uchar>(2, 2), 0);
    EXPECT_EQ(whole.at<uchar>(canvas.height - 3, canvas.width - 3), 0);
    EXPECT_EQ(whole.at<uchar>(canvas.height / 2, canvas.width / 2), 255);
    // Filled with 77, so black at the checked pixel proves that it was written.
    cv::Mat beyond(50, 50, CV_8UC1, cv::Scalar(77));
    ASSERT_EQ(image_rotate_crop(src, beyond, angle, {canvas.width - 10, canvas.height / 2, canvas.width + 40, canvas.height / 2 + 50}), 0);
    // The rectangle starts 10 columns before the canvas edge, so its column 45 is canvas column
    // width + 35, where there is no picture.
    EXPECT_EQ(beyond.at<uchar>(25, 45), 0);
}

}  // namespace
}  // namespace qm
