// Punched holes near the page's edges and their shadows are removed; print is not.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/edit/hole_fill.h"
#include "paper_fixture.h"

namespace qm::edit {
namespace {

// A page at 100 dpi (4 px/mm, A4-ish 800 x 1100) with two 6 mm holes in the left margin,
// each with a grey crescent shadow, and print that must stay: a line of letters "o",
// a bullet dot and a large dark disc (a picture) in the middle of the page.
struct HolePage {
    // 8-bit colour page in OpenCV's blue, green, red order, with the holes, shadows and print
    // drawn into it.
    cv::Mat image;
    // Centres of the dark discs, without the shadow's offset, so a detected centre can be measured
    // against them.
    std::vector<cv::Point> holes;
    // Box that must not change: it starts at x = 100, while the shadows end near x = 62, and it
    // encloses the letters, the dot and the disc.
    cv::Rect print;
};
constexpr int kDpi = 100;

HolePage MakeHolePage() {
    HolePage page;
    page.image = testing::PlainPaper({800, 1100});
    const int radius = 12;  // 6 mm at 4 px/mm
    for (int y : {300, 800}) {
        const cv::Point centre(45, y);
        // The shadow goes down first, 3 px right and down and 2 px larger, so the disc drawn next
        // leaves a crescent of it showing at the lower right.
        cv::circle(page.image, centre + cv::Point(3, 3), radius + 2, cv::Scalar(150, 160, 165), cv::FILLED, cv::LINE_AA);
        cv::circle(page.image, centre, radius, cv::Scalar(35, 35, 38), cv::FILLED, cv::LINE_AA);
        page.holes.push_back(centre);
    }
    for (int i = 0; i < 12; ++i)
        cv::circle(page.image, {150 + i * 40, 200}, 10, cv::Scalar(20, 20, 20), 3, cv::LINE_AA);
    cv::circle(page.image, {130, 260}, 4, cv::Scalar(20, 20, 20), cv::FILLED, cv::LINE_AA);
    cv::circle(page.image, {400, 550}, 60, cv::Scalar(30, 30, 30), cv::FILLED, cv::LINE_AA);
    page.print = cv::Rect(100, 150, 650, 500);
    return page;
}

EditScale PageScale() { return EditScale{1.0, kDpi}; }

TEST(HoleFill, FindsThePunchedHolesOnlyInBothProcessTypes) {
    const HolePage page = MakeHolePage();
    struct Case { const char* name; HoleFillOptions options; size_t expected; };
    // A typed diameter is matched with some tolerance: 5 mm still finds the 6 mm holes, while 2 mm
    // and 20 mm are too far off. The letters, dot and large disc must not raise the count in
    // either mode.
    const Case cases[] = {
        {"automatic", {HoleProcessType::Automatic, 0}, 2},
        {"typed 6 mm", {HoleProcessType::Diameter, 6}, 2},
        {"typed 5 mm", {HoleProcessType::Diameter, 5}, 2},
        {"typed 20 mm", {HoleProcessType::Diameter, 20}, 0},
        {"typed 2 mm", {HoleProcessType::Diameter, 2}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<FoundHole> found = FindHoles(page.image, c.options, PageScale());
        ASSERT_EQ(found.size(), c.expected) << c.name;
        for (const FoundHole& hole : found) {
            const bool atAHole = std::any_of(page.holes.begin(), page.holes.end(), [&](cv::Point p) {
                // The limit of 4 px is just under the shadow's shift of (3, 3), which is about
                // 4.24 px, so a centre taken from the shadow instead of the hole fails.
                return cv::norm(cv::Point2f(p) - hole.centre) < 4;
            });
            EXPECT_TRUE(atAHole) << c.name;
        }
    }
}

TEST(HoleFill, FillingLeavesPaperWithoutShadowAndKeepsThePrint) {
    HolePage page = MakeHolePage();
    const cv::Mat before = page.image.clone();
    ASSERT_EQ(FillHoles(page.image, {}, PageScale()), 2);
    cv::Mat grey;
    cv::cvtColor(page.image, grey, cv::COLOR_BGR2GRAY);
    for (cv::Point centre : page.holes) {
        // The box spans x 28 to 61 around a centre at 45, which covers the disc and nearly the
        // whole crescent.
        const cv::Rect around(centre.x - 17, centre.y - 17, 34, 34);
        double darkest = 0;
        cv::minMaxLoc(grey(around), &darkest);
        // The paper here is about 220 grey and the shadow about 160, so a darkest pixel above 190
        // rules out remains of either the hole or its crescent.
        EXPECT_GT(darkest, 190) << "hole and shadow gone at " << centre;
        EXPECT_LE(testing::SeamDelta(page.image, around, 10), 4.0);
    }
    // The infinity norm is the largest difference of a single channel value, so 0 means that no
    // pixel of the print moved by even one level.
    EXPECT_EQ(cv::norm(page.image(page.print), before(page.print), cv::NORM_INF), 0.0) << "print untouched";
}

TEST(HoleFill, WorksOnAReducedWorkingCopyWithTheSameMillimetres) {
    HolePage page = MakeHolePage();
    cv::Mat half;
    cv::resize(page.image, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    // The dpi stays that of the full page and the scale carries the reduction: a 24 px hole is 12
    // px here, but at half the pixels per millimetre it is still 6 mm.
    EXPECT_EQ(FindHoles(half, {}, EditScale{0.5, kDpi}).size(), 2u);
}

TEST(HoleFill, RefusesBadInputAndFindsNothingOnBlankPaper) {
    cv::Mat paper = testing::PlainPaper({400, 500});
    const cv::Mat before = paper.clone();
    // Zero means the page was searched and had no holes; -1 below means the input was refused.
    EXPECT_EQ(FillHoles(paper, {}, PageScale()), 0);
    EXPECT_EQ(cv::norm(paper, before, cv::NORM_INF), 0.0);
    cv::Mat empty;
    EXPECT_EQ(FillHoles(empty, {}, PageScale()), -1);
    for (int typed : {0, 51, -3})
        EXPECT_EQ(FillHoles(paper, {HoleProcessType::Diameter, typed}, PageScale()), -1) << typed;
}

}  // namespace
}  // namespace qm::edit
