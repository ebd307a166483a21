/*
 * Exercises the dots a user can place on the curves of a page: their order, hit testing, removal
 * and the check that a set of curves is usable. Dots are addressed by curve and index, and an
 * index is only good until an edit reorders or shortens the curve.
 */
#include <gtest/gtest.h>

#include "imaging/engine/curve_dots.h"

TEST(CurveDots, DotsStayInCurveOrderThroughAddAndMove) {
    CurveDots dots;
    dots.SetCurve(CurveKind::Top, {{300, 10}, {100, 12}, {200, 20}});
    EXPECT_EQ(dots.Curve(CurveKind::Top)[0].x, 100);
    EXPECT_EQ(dots.AddDot(CurveKind::Top, {150, 15}), 1);
    EXPECT_EQ(dots.AddDot(CurveKind::Gutter, {200, 50}), 0);
    // The dot goes first because 10 is above 50, although its x is the larger one.
    EXPECT_EQ(dots.AddDot(CurveKind::Gutter, {202, 10}), 0);  // gutter: top to bottom
    EXPECT_EQ(dots.Curve(CurveKind::Gutter)[1].y, 50);

    // Moving the first top dot past the others puts it last.
    EXPECT_EQ(dots.MoveDot({CurveKind::Top, 0}, {400, 11}), 3);
    const auto& top = dots.Curve(CurveKind::Top);
    ASSERT_EQ(top.size(), 4u);
    for (size_t i = 1; i < top.size(); ++i) EXPECT_LT(top[i - 1].x, top[i].x);
    EXPECT_EQ(dots.MoveDot({CurveKind::Top, 9}, {1, 1}), -1);
}

TEST(CurveDots, NearestDotAndRemove) {
    CurveDots dots;
    dots.SetCurve(CurveKind::Top, {{100, 10}, {200, 10}});
    dots.SetCurve(CurveKind::Bottom, {{100, 300}, {200, 305}});
    // The dot at (200, 305) is about 2.8 away, well within the radius of 10.
    auto hit = dots.NearestDot({198, 303}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->curve, CurveKind::Bottom);
    EXPECT_EQ(hit->index, 1);
    EXPECT_FALSE(dots.NearestDot({150, 150}, 10));
    EXPECT_TRUE(dots.RemoveDot(*hit));
    // The curve has one dot left, so index 1 no longer exists.
    EXPECT_FALSE(dots.RemoveDot(*hit));
    EXPECT_EQ(dots.Curve(CurveKind::Bottom).size(), 1u);
}

TEST(CurveDots, UsableNeedsBothEdgesAndAGutterInsideForASplitPage) {
    CurveDots dots;
    dots.SetCurve(CurveKind::Top, {{100, 10}, {500, 10}});
    dots.SetCurve(CurveKind::Bottom, {{100, 300}, {500, 300}});
    dots.SetSplit(false);
    EXPECT_TRUE(dots.Usable());
    dots.SetSplit(true);
    EXPECT_FALSE(dots.Usable());
    dots.SetCurve(CurveKind::Gutter, {{300, 10}, {310, 300}});
    EXPECT_TRUE(dots.Usable());
    // The lower gutter dot at x 600 lies beyond the edges, which end at 500.
    dots.SetCurve(CurveKind::Gutter, {{300, 10}, {600, 300}});
    EXPECT_FALSE(dots.Usable());
    dots.Clear();
    EXPECT_TRUE(dots.Empty());
    EXPECT_FALSE(dots.Usable());
}
