#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/line_field.h"

using namespace qm::engine;

namespace {

// A field bending the page's rows by up to `amplitude` pixels, strongest at the sides.
LineField Bend(cv::Size size, double amplitude) {
    LineField field;
    field.size = size;
    field.degreeY = 1;
    field.coefficients = cv::Mat::zeros(8, 1, CV_64F);
    field.coefficients.at<double>(2) = amplitude;        // u^2: rows sag towards the sides
    field.coefficients.at<double>(5) = 0.3 * amplitude;  // u^3 v: and turn down the page
    field.covered = cv::Rect2d(0, 0, size.width, size.height);
    return field;
}

// The field applied as a general bilinear remap of both maps over the moved rows.
PageWarp RemappedOverMovedRows(const LineField& field, const PageWarp& warp) {
    const cv::Mat shift = RowShifts(field, warp.size);
    cv::Mat gridX(warp.size, CV_32F), gridY(warp.size, CV_32F);
    for (int r = 0; r < warp.size.height; ++r)
        for (int c = 0; c < warp.size.width; ++c) {
            gridX.at<float>(r, c) = float(c);
            gridY.at<float>(r, c) = float(r) + shift.at<float>(r, c);
        }
    PageWarp moved{warp.size, {}, {}};
    cv::remap(warp.mapX, moved.mapX, gridX, gridY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::remap(warp.mapY, moved.mapY, gridX, gridY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return moved;
}

}  // namespace

// The field moves rows only; its maps come out exactly as a general remap over the
// moved rows makes them: for part-pixel moves, rows moved beyond the map's top or
// bottom edge, a map that is not a plain grid, and a field measured on a smaller copy.
TEST(LineField, MovesEachMapDownItsColumnsAsARemapWould) {
    struct Case {
        cv::Size warp, field;
        double amplitude;
    };
    for (const Case& c : {Case{{301, 407}, {301, 407}, 9.3}, Case{{640, 480}, {320, 240}, -25.0},
                          Case{{97, 1203}, {97, 1203}, 140.0}}) {
        PageWarp warp{c.warp, cv::Mat(c.warp, CV_32F), cv::Mat(c.warp, CV_32F)};
        for (int r = 0; r < c.warp.height; ++r)
            for (int x = 0; x < c.warp.width; ++x) {
                warp.mapX.at<float>(r, x) = 1.3f * x + 0.002f * r * r;
                warp.mapY.at<float>(r, x) = 0.9f * r + 6 * std::sin(0.02f * x) + 0.0005f * r * r;
            }
        const LineField field = Bend(c.field, c.amplitude);
        const PageWarp expected = RemappedOverMovedRows(field, warp);
        PageWarp moved{warp.size, warp.mapX.clone(), warp.mapY.clone()};
        ApplyLineField(field, moved);
        ASSERT_EQ(moved.mapX.size(), c.warp);
        EXPECT_GT(cv::norm(moved.mapY, warp.mapY, cv::NORM_INF), 1.0) << "the field moves rows";
        EXPECT_EQ(cv::norm(moved.mapX, expected.mapX, cv::NORM_INF), 0) << c.warp;
        EXPECT_EQ(cv::norm(moved.mapY, expected.mapY, cv::NORM_INF), 0) << c.warp;
    }
}
