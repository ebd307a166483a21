#pragma once

// Profiles along the book outline's work image (one value per column or row): gaps
// bridged, medians and smoothing, and lines and minima fitted to them.

#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

// Fills invalid (negative) entries between first and last by linear interpolation
// from the nearest valid entries; the ends take the nearest valid value.
void BridgeGaps(std::vector<float>& v, int first, int last);

// Median of a window around every entry, ignoring invalid (negative) entries.
std::vector<float> RunningMedian(const std::vector<float>& v, int half);

// Gaussian smoothing with `sigma` entries.
std::vector<float> Smooth(const std::vector<float>& v, double sigma);

// Line x = a + b * y through the points, robust to outliers (fingers over the edge):
// a Huber fit, then least squares over the points close to it, twice.
bool FitVerticalLine(const std::vector<cv::Point2f>& pts, double& a, double& b);

// Sub-pixel position of the minimum of `v` near index i (parabola through three values).
double RefineMinimum(const std::vector<float>& v, int i);

}  // namespace qm::engine
