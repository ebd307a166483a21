#pragma once

// Refinement of a flattened page with its lines of print: what the outline model leaves
// bent shows as rows of print that lie higher in one part of the page than in another.

#include <opencv2/core.hpp>

#include "imaging/engine/page_surface.h"

namespace qm::engine {

// Measures, in vertical strips of the page, how far the rows of print lie above or below
// those of the page's middle strip, and moves the page's map by that much so the lines
// run straight. Leaves the map untouched and returns false where the page holds too
// little regular print, or the measures disagree or are implausibly large.
bool RefineWithTextLines(const cv::Mat& sourceBgr, PageWarp& warp);

}  // namespace qm::engine
