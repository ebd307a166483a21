// Crop and rotation of a page picture.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/edit/geometry_edits.h"
#include "imaging/edit/page_edit.h"

namespace qm::edit {
namespace {

// A picture whose every pixel is different, so a wrong move shows.
cv::Mat Numbered(cv::Size size) {
    cv::Mat picture(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture.at<cv::Vec3b>(y, x) = {uchar(x), uchar(y), uchar((x * 7 + y * 13) & 0xFF)};
    return picture;
}

TEST(RotateImage, QuarterTurnsMovePixelsExactlyAndSwapTheSize) {
    const cv::Mat original = Numbered({120, 80});
    struct Case { double degrees; cv::RotateFlags expected; };
    const Case cases[] = {{90, cv::ROTATE_90_CLOCKWISE}, {-270, cv::ROTATE_90_CLOCKWISE},
                          {-90, cv::ROTATE_90_COUNTERCLOCKWISE}, {270, cv::ROTATE_90_COUNTERCLOCKWISE},
                          {180, cv::ROTATE_180}, {-540, cv::ROTATE_180}};
    for (const Case& c : cases) {
        cv::Mat turned = original.clone();
        RotateImage(turned, c.degrees);
        cv::Mat expected;
        cv::rotate(original, expected, c.expected);
        ASSERT_EQ(turned.size(), expected.size()) << c.degrees;
        EXPECT_EQ(cv::norm(turned, expected, cv::NORM_INF), 0.0) << c.degrees;
        EXPECT_EQ(RotatedSize(original.size(), c.degrees), expected.size()) << c.degrees;
    }
    for (double full : {0.0, 360.0, -720.0}) {
        cv::Mat same = original.clone();
        RotateImage(same, full);
        EXPECT_EQ(cv::norm(same, original, cv::NORM_INF), 0.0) << full;
    }
}

TEST(RotateImage, AnOddAngleEnlargesTheCanvasWithPaperWhiteAndKeepsTheWholePicture) {
    cv::Mat page(200, 300, CV_8UC3, cv::Scalar(0, 0, 0));  // black, so the filled corners show
    RotateImage(page, 30);
    // 300 cos30 + 200 sin30 = 359.8, 300 sin30 + 200 cos30 = 323.2
    EXPECT_EQ(page.size(), cv::Size(360, 324));
    EXPECT_EQ(page.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255)) << "corner filled with paper";
    EXPECT_EQ(page.at<cv::Vec3b>(page.rows - 1, page.cols - 1), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(page.at<cv::Vec3b>(page.rows / 2, page.cols / 2), cv::Vec3b(0, 0, 0));
    // Nothing of the picture is cut: the black area keeps the picture's area.
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const double black = cv::countNonZero(grey < 128);
    EXPECT_NEAR(black, 300.0 * 200.0, 300.0 * 200.0 * 0.01);
}

TEST(RotateImage, ClockwiseForPositiveAngles) {
    // A mark at the top centre goes to the right side on a clockwise turn.
    cv::Mat page(201, 201, CV_8U, cv::Scalar(255));
    cv::circle(page, {100, 20}, 6, cv::Scalar(0), cv::FILLED);
    RotateImage(page, 45);
    cv::Point darkest;
    cv::minMaxLoc(page, nullptr, nullptr, &darkest);
    EXPECT_GT(darkest.x, page.cols / 2 + 40);
    EXPECT_LT(darkest.y, page.rows / 2 - 40);
}

TEST(CropImage, CutsTheRectangleAndRefusesOneOutsideThePicture) {
    const cv::Mat original = Numbered({200, 100});
    cv::Mat page = original.clone();
    ASSERT_TRUE(CropImage(page, {0.25, 0.5, 0.5, 0.25}));
    ASSERT_EQ(page.size(), cv::Size(100, 25));
    EXPECT_EQ(cv::norm(page, original(cv::Rect(50, 50, 100, 25)), cv::NORM_INF), 0.0);

    cv::Mat clipped = original.clone();
    ASSERT_TRUE(CropImage(clipped, {0.9, -0.5, 0.5, 1.0}));  // reaches past the right and top edges
    EXPECT_EQ(clipped.size(), cv::Size(20, 50));

    cv::Mat untouched = original.clone();
    EXPECT_FALSE(CropImage(untouched, {1.2, 0.1, 0.3, 0.3}));
    EXPECT_FALSE(CropImage(untouched, {0.1, 0.1, 0.0, 0.3}));
    EXPECT_EQ(untouched.size(), original.size());
}

TEST(RotateAndCrop, ReplayingATurnThenACropGivesTheSamePixelsAsTheTwoStepsApart) {
    // The replay resamples a turn followed by a crop straight into the cropped size; the
    // page must come out as the turn on the grown canvas, cut afterwards. The two sample
    // the picture at positions that may differ by the warp's 1/32-pixel grid, so a page
    // of print (sharp, anti-aliased strokes) is compared with a few grey levels' slack.
    cv::Mat original(160, 240, CV_8UC3, cv::Scalar(235, 240, 245));
    for (int line = 0; line < 7; ++line)
        cv::putText(original, "Quillmere 0123", {8, 20 + 20 * line}, cv::FONT_HERSHEY_SIMPLEX, 0.55,
                    cv::Scalar(30 * line, 20, 200 - 25 * line), 1, cv::LINE_AA);
    struct Case { double degrees; RelativeRect crop; };
    const Case cases[] = {
        {2.5, {0.05, 0.05, 0.9, 0.9}},   // a straightened page with its margins cut
        {-17, {0.0, 0.3, 0.6, 0.7}},     // a window touching the canvas's white corner
        {30, {0.5, 0.5, 0.8, 0.8}},      // reaching past the right and bottom edges
        {90, {0.1, 0.2, 0.5, 0.5}},      // quarter turn: exact moves either way
        {-180, {0.25, 0.0, 0.5, 1.0}},
    };
    for (const Case& c : cases) {
        cv::Mat stepwise = original.clone();
        RotateImage(stepwise, c.degrees);
        ASSERT_TRUE(CropImage(stepwise, c.crop)) << c.degrees;
        cv::Mat replayed = original.clone();
        EXPECT_EQ(ApplyEdits(replayed, {RotateEdit{c.degrees}, CropEdit{c.crop}}, {}), -1) << c.degrees;
        ASSERT_EQ(replayed.size(), stepwise.size()) << c.degrees;
        EXPECT_LE(cv::norm(replayed, stepwise, cv::NORM_INF), 16.0) << c.degrees;
        EXPECT_LE(cv::norm(replayed, stepwise, cv::NORM_L1) / double(replayed.total() * 3), 0.5) << c.degrees;
    }
    // A crop outside the turned picture fails at the crop, as it would step by step.
    cv::Mat page = original.clone();
    EXPECT_EQ(ApplyEdits(page, {RotateEdit{5}, CropEdit{{1.5, 0.1, 0.2, 0.2}}}, {}), 1);
}

TEST(RelativeRect, RoundTripsThroughPixelsOnAnotherScale) {
    const RelativeRect rect = ToRelative(cv::Rect(40, 30, 80, 60), {400, 300});
    EXPECT_EQ(ToPixels(rect, {400, 300}), cv::Rect(40, 30, 80, 60));
    EXPECT_EQ(ToPixels(rect, {4000, 3000}), cv::Rect(400, 300, 800, 600));
}

}  // namespace
}  // namespace qm::edit
