#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imaging/scene/book_scene.h"
#include "imaging/scene/camera_effects.h"
#include "imaging/scene/gui_support.h"
#include "imaging/scene/paper_ageing.h"

using namespace qm::scene;

namespace {

BookSceneParams smallBook(PageKind kind) {
    BookSceneParams p;
    p.outputSize = {800, 600};
    p.seed = 9;
    p.leftKind = p.rightKind = kind;
    return p;
}

double percentile(const cv::Mat& grey, const cv::Mat& mask, double share) {
    std::vector<uchar> values;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            if (mask.empty() || mask.at<uchar>(y, x)) values.push_back(grey.at<uchar>(y, x));
    if (values.empty()) return 0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

}  // namespace

// Zoomed in on a page: its corners lie outside the photo, the page reaches the frame on
// the sides it runs out of, and the ground truth inside the frame still holds.
TEST(PhotoConditions, FrameFillingPageRunsOutOfThePhoto) {
    ASSERT_TRUE(ensureGuiApplication());
    BookSceneParams p = smallBook(PageKind::Grid);
    p.doublePage = false;
    p.noise = 0;
    p.camera.fill = 1.15;
    p.camera.bookOffsetMm = {-15, 0};
    const BookScene scene = renderBookScene(p);
    const cv::Rect frame(0, 0, p.outputSize.width, p.outputSize.height);
    const auto& corners = scene.pages.front().corners;
    const auto outside = std::count_if(corners.begin(), corners.end(), [&](cv::Point2f c) { return !frame.contains(c); });
    EXPECT_GE(outside, 2);
    const cv::Mat page = scene.pageMask > 0;
    int sidesReached = 0;
    for (const cv::Mat& border : {page.row(0), page.row(page.rows - 1), page.col(0), page.col(page.cols - 1)})
        sidesReached += cv::countNonZero(border) > 0;
    EXPECT_GE(sidesReached, 2);
    // Grid crossings the photo shows lie on the drawn lines.
    cv::Mat grey;
    cv::cvtColor(scene.image, grey, cv::COLOR_BGR2GRAY);
    const FlatPage& flat = scene.pages.front().flat;
    int checked = 0, missed = 0;
    for (const cv::Point2f& point : flat.gridPoints) {
        const cv::Point at(cvRound(scene.flatToCamera(0, point).x), cvRound(scene.flatToCamera(0, point).y));
        const cv::Rect around(at.x - 1, at.y - 1, 3, 3);
        if ((around & frame) != around) continue;
        double darkest = 0;
        cv::minMaxLoc(grey(around), &darkest);
        ++checked;
        missed += darkest > 150;
    }
    EXPECT_GT(checked, 100);
    EXPECT_LE(missed, checked / 100);
}

// A phone pointed at the book sees it in the middle of the view however it is tilted;
// a stand's camera tilted as far sees the book far off centre.
TEST(PhotoConditions, PhonePointedAtTheBookSeesItInTheMiddle) {
    for (const cv::Point2d tilt : {cv::Point2d(10, -6), cv::Point2d(-8, 5), cv::Point2d(0, 12)}) {
        CameraPose pose;
        pose.heightMm = 280;
        pose.tiltXDeg = tilt.x;
        pose.tiltYDeg = tilt.y;
        const cv::Size size(1600, 1200);
        const cv::Point2d middle((size.width - 1) / 2.0, (size.height - 1) / 2.0);
        const BookGeometry stand(BookShape::flatSheet(), pose, size, false, PageSide::Right);
        pose.bookOffsetMm = offsetFacingTiltedCamera(pose);
        const BookGeometry phone(BookShape::flatSheet(), pose, size, false, PageSide::Right);
        // The sheet's middle: half a page right of the fold, half a page down from its head.
        const cv::Point3d sheetMiddle(phone.pageWidthMm() / 2, 0, 0);
        EXPECT_LT(cv::norm(phone.project(sheetMiddle) - middle), 0.01 * size.width) << tilt;
        EXPECT_GT(cv::norm(stand.project(sheetMiddle) - middle), 0.1 * size.width) << tilt;
    }
}

// The JPEG option is the codec's own round trip at the quality asked for.
TEST(PhotoConditions, JpegIsTheCodecRoundTripAtTheGivenQuality) {
    ASSERT_TRUE(ensureGuiApplication());
    BookSceneParams p = smallBook(PageKind::LatinText);
    const BookScene clean = renderBookScene(p);
    double previousError = 0;
    for (int quality : {90, 60, 30}) {
        SCOPED_TRACE(quality);
        p.conditions.jpegQuality = quality;
        const BookScene stored = renderBookScene(p);
        EXPECT_EQ(cv::norm(stored.image, storeAsJpeg(clean.image, quality), cv::NORM_INF), 0.0);
        const double error = cv::norm(stored.image, clean.image, cv::NORM_L1) / static_cast<double>(clean.image.total());
        EXPECT_GT(error, previousError);  // a lower quality loses more
        previousError = error;
    }
}

// Yellowed paper is warmer than fresh paper; faded print keeps its share of the contrast;
// without age and fading the page is left as it is.
TEST(PhotoConditions, OldPaperYellowsAndFadedPrintLosesContrast) {
    ASSERT_TRUE(ensureGuiApplication());
    PageSpec spec;
    spec.kind = PageKind::LatinText;
    spec.pxPerMm = 4;
    spec.paperColour = cv::Scalar(235, 242, 246);
    const FlatPage page = renderPage(spec);
    cv::Mat grey;
    cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat paper = grey > 200, ink = grey < 100;
    ASSERT_GT(cv::countNonZero(ink), 500);

    cv::Mat same = page.image.clone();
    agePaper(same, spec.paperColour, 0, 1, 3);
    EXPECT_EQ(cv::norm(same, page.image, cv::NORM_INF), 0.0);

    cv::Mat old = page.image.clone();
    agePaper(old, spec.paperColour, 1.0, 1.0, 3);
    const cv::Scalar fresh = cv::mean(page.image, paper), aged = cv::mean(old, paper);
    EXPECT_LT(fresh[2] - fresh[0], 15);
    EXPECT_GT(aged[2] - aged[0], 45);  // red over blue: cream to yellow
    cv::Mat oldGrey;
    cv::cvtColor(old, oldGrey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, deviation;
    cv::meanStdDev(oldGrey, mean, deviation, paper);
    EXPECT_GT(deviation[0], 2.0);  // stains and fibre: the paper is no longer even

    cv::Mat faded = page.image.clone();
    agePaper(faded, spec.paperColour, 0, 0.5, 3);
    cv::Mat fadedGrey;
    cv::cvtColor(faded, fadedGrey, cv::COLOR_BGR2GRAY);
    const double before = cv::mean(grey, paper)[0] - cv::mean(grey, ink)[0];
    const double after = cv::mean(fadedGrey, paper)[0] - cv::mean(fadedGrey, ink)[0];
    EXPECT_NEAR(after / before, 0.5, 0.05);
}

// A wooden desk is darker than the page on it, and its grain runs along the planks.
TEST(PhotoConditions, WoodenDeskIsDarkAndGrainedAlongThePlanks) {
    ASSERT_TRUE(ensureGuiApplication());
    BookSceneParams p = smallBook(PageKind::LatinText);
    p.conditions.woodDesk = true;
    p.camera.fill = 0.6;
    const BookScene scene = renderBookScene(p);
    cv::Mat grey;
    cv::cvtColor(scene.image, grey, cv::COLOR_BGR2GRAY);
    cv::Mat book = scene.pageMask > 0;
    cv::dilate(book, book, cv::getStructuringElement(cv::MORPH_RECT, {81, 81}));
    const cv::Mat desk = ~book;
    ASSERT_GT(cv::countNonZero(desk), 20000);
    EXPECT_LT(cv::mean(grey, desk)[0], 0.4 * percentile(grey, scene.pageMask > 0, 0.8));

    const cv::Mat wood = renderWoodDesk({800, 600}, 5);
    cv::Mat woodGrey, soft;
    cv::cvtColor(wood, woodGrey, cv::COLOR_BGR2GRAY);
    woodGrey.convertTo(soft, CV_32F);
    const cv::Mat alongX = cv::abs(soft.colRange(1, soft.cols) - soft.colRange(0, soft.cols - 1));
    const cv::Mat alongY = cv::abs(soft.rowRange(1, soft.rows) - soft.rowRange(0, soft.rows - 1));
    EXPECT_GT(cv::mean(alongY)[0], 2.0 * cv::mean(alongX)[0]);
    cv::Scalar mean, deviation;
    cv::meanStdDev(woodGrey, mean, deviation);
    EXPECT_LT(mean[0], 80);
    EXPECT_GT(deviation[0], 4.0);
}

// A cast shadow darkens part of the scene by its strength and leaves the rest in the light.
TEST(PhotoConditions, CastShadowDarkensOnlyPartOfTheScene) {
    ASSERT_TRUE(ensureGuiApplication());
    BookSceneParams p = smallBook(PageKind::Grid);
    p.noise = 0;
    const BookScene lit = renderBookScene(p);
    p.conditions.castShadow = 0.5;
    const BookScene shaded = renderBookScene(p);
    cv::Mat a, b, ratio;
    cv::cvtColor(lit.image, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(shaded.image, b, cv::COLOR_BGR2GRAY);
    const cv::Mat paper = (lit.pageMask > 0) & (a > 150);
    cv::Mat af, bf;
    a.convertTo(af, CV_32F);
    b.convertTo(bf, CV_32F);
    cv::divide(bf, af, ratio);
    cv::Mat ratio8;
    ratio.convertTo(ratio8, CV_8U, 200);
    EXPECT_NEAR(percentile(ratio8, paper, 0.02) / 200, 0.5, 0.06);  // the deepest shadow
    EXPECT_GT(percentile(ratio8, paper, 0.98) / 200, 0.97);          // the light part is untouched
}

// The varied scenes draw each harder condition in a share of the seeds; the stand's
// version of a seed has none of them and is otherwise the same scene.
TEST(PhotoConditions, VariedScenesCarryEachConditionInAShare) {
    int old = 0, faded = 0, jpeg = 0, shadow = 0, wood = 0, phone = 0, fills = 0, stack = 0;
    const int seeds = 400;
    for (int seed = 0; seed < seeds; ++seed) {
        const BookSceneParams p = BookSceneParams::varied(static_cast<std::uint64_t>(seed));
        const BookSceneParams stand = BookSceneParams::variedOnStand(static_cast<std::uint64_t>(seed));
        old += p.conditions.paperAge > 0;
        faded += p.conditions.printContrast < 1;
        jpeg += p.conditions.jpegQuality > 0;
        shadow += p.conditions.castShadow > 0;
        wood += p.conditions.woodDesk;
        phone += p.camera.heightMm < 350;
        fills += p.camera.fill > 1;
        stack += p.shape.stackEdgeMm >= 8;
        EXPECT_EQ(stand.conditions.paperAge, 0);
        EXPECT_EQ(stand.conditions.jpegQuality, 0);
        EXPECT_FALSE(stand.conditions.woodDesk);
        EXPECT_LE(stand.camera.fill, 1.0);
        EXPECT_GE(stand.camera.heightMm, 400);
        EXPECT_EQ(stand.leftKind, p.leftKind);
        EXPECT_EQ(stand.doublePage, p.doublePage);
    }
    for (int count : {old, faded, jpeg, shadow, wood, phone, fills, stack}) {
        EXPECT_GT(count, seeds / 20);
        EXPECT_LT(count, seeds / 2);
    }
}
