// AI fill: a marked region filled from its surroundings.
#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/edit/region_fill.h"
#include "imaging/scene/page_content.h"
#include "paper_fixture.h"

namespace qm::edit {
namespace {

using testing::DrawBlot;
using testing::PlainPaper;
using testing::SeamDelta;

// The filled area must pass for paper: no trace of the blot, the paper's brightness at
// the seam, and the paper's grain (not a smooth patch).
void ExpectPaper(const cv::Mat& page, const cv::Rect& region, const char* what) {
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    // The minimum is tested, not the mean, so a single dark pixel left over is enough to fail.
    double darkest = 0;
    cv::minMaxLoc(grey(region), &darkest);
    EXPECT_GT(darkest, 150) << what << ": nothing of the blot is left";
    EXPECT_LE(SeamDelta(page, region, 12), 4.0) << what;
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey(region), mean, deviation);
    // Below 0.5 grey levels the region would be a flat patch; the upper bound of 8 catches
    // leftover edges and streaks.
    EXPECT_GT(deviation[0], 0.5) << what << ": the fill carries the paper's grain";
    EXPECT_LT(deviation[0], 8.0) << what;
}

TEST(RegionFill, ABlotOnPlainPaperBecomesPaperAtAnySize) {
    struct Case { const char* name; cv::Size page; int radius; };
    const Case cases[] = {{"small blot", {400, 300}, 12}, {"large blot (reduced copy)", {2400, 1800}, 220}};
    for (const Case& c : cases) {
        cv::Mat page = PlainPaper(c.page);
        const cv::Point centre(c.page.width / 2, c.page.height / 2);
        DrawBlot(page, centre, c.radius);
        // The margin of a quarter radius plus 2 keeps the blot's rim inside the region: radius 12
        // gives half = 12 + 3 + 2 = 17 and a 34 pixel square, radius 220 gives 277 and a 554 pixel
        // square.
        const int half = c.radius + c.radius / 4 + 2;
        const cv::Rect region(centre.x - half, centre.y - half, 2 * half, 2 * half);
        ASSERT_EQ(FillRegion(page, ToRelative(region, page.size())), 0) << c.name;
        ExpectPaper(page, region, c.name);
    }
}

TEST(RegionFill, ALargeRegionInShadedPaperFollowsTheShadingWithoutSmears) {
    // Paper darkening smoothly towards the spine (a curved page's shadow), and a large blot
    // across the shading: the fill must carry on the shading, not drag streaks of the
    // region's edge across it.
    cv::Mat clean = PlainPaper({2400, 1800});
    cv::Mat shade(clean.size(), CV_32F);
    for (int x = 0; x < shade.cols; ++x) {
        // Smoothstep from 0.5 to 1 over the first 1400 columns: at column 700 t is 0.5 and the
        // factor 0.75. The region below spans columns 470 to 1130, where the factor climbs from
        // about 0.63 to 0.95, so a flat fill can't match it.
        const double t = std::min(1.0, x / 1400.0);
        shade.col(x).setTo(0.5 + 0.5 * t * t * (3 - 2 * t));
    }
    // mul() needs the same type and channel count on both sides, so the one shade channel is
    // repeated for blue, green and red.
    cv::Mat shade3;
    cv::cvtColor(shade, shade3, cv::COLOR_GRAY2BGR);
    clean.convertTo(clean, CV_32FC3);
    clean = clean.mul(shade3);
    clean.convertTo(clean, CV_8UC3);
    cv::Mat page = clean.clone();
    const cv::Point centre(800, 900);
    DrawBlot(page, centre, 260);
    const cv::Rect region(centre.x - 330, centre.y - 330, 660, 660);
    ASSERT_EQ(FillRegion(page, ToRelative(region, page.size())), 0);

    // Compared without the grain: the fill's shading against the paper's own.
    cv::Mat filled, expected;
    cv::cvtColor(page(region), filled, cv::COLOR_BGR2GRAY);
    cv::cvtColor(clean(region), expected, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(filled, filled, {0, 0}, 4);
    cv::GaussianBlur(expected, expected, {0, 0}, 4);
    cv::Mat error;
    cv::absdiff(filled, expected, error);
    double worst = 0;
    cv::minMaxLoc(error, nullptr, &worst);
    // The mean judges the shading as a whole but hides narrow faults: a streak 10 columns wide and
    // 40 levels off adds only 40 * 10 / 660, about 0.6. The maximum below catches such a streak.
    EXPECT_LE(cv::mean(error)[0], 4.0) << "the shading is carried on";
    EXPECT_LE(worst, 14.0) << "no smear";
    EXPECT_LE(SeamDelta(page, region, 12), 4.0);
}

TEST(RegionFill, ABlotInTheMarginOfARenderedPageIsRemoved) {
    scene::PageSpec spec;
    spec.kind = scene::PageKind::LatinText;
    spec.seed = 3;
    const scene::FlatPage rendered = scene::renderPage(spec);
    cv::Mat page = rendered.image.clone();
    // The outer margin beside the middle of the type area is blank paper.
    const cv::Point centre(page.cols - 40, page.rows / 2);
    DrawBlot(page, centre, 18);
    const cv::Rect region(centre.x - 24, centre.y - 24, 48, 48);
    // Taken after the blot is drawn, so the difference holds only what the fill changed. It must
    // be a clone, since a plain Mat copy shares its pixels with page.
    const cv::Mat before = page.clone();
    ASSERT_EQ(FillRegion(page, ToRelative(region, page.size())), 0);
    ExpectPaper(page, region, "rendered page");
    // Outside the region and its soft edge nothing changed.
    cv::Mat outside = cv::Mat(page.size(), CV_8U, cv::Scalar(255));
    // The soft edge may reach 8 pixels beyond the region; the intersection keeps the rectangle on
    // the page, because OpenCV throws for one that leaves the picture.
    outside(cv::Rect(region.x - 8, region.y - 8, region.width + 16, region.height + 16) &
            cv::Rect(0, 0, page.cols, page.rows)).setTo(0);
    cv::Mat difference;
    cv::absdiff(page, before, difference);
    cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
    difference.setTo(0, outside == 0);
    EXPECT_EQ(cv::countNonZero(difference), 0);
}

TEST(RegionFill, AMaskFillsOnlyItsPixelsAndGreyPicturesWorkToo) {
    cv::Mat colour = PlainPaper({300, 200});
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    for (cv::Mat* page : {&colour, &grey}) {
        DrawBlot(*page, {150, 100}, 15);
        cv::Mat mask = cv::Mat::zeros(page->size(), CV_8U);
        cv::circle(mask, {150, 100}, 20, cv::Scalar(255), cv::FILLED);
        ASSERT_EQ(FillRegion(*page, mask), 0) << page->channels();
        cv::Mat shown = *page;
        // ExpectPaper converts from BGR and so needs three channels; the conversion allocates new
        // pixels and leaves *page grey.
        if (shown.channels() == 1) cv::cvtColor(shown, shown, cv::COLOR_GRAY2BGR);
        // The square reaches 14 pixels from the centre, its corners about 19.8, so it lies wholly
        // within the mask's circle of radius 20.
        ExpectPaper(shown, cv::Rect(136, 86, 28, 28), page->channels() == 3 ? "colour" : "grey");
    }
}

TEST(RegionFill, RefusesWhatCannotBeFilledAndLeavesThePicture) {
    const cv::Mat paper = PlainPaper({100, 80});
    struct Case { const char* name; cv::Mat image; cv::Mat mask; };
    const Case cases[] = {
        {"empty picture", cv::Mat(), cv::Mat()},
        {"mask of another size", paper.clone(), cv::Mat(10, 10, CV_8U, cv::Scalar(255))},
        {"empty mask", paper.clone(), cv::Mat::zeros(paper.size(), CV_8U)},
        {"whole picture", paper.clone(), cv::Mat(paper.size(), CV_8U, cv::Scalar(255))},
        {"16-bit picture", cv::Mat(80, 100, CV_16UC3, cv::Scalar::all(100)), cv::Mat(80, 100, CV_8U, cv::Scalar(0))},
    };
    for (const Case& c : cases) {
        cv::Mat image = c.image.clone();
        EXPECT_EQ(FillRegion(image, c.mask), -1) << c.name;
        if (!c.image.empty()) {
            EXPECT_EQ(cv::norm(image, c.image, cv::NORM_INF), 0.0) << c.name;
        }
    }
    cv::Mat image = paper.clone();
    // RelativeRect counts in fractions of the picture: the first covers it wholly and leaves no
    // surroundings to fill from, the second starts at twice its width and height.
    EXPECT_EQ(FillRegion(image, RelativeRect{0, 0, 1, 1}), -1) << "whole picture as a rectangle";
    EXPECT_EQ(FillRegion(image, RelativeRect{2, 2, 0.1, 0.1}), -1) << "outside the picture";
}

}  // namespace
}  // namespace qm::edit
