#pragma once

// How far a flattened page puts the true page's points from where they belong.

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/scene/book_scene.h"

namespace qm::bench {

// Flat points to check: the printed grid's crossings on grid pages, a 5 mm lattice over
// the page elsewhere (kept 2 mm inside the edges).
std::vector<cv::Point2f> CheckPoints(const qm::scene::FlatPage& flatPage);

struct PageGridError {
    double meanPct = 0;  // mean residual after the best similarity, % of the page width
    double maxPct = 0;   // largest residual, % of the page width
    double foundMeanPct = 0;  // mean residual over the points found only, % of the page width
    int checked = 0;     // check points the photo shows
    int lost = 0;        // of those, points the flattened page does not reach
};

// Where the flat page's check points landed in our page (mapX/mapY: our pixel → photo
// pixel), after the best similarity, against where they are on the flat page. Points
// the page misses count as a full page-width miss once more than two are missed.
// Only points the photo shows are checked: a page that fills the frame runs out of it,
// and nothing made from the photo can hold what lies beyond. Points closer than 1 % of
// the photo's width to its border are left out too (the frame's edge cuts the page
// there, and the engine may stop a few pixels short of it). A page wholly in the
// photo keeps every point.
PageGridError GridError(const qm::scene::BookScene& scene, std::size_t page, const cv::Mat& mapX, const cv::Mat& mapY);

}  // namespace qm::bench
