#include "imaging/edit/region_fill.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "imaging/edit/region_fill_window.h"

namespace qm::edit {
namespace {

// The filled region is worked out on a copy where its longer side is at most this long:
// inpainting time grows with the region's area, and paper has no detail to lose.
constexpr int kMaxFillSide = 96;
constexpr double kInpaintRadius = 3.0;

// The fine grain (standard deviation of the detail finer than a few pixels) of the
// picture where `ring` is set, per channel.
cv::Scalar GrainOf(const cv::Mat& window, const cv::Mat& ring) {
    if (cv::countNonZero(ring) < 16) return cv::Scalar::all(0);
    cv::Mat smooth, detail;
    cv::GaussianBlur(window, smooth, cv::Size(0, 0), 2.0);
    cv::subtract(window, smooth, detail, cv::noArray(), CV_16S);
    cv::Scalar mean, deviation;
    cv::meanStdDev(detail, mean, deviation, ring);
    return deviation;
}

}  // namespace

int FillWindow(cv::Mat& image, const cv::Rect& region, const cv::Mat& regionMask) {
    const cv::Rect bounds(0, 0, image.cols, image.rows);
    // The surroundings the fill is made from: half the region's size on each side.
    const int margin = std::max(8, std::max(region.width, region.height) / 2);
    const cv::Rect window = cv::Rect(region.x - margin, region.y - margin, region.width + 2 * margin,
                                     region.height + 2 * margin) & bounds;
    cv::Mat mask = cv::Mat::zeros(window.size(), CV_8U);
    regionMask.copyTo(mask(region - window.tl()), regionMask);
    if (std::size_t(cv::countNonZero(mask)) == mask.total()) return -1;

    const double factor = std::min(1.0, double(kMaxFillSide) / std::max(region.width, region.height));
    cv::Mat source = image(window);
    cv::Mat small = source, smallMask = mask;
    if (factor < 1.0) {
        cv::resize(source, small, cv::Size(), factor, factor, cv::INTER_AREA);
        cv::resize(mask, smallMask, small.size(), 0, 0, cv::INTER_AREA);
        // Any covered part of a small pixel is filled: the mark's soft edge must not come back.
        cv::threshold(smallMask, smallMask, 0, 255, cv::THRESH_BINARY);
    }
    cv::Mat filled;
    cv::inpaint(small, smallMask, filled, kInpaintRadius, cv::INPAINT_TELEA);
    if (factor < 1.0) cv::resize(filled, filled, window.size(), 0, 0, cv::INTER_LINEAR);

    // The grain of the paper around the region (a ring a few pixels wide).
    cv::Mat ring;
    cv::dilate(mask, ring, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    cv::bitwise_xor(ring, mask, ring);

    // Only the region and its soft edge change: the rest of the window is left alone.
    const double feather = std::max(1.0, 0.5 / factor);
    const int reach = int(std::ceil(3 * feather)) + 1;
    const cv::Rect inWindow = region - window.tl();
    const cv::Rect blend = cv::Rect(inWindow.x - reach, inWindow.y - reach, inWindow.width + 2 * reach,
                                    inWindow.height + 2 * reach) & cv::Rect(0, 0, window.width, window.height);
    cv::Mat target = source(blend);
    const cv::Scalar grain = GrainOf(target, ring(blend));
    // The grain laid over the (smooth) fill, the same on every run.
    cv::Mat noise(blend.size(), CV_MAKETYPE(CV_16S, filled.channels()));
    cv::RNG rng(0x5eed);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), grain);
    cv::Mat grained;
    cv::add(filled(blend), noise, grained, cv::noArray(), filled.type());

    // Inside the region the fill replaces the picture; outside it fades out.
    cv::Mat alpha;
    mask(blend).convertTo(alpha, CV_32F, 1.0 / 255.0);
    cv::Mat soft;
    cv::GaussianBlur(alpha, soft, cv::Size(0, 0), feather);
    cv::max(alpha, soft, alpha);
    cv::Mat alphaN;
    if (source.channels() == 3) cv::cvtColor(alpha, alphaN, cv::COLOR_GRAY2BGR);
    else alphaN = alpha;
    cv::Mat targetF, grainedF;
    target.convertTo(targetF, CV_32F);
    grained.convertTo(grainedF, CV_32F);
    cv::Mat blended = targetF + alphaN.mul(grainedF - targetF);
    blended.convertTo(target, target.type());
    return 0;
}

int FillRegion(cv::Mat& image, const cv::Mat& mask) {
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3)) return -1;
    if (mask.size() != image.size() || mask.type() != CV_8U) return -1;
    const cv::Rect region = cv::boundingRect(mask);
    if (region.empty()) return -1;
    return FillWindow(image, region, mask(region) != 0);
}

int FillRegion(cv::Mat& image, const RelativeRect& rect) {
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3)) return -1;
    const cv::Rect region = ToPixels(rect, image.size());
    if (region.empty() || region.size() == image.size()) return -1;
    return FillWindow(image, region, cv::Mat(region.size(), CV_8U, cv::Scalar(255)));
}

}  // namespace qm::edit
