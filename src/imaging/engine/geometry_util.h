#pragma once

// Small polyline helpers of the page model.

#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

// Point of `polyline` where its projection on `axis` equals `at` (polyline monotone
// along the axis); clamps to the ends.
cv::Point2f PointAtProjection(const std::vector<cv::Point2f>& polyline, cv::Point2f axis, float at);

// Intersection of the infinite line through `p` with direction `dir` and the polyline;
// the crossing nearest to `p` when several, or the polyline point nearest the line.
cv::Point2f IntersectLine(const std::vector<cv::Point2f>& polyline, cv::Point2f p, cv::Point2f dir);

// The part of `polyline` between the projections `from` and `to` on `axis` (from < to),
// with interpolated end points.
std::vector<cv::Point2f> SubPolyline(const std::vector<cv::Point2f>& polyline, cv::Point2f axis, float from, float to);

inline float Dot(cv::Point2f a, cv::Point2f b) { return a.x * b.x + a.y * b.y; }

}  // namespace qm::engine
