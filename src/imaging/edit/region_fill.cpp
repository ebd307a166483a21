#include "imaging/edit/region_fill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "imaging/edit/region_fill_window.h"

namespace qm::edit {
namespace {

// The filled region is worked out on a copy where its longer side is at most this long:
// inpainting time grows with the region's area, and paper has no detail to lose.
constexpr int kMaxFillSide = 96;
constexpr double kInpaintRadius = 3.0;
// A region whose longer side is at least this part of the picture's longer side is
// large: inpainting drags the colours of its edge across it in streaks, so it is filled
// with the paper's smooth background instead. A part of the picture, not pixels, so the
// screen-size preview and the full page take the same way.
constexpr double kLargeRegionPart = 1.0 / 16;
// Print is this much darker than the paper estimated around it (grey levels).
constexpr double kPrintContrast = 12.0;
// Smoothing steps at each level of the smooth fill.
constexpr int kRelaxSteps = 8;

// `values` (32-bit float, any channels) with the pixels of weight 0 filled smoothly from
// the others (weights 0...1): each coarser level averages the known pixels of the finer
// one, and a finer level's gaps take the coarser level's value ("push-pull").
cv::Mat FillSmoothly(const cv::Mat& values, const cv::Mat& weight) {
    const auto spread = [&](const cv::Mat& single) {
        if (values.channels() == 1) return single;
        cv::Mat many;
        cv::merge(std::vector<cv::Mat>(std::size_t(values.channels()), single), many);
        return many;
    };
    double least = 0, most = 0;
    cv::minMaxLoc(weight, &least, &most);
    // Nothing to fill, or nothing to fill from.
    if (least >= 1.0 || most <= 0.0 || (values.rows <= 1 && values.cols <= 1)) return values;
    const cv::Size half((values.cols + 1) / 2, (values.rows + 1) / 2);
    cv::Mat premultiplied, coarseValues, coarseWeight;
    cv::multiply(values, spread(weight), premultiplied);
    cv::resize(premultiplied, coarseValues, half, 0, 0, cv::INTER_AREA);
    cv::resize(weight, coarseWeight, half, 0, 0, cv::INTER_AREA);
    cv::divide(coarseValues, spread(cv::max(coarseWeight, 1e-6)), coarseValues);
    // A coarse pixel is known as far as its finer pixels were (all four: fully).
    const cv::Mat coarse = FillSmoothly(coarseValues, cv::min(coarseWeight * 4.0, 1.0));
    cv::Mat up;
    cv::resize(coarse, up, values.size(), 0, 0, cv::INTER_LINEAR);
    const cv::Mat w = spread(weight), unknown = cv::Scalar::all(1.0) - w;
    const cv::Mat fixed = values.mul(w);
    cv::Mat result = fixed + up.mul(unknown);
    // A few relaxation steps at every level: the gaps settle to the smooth surface that
    // meets their edge (no step at the seam), the coarser levels having done the far reach.
    cv::Mat neighbours;
    for (int step = 0; step < kRelaxSteps; ++step) {
        cv::blur(result, neighbours, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        result = fixed + neighbours.mul(unknown);
    }
    return result;
}

// The paper behind a large region: the smooth background of its surroundings carried
// across it, with the print around it left out, so shading goes on and nothing of the
// edge is dragged in. The grain is laid on afterwards.
cv::Mat PaperBehind(const cv::Mat& picture, const cv::Mat& mask) {
    cv::Mat values, paperKnown;
    picture.convertTo(values, CV_32F);
    cv::bitwise_not(mask, paperKnown);
    cv::Mat known;
    paperKnown.convertTo(known, CV_32F, 1.0 / 255.0);
    cv::Mat grey = values;
    if (picture.channels() == 3) cv::cvtColor(values, grey, cv::COLOR_BGR2GRAY);
    cv::Mat estimate = FillSmoothly(values, known);
    // Print is darker than the paper estimated around it: it and its soft edge are left
    // out and the paper estimated again, twice, as each estimate is less darkened by print.
    const cv::Mat edge = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (int round = 0; round < 2; ++round) {
        cv::Mat greyEstimate = estimate;
        if (picture.channels() == 3) cv::cvtColor(estimate, greyEstimate, cv::COLOR_BGR2GRAY);
        cv::Mat print = greyEstimate - grey > kPrintContrast;
        cv::dilate(print, print, edge);
        paperKnown.convertTo(known, CV_32F, 1.0 / 255.0);
        known.setTo(0, print);
        estimate = FillSmoothly(values, known);
    }
    cv::Mat paper;
    estimate.convertTo(paper, picture.type());
    return paper;
}

// The paper of `window` with the print on it taken away: a closing (the brightest
// around each pixel, then back) wider than a stroke of print, for a region of
// `regionSide` pixels (strokes scale with the page as the region does). The closing
// lifts the paper's grain a little; that lift, measured where the window is plain paper,
// is taken off again so the fill meets the paper around it.
cv::Mat WithoutPrint(const cv::Mat& window, const cv::Mat& mask, int regionSide) {
    const int side = std::clamp(regionSide / 40, 1, 12) * 2 + 1;
    cv::Mat paper;
    cv::morphologyEx(window, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    cv::Mat lift;
    cv::subtract(paper, window, lift);  // >= 0: a closing never darkens
    std::vector<std::uint8_t> lifts;
    lifts.reserve(lift.total());
    cv::Mat liftGrey = lift;
    if (lift.channels() == 3) cv::cvtColor(lift, liftGrey, cv::COLOR_BGR2GRAY);
    for (int y = 0; y < liftGrey.rows; ++y)
        for (int x = 0; x < liftGrey.cols; ++x)
            if (!mask.at<std::uint8_t>(y, x)) lifts.push_back(liftGrey.at<std::uint8_t>(y, x));
    if (lifts.empty()) return paper;
    auto middle = lifts.begin() + std::ptrdiff_t(lifts.size() / 2);
    std::nth_element(lifts.begin(), middle, lifts.end());
    cv::subtract(paper, cv::Scalar::all(*middle), paper);
    return paper;
}

// The fine grain of the picture where `ring` is set, per channel: the spread of the
// detail finer than a few pixels, from its median size, so the edges of print in the
// ring do not pass for grain.
cv::Scalar GrainOf(const cv::Mat& window, const cv::Mat& ring) {
    if (cv::countNonZero(ring) < 16) return cv::Scalar::all(0);
    cv::Mat smooth, detail;
    cv::GaussianBlur(window, smooth, cv::Size(0, 0), 2.0);
    cv::subtract(window, smooth, detail, cv::noArray(), CV_16S);
    std::vector<cv::Mat> channels;
    cv::split(cv::abs(detail), channels);
    cv::Scalar grain;
    for (std::size_t c = 0; c < channels.size() && c < 4; ++c) {
        std::vector<short> inRing;
        for (int y = 0; y < ring.rows; ++y)
            for (int x = 0; x < ring.cols; ++x)
                if (ring.at<std::uint8_t>(y, x)) inRing.push_back(channels[c].at<short>(y, x));
        auto middle = inRing.begin() + std::ptrdiff_t(inRing.size() / 2);
        std::nth_element(inRing.begin(), middle, inRing.end());
        grain[int(c)] = 1.4826 * *middle;  // a normal spread from the median absolute size
    }
    return grain;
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
    const bool large = std::max(region.width, region.height) >= kLargeRegionPart * std::max(image.cols, image.rows);
    // A large region is filled with paper: the print around it is taken away first.
    const cv::Mat surroundings = large ? WithoutPrint(source, mask, std::max(region.width, region.height)) : source;
    cv::Mat small = surroundings, smallMask = mask;
    if (factor < 1.0) {
        cv::resize(surroundings, small, cv::Size(), factor, factor, cv::INTER_AREA);
        cv::resize(mask, smallMask, small.size(), 0, 0, cv::INTER_AREA);
        // Any covered part of a small pixel is filled: the mark's soft edge must not come back.
        cv::threshold(smallMask, smallMask, 0, 255, cv::THRESH_BINARY);
    }
    cv::Mat filled;
    if (large) filled = PaperBehind(small, smallMask);
    else cv::inpaint(small, smallMask, filled, kInpaintRadius, cv::INPAINT_TELEA);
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
