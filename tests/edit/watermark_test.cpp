// The watermark drawn over a page with the font stand-ins.
#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/edit/watermark.h"
#include "imaging/scene/gui_support.h"

namespace qm::edit {
namespace {

class Watermark : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene::ensureGuiApplication()); }

    // Pixels that took the watermark's red, and their bounding box.
    static cv::Rect RedBox(const cv::Mat& page, int* count = nullptr) {
        cv::Mat red;
        cv::inRange(page, cv::Scalar(0, 0, 120), cv::Scalar(140, 140, 255), red);
        if (count) *count = cv::countNonZero(red);
        return cv::boundingRect(red);
    }
};

TEST_F(Watermark, ChineseTextIsDrawnCentredInItsColour) {
    cv::Mat page(1000, 1400, CV_8UC3, cv::Scalar::all(255));
    WatermarkStyle style;
    style.type = WatermarkType::CustomText;
    style.text = QStringLiteral("书籍高拍仪");
    style.fontSize = 60;
    style.colour = 0x0000FF;
    ASSERT_EQ(DrawWatermark(page, style, EditScale{1.0, 150}), 0);
    int inked = 0;
    const cv::Rect box = RedBox(page, &inked);
    // Five glyphs of 125 pixels (60 pt at 150 dpi): real glyphs, not empty boxes.
    EXPECT_GT(box.width, 500);
    EXPECT_GT(box.height, 80);
    EXPECT_GT(inked, 5000);
    EXPECT_NEAR(box.x + box.width / 2.0, page.cols / 2.0, 20);
    EXPECT_NEAR(box.y + box.height / 2.0, page.rows / 2.0, 20);
}

TEST_F(Watermark, ItsPlaceIsAnOffsetFromThePageCentreInPercentOfThePage) {
    WatermarkStyle style;
    style.type = WatermarkType::CustomText;
    style.text = QStringLiteral("COPY");
    style.colour = 0x0000FF;
    struct Case { int x, y; };
    // Right and down, left and up, and out of range (taken as the page's edge).
    for (const Case c : {Case{25, 0}, Case{-30, -20}, Case{0, 40}, Case{80, -90}}) {
        // The full page and a half-size working copy put the mark at the same fractions.
        for (const double scale : {1.0, 0.5}) {
            cv::Mat page(int(1000 * scale), int(1600 * scale), CV_8UC3, cv::Scalar::all(255));
            style.x = c.x;
            style.y = c.y;
            ASSERT_EQ(DrawWatermark(page, style, EditScale{scale, 150}), 0) << c.x << "," << c.y;
            const cv::Rect box = RedBox(page);
            const double x = std::clamp(c.x, -50, 50) / 100.0 + 0.5, y = std::clamp(c.y, -50, 50) / 100.0 + 0.5;
            if (x < 1 && y > 0) {  // wholly on the page: centred on its place
                EXPECT_NEAR((box.x + box.width / 2.0) / page.cols, x, 0.02) << c.x << "," << c.y << " " << scale;
                EXPECT_NEAR((box.y + box.height / 2.0) / page.rows, y, 0.02) << c.x << "," << c.y << " " << scale;
            } else {  // at the top right corner: the quarter of the mark inside is kept
                EXPECT_GE(box.br().x, page.cols - 2) << scale;
                EXPECT_LE(box.y, 1) << scale;
                EXPECT_GT(box.area(), 0) << scale;
            }
        }
    }
}

TEST_F(Watermark, AngleAlphaAndScaleShapeTheMark) {
    WatermarkStyle style;
    style.type = WatermarkType::CustomText;
    style.text = QStringLiteral("COPY 副本");
    style.colour = 0x0000FF;
    cv::Mat level(800, 800, CV_8UC3, cv::Scalar::all(255)), upright = level.clone();
    ASSERT_EQ(DrawWatermark(level, style, EditScale{1.0, 100}), 0);
    style.angle = 90;
    ASSERT_EQ(DrawWatermark(upright, style, EditScale{1.0, 100}), 0);
    const cv::Rect a = RedBox(level), b = RedBox(upright);
    EXPECT_GT(a.width, a.height * 2);
    EXPECT_GT(b.height, b.width * 2) << "turned a quarter";

    // Half transparent: the ink's darkest red channel sits between paper and full ink.
    style.angle = 0;
    style.alpha = 50;
    cv::Mat faint(800, 800, CV_8UC3, cv::Scalar::all(255));
    ASSERT_EQ(DrawWatermark(faint, style, EditScale{1.0, 100}), 0);
    std::vector<cv::Mat> channels;
    cv::split(faint, channels);
    double lowestGreen = 0;
    cv::minMaxLoc(channels[1], &lowestGreen);
    EXPECT_NEAR(lowestGreen, 127, 10);

    // The working copy at a third of the page gets a third of the size.
    style.alpha = 0;
    cv::Mat third(800, 800, CV_8UC3, cv::Scalar::all(255));
    ASSERT_EQ(DrawWatermark(third, style, EditScale{1.0 / 3.0, 100}), 0);
    EXPECT_NEAR(RedBox(third).width, a.width / 3.0, a.width * 0.05);
}

TEST_F(Watermark, NothingToDrawLeavesThePage) {
    const cv::Mat blank(200, 300, CV_8UC3, cv::Scalar::all(255));
    struct Case { const char* name; WatermarkType type; QString text; int alpha; };
    const Case cases[] = {{"type none", WatermarkType::None, QStringLiteral("x"), 0},
                          {"empty text", WatermarkType::CustomText, QString(), 0},
                          {"invisible", WatermarkType::CustomText, QStringLiteral("x"), 100}};
    for (const Case& c : cases) {
        cv::Mat page = blank.clone();
        WatermarkStyle style;
        style.type = c.type;
        style.text = c.text;
        style.alpha = c.alpha;
        EXPECT_EQ(DrawWatermark(page, style, {}), 1) << c.name;
        EXPECT_EQ(cv::norm(page, blank, cv::NORM_INF), 0.0) << c.name;
    }
    cv::Mat empty;
    WatermarkStyle style;
    style.type = WatermarkType::CustomText;
    style.text = QStringLiteral("x");
    EXPECT_EQ(DrawWatermark(empty, style, {}), -1);
}

TEST_F(Watermark, TimeTypeDrawsTheTimeItWasGiven) {
    WatermarkStyle style;
    style.type = WatermarkType::Time;
    EXPECT_EQ(WatermarkText(style, QStringLiteral("2026-12-14 23:00:00")), QStringLiteral("2026-12-14 23:00:00"));
    style.text = QStringLiteral("2025-01-01 08:00:00");
    EXPECT_EQ(WatermarkText(style, QStringLiteral("later")), style.text) << "a recorded time stays";
    style.type = WatermarkType::None;
    EXPECT_TRUE(WatermarkText(style, QStringLiteral("now")).isEmpty());
}

}  // namespace
}  // namespace qm::edit
