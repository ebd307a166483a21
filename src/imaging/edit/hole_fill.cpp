#include "imaging/edit/hole_fill.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/edit/region_fill_window.h"

namespace qm::edit {
namespace {

constexpr double kAutoMinMm = 3.0, kAutoMaxMm = 12.0;
constexpr double kTypedBelow = 0.6, kTypedAbove = 1.5;
// A hole is this much darker than the paper around it (grey levels); its softer shadow
// is not, so the measured size is the hole's own.
constexpr int kHoleContrast = 80;
// Holes lie in this band along the page's edges (fraction of the shorter side).
constexpr double kMarginBand = 0.15;
// The shadow a hole casts reaches this far beyond its edge (fraction of the radius).
constexpr double kShadowReach = 0.4;
// Detection works on a copy where the largest hole is about this many pixels across.
constexpr double kDetectDiameter = 24.0;

struct Diameters {
    double smallest = 0, largest = 0;  // pixels
};

Diameters DiameterRange(const HoleFillOptions& options, const EditScale& scale) {
    if (options.type == HoleProcessType::Diameter) {
        const double typed = scale.MillimetresToPixels(options.diameterMm);
        return {typed * kTypedBelow, typed * kTypedAbove};
    }
    return {scale.MillimetresToPixels(kAutoMinMm), scale.MillimetresToPixels(kAutoMaxMm)};
}

bool Supported(const cv::Mat& image) {
    return !image.empty() && image.depth() == CV_8U && (image.channels() == 1 || image.channels() == 3);
}

bool ValidOptions(const HoleFillOptions& options) {
    return options.type == HoleProcessType::Automatic || (options.diameterMm >= 1 && options.diameterMm <= 50);
}

}  // namespace

std::vector<FoundHole> FindHoles(const cv::Mat& image, const HoleFillOptions& options, const EditScale& scale) {
    std::vector<FoundHole> holes;
    if (!Supported(image) || !ValidOptions(options)) return holes;
    const Diameters range = DiameterRange(options, scale);
    if (range.largest < 3) return holes;

    cv::Mat grey;
    if (image.channels() == 3) cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    else grey = image;
    const double factor = std::min(1.0, kDetectDiameter / range.largest);
    if (factor < 1.0) cv::resize(grey, grey, cv::Size(), factor, factor, cv::INTER_AREA);

    // The paper without dark marks up to the largest hole's size: a closing wider than
    // a hole; marks clearly darker than it are candidates.
    const int closeSide = int(std::ceil(range.largest * factor * 1.5)) | 1;
    cv::Mat paper;
    cv::morphologyEx(grey, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {closeSide, closeSide}));
    cv::Mat dark;
    cv::subtract(paper, grey, dark);
    cv::threshold(dark, dark, kHoleContrast, 255, cv::THRESH_BINARY);

    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 8, CV_32S);
    const double band = kMarginBand * std::min(image.cols, image.rows);
    for (int label = 1; label < count; ++label) {
        const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
        const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(label, cv::CC_STAT_AREA);
        const double diameter = (width + height) / 2.0 / factor;
        if (diameter < range.smallest || diameter > range.largest) continue;
        const double aspect = double(width) / height;
        if (aspect < 0.75 || aspect > 1.33) continue;
        // A filled disc covers pi/4 of its box; rings (letters like "o") far less.
        const double fill = area / (double(width) * height);
        if (fill < 0.6) continue;
        const cv::Point2f centre(float(centroids.at<double>(label, 0) / factor),
                                 float(centroids.at<double>(label, 1) / factor));
        const double edge = std::min({double(centre.x), double(centre.y), image.cols - 1.0 - centre.x,
                                      image.rows - 1.0 - centre.y});
        if (edge > band) continue;
        holes.push_back({centre, float(diameter / 2.0)});
    }
    return holes;
}

int FillHoles(cv::Mat& image, const HoleFillOptions& options, const EditScale& scale) {
    if (!Supported(image) || !ValidOptions(options)) return -1;
    const std::vector<FoundHole> holes = FindHoles(image, options, scale);
    int filled = 0;
    const cv::Rect bounds(0, 0, image.cols, image.rows);
    for (const FoundHole& hole : holes) {
        const int reach = int(std::ceil(hole.radius * (1.0 + kShadowReach))) + 2;
        const cv::Rect box = cv::Rect(int(hole.centre.x) - reach, int(hole.centre.y) - reach, 2 * reach + 1,
                                      2 * reach + 1) & bounds;
        if (box.empty()) continue;
        cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
        cv::circle(mask, cv::Point(int(hole.centre.x) - box.x, int(hole.centre.y) - box.y), reach, cv::Scalar(255),
                   cv::FILLED);
        if (FillWindow(image, box, mask) == 0) ++filled;
    }
    return filled;
}

}  // namespace qm::edit
