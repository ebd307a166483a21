#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/text_lines.h"

using namespace qm::engine;

namespace {

// A page of lines of word blocks, 1200 × 1600.
cv::Mat TextPage() {
    cv::Mat page(1600, 1200, CV_8UC3, cv::Scalar(235, 240, 240));
    cv::RNG rng(3);
    for (int y = 120; y < 1480; y += 36) {
        for (int x = 100; x < 1100;) {
            const int w = rng.uniform(30, 120);
            cv::rectangle(page, cv::Rect(x, y, std::min(w, 1100 - x), 16), cv::Scalar(40, 40, 40), cv::FILLED);
            x += w + rng.uniform(12, 24);
        }
    }
    return page;
}

PageWarp Identity(cv::Size size) {
    PageWarp w{size, cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            w.mapX.at<float>(y, x) = float(x);
            w.mapY.at<float>(y, x) = float(y);
        }
    return w;
}

// How much the page differs from the flat page once both are lined up by the best
// whole-page vertical offset (straightening may move all lines by the same amount).
double Difference(const cv::Mat& page, const cv::Mat& flat) {
    cv::Mat a, b;
    cv::cvtColor(page, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(flat, b, cv::COLOR_BGR2GRAY);
    double best = 1e9;
    for (int d = -15; d <= 15; ++d) {
        const cv::Rect inA(0, 20 + d, a.cols, a.rows - 40), inB(0, 20, b.cols, b.rows - 40);
        cv::Mat diff;
        cv::absdiff(a(inA), b(inB), diff);
        best = std::min(best, cv::mean(diff)[0]);
    }
    return best;
}

}  // namespace

TEST(TextLines, BentLinesComeOutStraight) {
    const cv::Mat flat = TextPage();
    // The same page with its lines bent by up to 9 rows across the width.
    PageWarp bend = Identity(flat.size());
    for (int y = 0; y < flat.rows; ++y)
        for (int x = 0; x < flat.cols; ++x) bend.mapY.at<float>(y, x) += float(9 * std::sin(CV_PI * x / flat.cols));
    cv::Mat bent;
    cv::remap(flat, bent, bend.mapX, bend.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);

    PageWarp warp = Identity(flat.size());
    ASSERT_TRUE(RefineWithTextLines(bent, warp));
    cv::Mat refined;
    cv::remap(bent, refined, warp.mapX, warp.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const double before = Difference(bent, flat), after = Difference(refined, flat);
    EXPECT_LT(after, 0.4 * before) << "difference from the flat page before " << before << ", after " << after;
}

TEST(TextLines, StraightOrEmptyPagesAreLeftAlone) {
    const cv::Mat flat = TextPage();
    PageWarp warp = Identity(flat.size());
    const cv::Mat before = warp.mapY.clone();
    EXPECT_FALSE(RefineWithTextLines(flat, warp));
    EXPECT_EQ(cv::norm(warp.mapY, before, cv::NORM_INF), 0);
    EXPECT_FALSE(RefineWithTextLines(cv::Mat(1600, 1200, CV_8UC3, cv::Scalar(235, 240, 240)), warp));
}
