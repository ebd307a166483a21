#pragma once

// Geometry error of a flattened page against the true flat page.

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace qm::bench {

// The output pixel whose map value (source position) is `source`; nothing when the map
// does not reach it.
std::optional<cv::Point2f> InvertMap(const cv::Mat& mapX, const cv::Mat& mapY, cv::Point2f source);

struct FitError {
    double mean = 0, max = 0;   // residuals in the units of `truth`
};

// Residuals of `found` against `truth` after the best similarity (scale, rotation,
// shift) that takes `found` onto `truth`.
FitError SimilarityFitError(const std::vector<cv::Point2f>& found, const std::vector<cv::Point2f>& truth);

}  // namespace qm::bench
