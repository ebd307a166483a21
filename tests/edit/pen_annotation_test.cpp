// The pen tool's marks.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/edit/pen_annotation.h"

namespace qm::edit {
namespace {

TEST(PenMark, ColourRefIsRedGreenBlueFromTheLowByte) {
    // The packed colour has red in the low byte, while cv::Scalar lists blue first, so 0x0000FF
    // becomes (0, 0, 255).
    EXPECT_EQ(ColourRefToBgr(0x0000FF), cv::Scalar(0, 0, 255));
    EXPECT_EQ(ColourRefToBgr(0xFE00FF), cv::Scalar(254, 0, 255));
    EXPECT_EQ(ColourRefToBgr(0x808080), cv::Scalar(128, 128, 128));
}

TEST(PenMark, EachShapeDrawsInItsColourWhereTheOperatorDrew) {
    struct Case { PenShape shape; std::vector<cv::Point2d> points; cv::Point onMark; cv::Point offMark; };
    // The unmarked points are chosen to catch wrong shapes. For the brush, (100, 70) is the middle
    // of the line from the last point back to the first, so a closed stroke would hit it. For the
    // rectangle it is the centre, which a filled shape would cover. For the ellipse, (41, 31) is
    // by the corner of its box.
    const Case cases[] = {
        {PenShape::Brush, {{20, 20}, {180, 20}, {180, 120}}, {100, 20}, {100, 70}},
        {PenShape::Rectangle, {{40, 30}, {160, 110}}, {40, 70}, {100, 70}},
        {PenShape::Ellipse, {{40, 30}, {160, 110}}, {100, 30}, {41, 31}},
    };
    for (const Case& c : cases) {
        cv::Mat page(150, 200, CV_8UC3, cv::Scalar(255, 255, 255));
        const PenMark mark = MakePenMark(c.shape, 5, 0x0000FF, c.points, page.size());
        ASSERT_TRUE(DrawPenMark(page, mark)) << int(c.shape);
        EXPECT_EQ(page.at<cv::Vec3b>(c.onMark), cv::Vec3b(0, 0, 255)) << int(c.shape);
        EXPECT_EQ(page.at<cv::Vec3b>(c.offMark), cv::Vec3b(255, 255, 255)) << int(c.shape);
    }
}

TEST(PenMark, TheSavedPageGetsTheMarkWhereThePreviewShowedIt) {
    cv::Mat preview(300, 400, CV_8UC3, cv::Scalar::all(255));
    cv::Mat page(1500, 2000, CV_8UC3, cv::Scalar::all(255));
    // The mark keeps positions and width relative to the preview's size, so the same mark can be
    // drawn on a page five times as large.
    const PenMark mark = MakePenMark(PenShape::Rectangle, 4, 0x00FF00, {{100, 75}, {300, 225}}, preview.size());
    ASSERT_TRUE(DrawPenMark(preview, mark));
    ASSERT_TRUE(DrawPenMark(page, mark));
    cv::Mat small;
    cv::resize(page, small, preview.size(), 0, 0, cv::INTER_AREA);
    cv::Mat a, b;
    cv::cvtColor(preview, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(small, b, cv::COLOR_BGR2GRAY);
    // Same place and the same width relative to the picture.
    EXPECT_LT(cv::norm(a, b, cv::NORM_L1) / double(a.total()), 2.0);
    // The left edge at x = 100 lands at 500 on the page, and row 750 is halfway down that edge.
    // at() takes the row first, then the column.
    EXPECT_EQ(page.at<cv::Vec3b>(750, 500), cv::Vec3b(0, 255, 0));
}

TEST(PenMark, WidthIsClampedAndShapesWithoutEnoughPointsDrawNothing) {
    cv::Size size(100, 100);
    // The width is held between 1 and 29 px before it is divided by the picture's size, so 0 gives
    // 1 / 100 and 40 gives 29 / 100.
    EXPECT_DOUBLE_EQ(MakePenMark(PenShape::Brush, 0, 0, {{1, 1}}, size).widthFraction, 1.0 / 100);
    EXPECT_DOUBLE_EQ(MakePenMark(PenShape::Brush, 40, 0, {{1, 1}}, size).widthFraction, 29.0 / 100);
    cv::Mat page(size, CV_8UC3, cv::Scalar::all(255));
    // A rectangle needs two corners and a brush at least one point; with fewer, the call returns
    // false and leaves the page as it was.
    EXPECT_FALSE(DrawPenMark(page, MakePenMark(PenShape::Rectangle, 3, 0, {{10, 10}}, size)));
    EXPECT_FALSE(DrawPenMark(page, MakePenMark(PenShape::Brush, 3, 0, {}, size)));
    // countNonZero takes one channel, so the colour page is viewed as a single-channel one first.
    EXPECT_EQ(cv::countNonZero(page.reshape(1) != 255), 0);
    // One brush point is a dot.
    EXPECT_TRUE(DrawPenMark(page, MakePenMark(PenShape::Brush, 9, 0, {{50, 50}}, size)));
    EXPECT_EQ(page.at<cv::Vec3b>(50, 50), cv::Vec3b(0, 0, 0));
}

}  // namespace
}  // namespace qm::edit
