/*
 * Measures a flattening map against a rendered scene. Flat check points are projected into the
 * photo, looked up backwards through the map, and the hits fitted onto their flat positions. The
 * lists stay parallel, so index k means one point throughout.
 */
#include "page_grid_error.h"

#include <algorithm>

#include "geometry_check.h"

namespace qm::bench {

std::vector<cv::Point2f> CheckPoints(const qm::scene::FlatPage& flatPage) {
    if (!flatPage.gridPoints.empty()) return flatPage.gridPoints;
    std::vector<cv::Point2f> pts;
    const double d = flatPage.spec.pxPerMm;
    for (double y = 2 * d; y < flatPage.image.rows - 2 * d; y += 5 * d)
        for (double x = 2 * d; x < flatPage.image.cols - 2 * d; x += 5 * d) pts.emplace_back(float(x), float(y));
    return pts;
}

PageGridError GridError(const qm::scene::BookScene& scene, std::size_t page, const cv::Mat& mapX, const cv::Mat& mapY) {
    const std::vector<cv::Point2f> flatPts = CheckPoints(scene.pages[page].flat);
    const std::vector<cv::Point2f> camera = scene.flatToCamera(page, flatPts);
    const float inset = 0.01f * static_cast<float>(scene.image.cols);
    const cv::Rect2f shown(inset, inset, static_cast<float>(scene.image.cols) - 2 * inset,
                           static_cast<float>(scene.image.rows) - 2 * inset);
    std::vector<cv::Point2f> found, truth;
    PageGridError error;
    for (std::size_t k = 0; k < flatPts.size(); ++k) {
        if (!shown.contains(camera[k])) continue;
        ++error.checked;
        if (const auto at = InvertMap(mapX, mapY, camera[k])) {
            found.push_back(*at);
            truth.push_back(flatPts[k]);
        } else {
            ++error.lost;
        }
    }
    // With no point in view there is nothing to divide by, so the page scores as a full miss.
    if (error.checked == 0) {
        error.meanPct = error.maxPct = 100;
        return error;
    }
    const double width = scene.pages[page].flat.image.cols;
    const FitError fit = SimilarityFitError(found, truth);
    error.foundMeanPct = 100.0 * fit.mean / width;
    const double lostShare = error.lost / double(error.checked);
    // With 100 points checked, 5 lost and a mean residual of 0.2 % of the width, this gives 0.2 *
    // 0.95 + 5 = 5.19 %. Up to two lost points add nothing.
    error.meanPct = 100.0 * (fit.mean / width * (1 - lostShare) + lostShare * (error.lost > 2 ? 1.0 : 0.0));
    error.maxPct = error.lost > 2 ? 100.0 : 100.0 * fit.max / width;
    return error;
}

}  // namespace qm::bench
