// Rotation, resizing, copying between images, display images and text.
#include "imaging/qm/qm.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qmtest;

namespace {

// Makes small pictures whose pixels are known beforehand, puts them through the qm image calls,
// and checks the size, resolution and single pixels of what comes back. Most calls change the
// image in place, so the tests look at image->mat afterwards, and ImagePtr releases the object at
// the end of its scope. The red and blue blocks sit in opposite corners so that a turn, a mirror
// or a wrong channel order shows. Channels are in OpenCV's BGR order, so Scalar(0, 0, 255) is red.
cv::Mat markedImage()
{
    // 40 × 20, white, with a red top-left block and a blue bottom-right block.
    cv::Mat img(20, 40, CV_8UC3, cv::Scalar::all(255));
    img(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(0, 0, 255));
    img(cv::Rect(36, 16, 4, 4)).setTo(cv::Scalar(255, 0, 0));
    return img;
}

struct QuarterCase {
    float degrees;
    int width, height;
    cv::Point red;  // where the top-left red block's corner pixel lands
};

TEST(RotateImage, QuarterTurnsAreExactClockwiseMovesAndSwapTheResolution)
{
    // A clockwise quarter turn takes (x, y) to (height - 1 - y, x), so with height 20 the corner
    // (0, 0) lands on (19, 0). Angles count modulo 360: -270 and 450 must both act like 90.
    for (const QuarterCase c : {QuarterCase{90.f, 20, 40, {19, 0}}, QuarterCase{-270.f, 20, 40, {19, 0}},
                                QuarterCase{180.f, 40, 20, {39, 19}}, QuarterCase{270.f, 20, 40, {0, 39}},
                                QuarterCase{450.f, 20, 40, {19, 0}}, QuarterCase{360.f, 40, 20, {0, 0}}}) {
        SCOPED_TRACE(c.degrees);
        ImagePtr image(qmImageFromMat(markedImage(), 400, 300));
        ASSERT_EQ(qmRotateImage(image.get(), c.degrees), QM_OK);
        EXPECT_EQ(image->mat.cols, c.width);
        EXPECT_EQ(image->mat.rows, c.height);
        // Exact equality, so a quarter turn may not blend neighbouring pixels. The index is a
        // cv::Point, which is x first, unlike at(row, column).
        EXPECT_EQ(image->mat.at<cv::Vec3b>(c.red), cv::Vec3b(0, 0, 255));
        // A width of 40 means the picture lies as before and keeps 400 across. At width 20 the
        // axes have changed places, and 300 must now be the horizontal value.
        EXPECT_EQ(image->dpiX, c.width == 40 ? 400 : 300);
    }
}

TEST(RotateImage, AnyAngleEnlargesTheCanvasToHoldTheWholeImage)
{
    for (const float degrees : {30.f, -30.f, 45.f, 137.5f}) {
        SCOPED_TRACE(degrees);
        const cv::Mat grey(60, 100, CV_8UC1, cv::Scalar(0));  // a black image on the white canvas
        ImagePtr image(qmImageFromMat(grey));
        ASSERT_EQ(qmRotateImage(image.get(), degrees), QM_OK);
        const double r = degrees * CV_PI / 180.0;
        const double c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
        // The bounding box of a turned 100 × 60 rectangle. At 30° it is 100 · 0.866 + 60 · 0.5 =
        // 116.6 wide and 50 + 52 = 102 high; the tolerance of 1 leaves room for rounding to whole
        // pixels.
        EXPECT_NEAR(image->mat.cols, 100 * c + 60 * s, 1.0);
        EXPECT_NEAR(image->mat.rows, 100 * s + 60 * c, 1.0);
        // The whole black area survives (nothing cut off) and the corners are white.
        const double blackArea = cv::countNonZero(image->mat < 128);
        // 100 × 60 pixels were black. Smoothed edges shift the count a little, hence the 3 %,
        // which is 180 pixels.
        EXPECT_NEAR(blackArea, 6000, 6000 * 0.03);
        EXPECT_EQ(image->mat.at<uint8_t>(0, 0), 255);
        EXPECT_EQ(image->mat.at<uint8_t>(image->mat.rows / 2, image->mat.cols / 2), 0);
    }
}

TEST(RotateImage, ClockwiseForSmallAnglesToo)
{
    // A horizontal black bar turned 10° clockwise goes down to the right.
    cv::Mat img(101, 201, CV_8UC1, cv::Scalar(255));
    img.row(50).setTo(0);
    ImagePtr image(qmImageFromMat(img));
    ASSERT_EQ(qmRotateImage(image.get(), 10.f), QM_OK);
    const cv::Mat& m = image->mat;
    // m.col(x) is one pixel wide, so the y of its minimum is the row where the bar crosses that
    // column.
    auto darkestRow = [&](int x) {
        cv::Point minLoc;
        cv::minMaxLoc(m.col(x), nullptr, nullptr, &minLoc);
        return minLoc.y;
    };
    // Rows count downwards, so a larger row on the right means the bar falls to the right.
    EXPECT_GT(darkestRow(m.cols * 3 / 4), darkestRow(m.cols / 4));
    EXPECT_EQ(qmRotateImage(image.get(), std::nanf("")), QM_ERR_ARGUMENT);
    EXPECT_EQ(qmRotateImage(nullptr, 5.f), QM_ERR_ARGUMENT);
}

TEST(ResizeImage, ScalesToTheSizeAndRefusesBadSizes)
{
    ImagePtr image(qmImageFromMat(markedImage()));
    const qmSize larger{80, 40}, smaller{10, 5};
    ASSERT_EQ(qmResizeImage(image.get(), &larger), QM_OK);
    EXPECT_EQ(image->mat.size(), cv::Size(80, 40));
    EXPECT_EQ(image->mat.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 255));
    // Row 38, column 78: the blue block has doubled to columns 72 to 79 and rows 32 to 39.
    EXPECT_EQ(image->mat.at<cv::Vec3b>(38, 78), cv::Vec3b(255, 0, 0));
    ASSERT_EQ(qmResizeImage(image.get(), &smaller), QM_OK);
    EXPECT_EQ(image->mat.size(), cv::Size(10, 5));
    // Zero, negative and one past the largest side. The size check after the loop shows that a
    // refused call leaves the image as it was.
    for (const qmSize bad : {qmSize{0, 5}, qmSize{-1, 5}, qmSize{QM_MAX_IMAGE_SIDE + 1, 5}})
        EXPECT_EQ(qmResizeImage(image.get(), &bad), QM_ERR_ARGUMENT);
    EXPECT_EQ(image->mat.size(), cv::Size(10, 5));
}

TEST(BlendImage, CopiesScalesAndClipsRectangles)
{
    const qmSize size{100, 50};
    ImagePtr target(qmCreateImage(&size, 3));
    ImagePtr source(qmImageFromMat(markedImage()));

    // A qmRect holds left, top, right and bottom, with right and bottom outside the area: {10, 10,
    // 50, 30} is the 40 × 20 block at (10, 10), the same size as the source, so nothing is scaled.
    const qmRect same{10, 10, 50, 30}, whole{0, 0, 40, 20};
    ASSERT_EQ(qmBlendImage(target.get(), &same, source.get(), &whole), QM_OK);
    EXPECT_EQ(cv::norm(target->mat(cv::Rect(10, 10, 40, 20)), source->mat, cv::NORM_INF), 0.0);
    EXPECT_EQ(target->mat.at<cv::Vec3b>(9, 9), cv::Vec3b(255, 255, 255));

    const qmRect doubled{0, 0, 80, 40};
    ASSERT_EQ(qmBlendImage(target.get(), &doubled, source.get(), &whole), QM_OK);
    EXPECT_EQ(target->mat.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 255));
    // Only a scaled copy is red here: the block is 4 pixels wide in the source and covers 0 to 7
    // after doubling.
    EXPECT_EQ(target->mat.at<cv::Vec3b>(6, 6), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(target->mat.at<cv::Vec3b>(39, 79), cv::Vec3b(255, 0, 0));

    // Half of the target rectangle lies outside: the visible half is copied unscaled.
    ImagePtr clipped(qmCreateImage(&size, 1));
    // The rectangle is 40 × 20 but the target ends at column 100, so columns 80 to 99 remain.
    // Target (99, 49) then matches source (19, 19).
    const qmRect overhang{80, 30, 120, 50};
    ASSERT_EQ(qmBlendImage(clipped.get(), &overhang, source.get(), &whole), QM_OK);
    EXPECT_LT(clipped->mat.at<uint8_t>(30, 80), 128);  // red block in grey
    EXPECT_EQ(clipped->mat.at<uint8_t>(49, 99), 255);  // source (19, 19) is white

    const qmRect outside{200, 200, 210, 210};
    EXPECT_EQ(qmBlendImage(target.get(), &outside, source.get(), &whole), QM_ERR_ARGUMENT);
}

TEST(CreateDIB, GivesAnRgbDisplayCopyWithTheResolution)
{
    ImagePtr image(qmImageFromMat(markedImage(), 400, 200));
    const QImage dib = qmCreateDIB(image.get());
    ASSERT_FALSE(dib.isNull());
    EXPECT_EQ(dib.size(), QSize(40, 20));
    // QColor takes red first while the matrix stores blue first, so a copy without the channel
    // swap would fail here.
    EXPECT_EQ(dib.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(dib.pixelColor(39, 19), QColor(0, 0, 255));
    // Qt keeps dots per metre as a whole number, so converting back with 0.0254 m per inch gives
    // 400 only approximately.
    EXPECT_NEAR(dib.dotsPerMeterX() * 0.0254, 400, 0.5);
    EXPECT_NEAR(dib.dotsPerMeterY() * 0.0254, 200, 0.5);
    EXPECT_TRUE(qmCreateDIB(nullptr).isNull());
}

// Returns a clone because the image is released on return. EXPECT is used since ASSERT needs a
// function that returns void.
cv::Mat drawn(const char* text, int pixelSize = 40)
{
    const qmSize size{300, 80};
    ImagePtr image(qmCreateImage(&size, 3));
    const qmFont font{nullptr, pixelSize};
    const qmPoint at{10, 10};
    EXPECT_EQ(qmDrawText(image.get(), &font, &at, text, 0x000000FF), QM_OK);  // red
    return image->mat.clone();
}

TEST(DrawText, DrawsLatinAndChineseGlyphsInColourNearThePoint)
{
    const cv::Mat latin = drawn("Page 12");
    const cv::Mat zhong = drawn("中文");
    const cv::Mat guo = drawn("国家");
    for (const cv::Mat* m : {&latin, &zhong, &guo}) {
        cv::Mat inked;
        // Accepts strong red only. White paper fails on its blue and green values, and so do the
        // paler edge pixels of smoothed glyphs.
        cv::inRange(*m, cv::Scalar(0, 0, 200), cv::Scalar(60, 60, 255), inked);
        EXPECT_GT(cv::countNonZero(inked), 100);
        // Nothing above or left of the point.
        EXPECT_EQ(cv::countNonZero(inked(cv::Rect(0, 0, 300, 9))), 0);
        EXPECT_EQ(cv::countNonZero(inked(cv::Rect(0, 0, 9, 80))), 0);
    }
    // Real glyphs: different Chinese characters look different (a missing-glyph box
    // would draw the same shape for both).
    EXPECT_GT(cv::norm(zhong, guo, cv::NORM_L1), 1000.0);
    const qmPoint at{0, 0};
    EXPECT_EQ(qmDrawText(nullptr, nullptr, &at, "x", 0), QM_ERR_ARGUMENT);
}

}  // namespace
