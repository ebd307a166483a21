/*
 * Builds repeatable test pictures and measures how well a repaired area blends in. Paper is
 * computed from a light gradient plus seeded noise, so tests need no image files and see the same
 * pixels on each run. The seam measure compares the mean grey of a rectangle with that of the band
 * around it, using masks.
 */
#include "paper_fixture.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace qm::edit::testing {

cv::Mat PlainPaper(cv::Size size, unsigned seed) {
    cv::Mat across(1, size.width, CV_32F), down(size.height, 1, CV_32F);
    for (int x = 0; x < size.width; ++x) across.at<float>(x) = float(1.0 - 0.08 * double(x) / size.width);
    for (int y = 0; y < size.height; ++y) down.at<float>(y) = float(-0.04 * double(y) / size.height);
    // The light is 1.0 at the top left and falls by up to 0.08 to the right and 0.04 downwards, so
    // the bottom right corner is near 0.88.
    const cv::Mat light = cv::repeat(across, size.height, 1) + cv::repeat(down, 1, size.width);
    cv::Mat paper;
    cv::merge(std::vector<cv::Mat>{light * 212, light * 226, light * 236}, paper);
    paper.convertTo(paper, CV_8UC3);
    // The grain is signed because about half of the noise is negative; the addition below
    // saturates the sum to 0 to 255.
    cv::Mat grain(size, CV_16SC3);
    cv::RNG rng(seed);
    rng.fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2));
    cv::add(paper, grain, paper, cv::noArray(), CV_8UC3);
    return paper;
}

void DrawBlot(cv::Mat& page, cv::Point centre, int radius) {
    std::vector<cv::Point> outline;
    for (int i = 0; i < 24; ++i) {
        const double angle = i * CV_PI / 12.0;
        // The sine gives three lobes and the cosine a finer ripple; the outline stays within 1.05
        // times `radius` of the centre.
        const double r = radius * (0.8 + 0.2 * std::sin(3 * angle) + 0.05 * std::cos(7 * angle));
        outline.emplace_back(centre.x + int(r * std::cos(angle)), centre.y + int(r * std::sin(angle)));
    }
    cv::fillPoly(page, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(40, 30, 25), cv::LINE_AA);
}

double MeanGrey(const cv::Mat& page, const cv::Mat& mask) {
    cv::Mat grey;
    if (page.channels() == 3) cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    else grey = page;
    // With a mask that has no set pixel, cv::mean returns 0.
    return cv::mean(grey, mask)[0];
}

double SeamDelta(const cv::Mat& page, const cv::Rect& rect, int band) {
    cv::Mat inside = cv::Mat::zeros(page.size(), CV_8U);
    inside(rect).setTo(255);
    cv::Mat ring = cv::Mat::zeros(page.size(), CV_8U);
    // The band is cut off at the page's edge, so `rect` may lie close to it. `rect` itself must be
    // inside the page, or taking inside(rect) throws.
    const cv::Rect outer = cv::Rect(rect.x - band, rect.y - band, rect.width + 2 * band, rect.height + 2 * band) &
                           cv::Rect(0, 0, page.cols, page.rows);
    ring(outer).setTo(255);
    // The outer box still contains the rectangle, so its pixels are taken out to leave the band
    // alone.
    ring.setTo(0, inside);
    return std::abs(MeanGrey(page, inside) - MeanGrey(page, ring));
}

}  // namespace qm::edit::testing
