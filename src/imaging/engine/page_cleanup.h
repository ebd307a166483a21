#pragma once

// Clean-up of a flattened page: fingers over its edges and dark borders.

#include <opencv2/core.hpp>

namespace qm::engine {

enum class GutterSide { None, Left, Right };

// Skin-coloured areas touching the page's outer edges are painted with the paper
// around them. Returns the number of pixels filled.
int RemoveFingers(cv::Mat& page);

// Cuts dark strips (desk, cover, page-stack edges) off the borders and evens out the
// gutter shadow on the gutter side. Returns the part of the original frame kept.
cv::Rect RemoveEdges(cv::Mat& page, GutterSide gutter);

}  // namespace qm::engine
