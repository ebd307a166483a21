#include "imaging/scene/paper_ageing.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/scene/camera_effects.h"

namespace qm::scene {

cv::Scalar agedPaperTint(double age) {
    const double a = std::clamp(age, 0.0, 1.0);
    return {1.0 - 0.26 * a, 1.0 - 0.10 * a, 1.0 - 0.02 * a};
}

namespace {

// Stains and foxing are large and soft: drawn on a small copy, scaled up once.
// Returns the darkening (0 none) per pixel, CV_32FC1 of `size`, and the foxing share
// (0..1) in `foxing`.
void stainsOf(cv::Size size, double age, cv::RNG& rng, cv::Mat& stain, cv::Mat& foxing) {
    const cv::Size small(std::max(size.width / 8, 4), std::max(size.height / 8, 4));
    cv::Mat blotch(small, CV_32F);
    rng.fill(blotch, cv::RNG::NORMAL, 0.0, 1.0);
    cv::GaussianBlur(blotch, blotch, cv::Size(0, 0), small.width / 14.0 + 1);
    cv::normalize(blotch, blotch, 0.0, 1.0, cv::NORM_MINMAX);
    cv::Mat spots = cv::Mat::zeros(small, CV_32F);
    const int count = static_cast<int>(std::lround(age * 30));
    for (int i = 0; i < count; ++i) {
        const cv::Point at(rng.uniform(0, small.width), rng.uniform(0, small.height));
        cv::circle(spots, at, rng.uniform(1, 2 + small.width / 90), cv::Scalar(rng.uniform(0.4, 1.0)), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(spots, spots, cv::Size(0, 0), 1.2);
    cv::resize(blotch * (0.07 * age), stain, size, 0, 0, cv::INTER_LINEAR);
    cv::resize(spots * age, foxing, size, 0, 0, cv::INTER_LINEAR);
}

}  // namespace

void agePaper(cv::Mat& bgr, cv::Scalar paper, double age, double printContrast, std::uint64_t seed) {
    CV_Assert(bgr.type() == CV_8UC3);
    age = std::clamp(age, 0.0, 1.0);
    const double contrast = std::clamp(printContrast, 0.2, 1.0);
    if (age <= 0 && contrast >= 1) return;
    cv::RNG rng(seed * 0x9E3779B97F4A7C15ull + 5);
    cv::Mat stain, foxing;
    stainsOf(bgr.size(), age, rng, stain, foxing);
    // Fibre: fine streaky grain, one tile laid over the page (its repeat is far below
    // anything the eye or the engine looks for).
    cv::Mat fibre(256, 256, CV_32F);
    rng.fill(fibre, cv::RNG::NORMAL, 0.0, 1.0);
    cv::GaussianBlur(fibre, fibre, cv::Size(0, 0), 2.2, 0.8);
    cv::Scalar mean, deviation;
    cv::meanStdDev(fibre, mean, deviation);
    fibre = (fibre - mean[0]) * (0.025 * age / std::max(deviation[0], 1e-6));

    const cv::Scalar tint = agedPaperTint(age);
    const cv::Vec3f foxColour(0.45f, 0.30f, 0.16f);  // a brown spot darkens blue most
    cv::parallel_for_(cv::Range(0, bgr.rows), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            auto* px = bgr.ptr<cv::Vec3b>(y);
            const float* s = stain.ptr<float>(y);
            const float* f = foxing.ptr<float>(y);
            const float* grain = fibre.ptr<float>(y % fibre.rows);
            for (int x = 0; x < bgr.cols; ++x) {
                const float tone = 1.0f - s[x] + grain[x % fibre.cols];
                for (int c = 0; c < 3; ++c) {
                    const double faded = paper[c] + (px[x][c] - paper[c]) * contrast;
                    px[x][c] = cv::saturate_cast<uchar>(faded * tint[c] * tone * (1.0f - foxColour[c] * f[x]));
                }
            }
        }
    });
}

}  // namespace qm::scene
