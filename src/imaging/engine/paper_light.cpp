#include "imaging/engine/paper_light.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "imaging/engine/byte_rank.h"

namespace qm::engine {

namespace {

// Working size of the estimate: the light varies slowly, so a small copy is enough.
constexpr int kWorkShortSide = 360;

// `image` (8-bit) with the pixels under `holes` filled from the paper around them by
// fast marching, on a copy of half the size: the light varies slowly, and where the desk
// covers half the photo filling at full size took longer than the rest of the estimate.
cv::Mat FillFromAround(const cv::Mat& image, const cv::Mat& holes) {
    cv::Mat half, halfHoles;
    cv::resize(image, half, {}, 0.5, 0.5, cv::INTER_AREA);
    // A pixel of the half copy touched by a hole is a hole: its value is mixed.
    cv::resize(holes, halfHoles, half.size(), 0, 0, cv::INTER_AREA);
    halfHoles = halfHoles > 0;
    cv::inpaint(half, halfHoles, half, 3, cv::INPAINT_TELEA);
    cv::Mat filled;
    cv::resize(half, filled, image.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat out = image.clone();
    filled.copyTo(out, holes);
    return out;
}

cv::Mat EstimateOneChannel(const cv::Mat& small) {
    const int shortSide = std::min(small.cols, small.rows);
    const int k = std::max(3, shortSide / 30) | 1;
    cv::Mat bg;
    // A closing bridges ink thinner than k with the paper around it and, unlike a plain
    // maximum, follows the steep light slope of a gutter shadow.
    cv::morphologyEx(small, bg, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
    cv::medianBlur(bg, bg, 5);

    // Areas darker than paper over more than k (pictures, the desk) are no evidence of
    // the light: fill them from the paper around them.
    const double paperLevel = NthSmallestByte(bg, bg.total() * 9 / 10);
    cv::Mat notPaper = bg < paperLevel * 0.55;
    const double share = cv::countNonZero(notPaper) / static_cast<double>(bg.total());
    if (share > 0.0 && share < 0.7) {
        cv::dilate(notPaper, notPaper, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
        bg = FillFromAround(bg, notPaper);
    }
    cv::GaussianBlur(bg, bg, {0, 0}, k / 4.0);
    cv::max(bg, 1, bg);
    return bg;
}

}  // namespace

cv::Mat ToBgr(const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U) return {};
    cv::Mat bgr;
    switch (image.channels()) {
    case 1: cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR); break;
    case 3: bgr = image; break;
    case 4: cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR); break;
    default: return {};
    }
    return bgr;
}

cv::Mat EstimatePaperLight(const cv::Mat& image) {
    CV_Assert(!image.empty() && image.depth() == CV_8U);
    const double scale = std::min(1.0, kWorkShortSide / static_cast<double>(std::min(image.cols, image.rows)));
    cv::Mat small;
    cv::resize(image, small, {}, scale, scale, cv::INTER_AREA);
    std::vector<cv::Mat> planes;
    cv::split(small, planes);
    for (auto& plane : planes) plane = EstimateOneChannel(plane);
    cv::Mat merged;
    cv::merge(planes, merged);
    cv::Mat full;
    cv::resize(merged, full, image.size(), 0, 0, cv::INTER_LINEAR);
    return full;
}

cv::Mat NormaliseToPaper(const cv::Mat& image, const cv::Mat& paper) {
    cv::Mat out;
    cv::divide(image, paper, out, 255.0);
    return out;
}

}  // namespace qm::engine
