/*
 * Crosses and cuts polylines by reducing points to dot products with an axis or a line's normal,
 * then interpolating linearly inside the segment that brackets the wanted value. SubPolyline takes
 * both its ends from PointAtProjection, so it shares the clamping done there.
 */
#include "imaging/engine/geometry_util.h"

#include <cmath>
#include <limits>

namespace qm::engine {

cv::Point2f PointAtProjection(const std::vector<cv::Point2f>& polyline, cv::Point2f axis, float at) {
    if (polyline.empty()) return {};
    if (at <= Dot(polyline.front(), axis)) return polyline.front();
    for (size_t i = 1; i < polyline.size(); ++i) {
        const float a = Dot(polyline[i - 1], axis), b = Dot(polyline[i], axis);
        // Requiring b > a skips segments that do not advance along the axis, which would divide by
        // zero. With a = 10, b = 20 and at = 14, w is 0.4.
        if (at <= b && b > a) {
            const float w = (at - a) / (b - a);
            return polyline[i - 1] + (polyline[i] - polyline[i - 1]) * w;
        }
    }
    return polyline.back();
}

cv::Point2f IntersectLine(const std::vector<cv::Point2f>& polyline, cv::Point2f p, cv::Point2f dir) {
    const cv::Point2f n(-dir.y, dir.x);
    float bestDistance = std::numeric_limits<float>::max();
    cv::Point2f best = polyline.empty() ? p : polyline.front();
    for (size_t i = 0; i < polyline.size(); ++i) {
        const float da = Dot(polyline[i] - p, n);
        if (std::abs(da) < bestDistance) {
            bestDistance = std::abs(da);
            best = polyline[i];
        }
        if (i + 1 < polyline.size()) {
            const float db = Dot(polyline[i + 1] - p, n);
            if ((da <= 0 && db >= 0) || (da >= 0 && db <= 0)) {
                // Both ends lie on the line, so the division below would be 0/0.
                if (da == db) continue;
                const cv::Point2f hit = polyline[i] + (polyline[i + 1] - polyline[i]) * (da / (da - db));
                const float along = std::abs(Dot(hit - p, dir));
                // The first crossing beats a vertex that is merely near. Zeroing bestDistance then
                // shuts later vertices out, and further crossings win only by lying closer to p.
                if (bestDistance > 0 || along < std::abs(Dot(best - p, dir))) {
                    bestDistance = 0;
                    best = hit;
                }
            }
        }
    }
    return best;
}

std::vector<cv::Point2f> SubPolyline(const std::vector<cv::Point2f>& polyline, cv::Point2f axis, float from, float to) {
    std::vector<cv::Point2f> out{PointAtProjection(polyline, axis, from)};
    for (const auto& p : polyline) {
        const float a = Dot(p, axis);
        // Strict bounds keep a vertex lying exactly at an end from appearing twice.
        if (a > from && a < to) out.push_back(p);
    }
    out.push_back(PointAtProjection(polyline, axis, to));
    return out;
}

}  // namespace qm::engine
