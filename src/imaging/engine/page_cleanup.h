#pragma once

// Clean-up of a flattened page: what lies beyond the photo, fingers over its edges and
// dark borders.

#include <opencv2/core.hpp>

namespace qm::engine {

// The photo resampled by the maps (photo pixels of every page pixel), with what lies
// beyond the photo painted as its paper (the median of a sparse grid of its pixels,
// channel by channel): room a page that fills the frame was given beyond it is blank
// paper, not the photo's edge drawn out into streaks.
cv::Mat RemapOntoPaper(const cv::Mat& photo, const cv::Mat& mapX, const cv::Mat& mapY);

enum class GutterSide { None, Left, Right };

// Skin-coloured areas touching the page's outer edges are painted with the paper
// around them. Returns the number of pixels filled.
int RemoveFingers(cv::Mat& page);

// Cuts dark strips (desk, cover, page-stack edges) off the borders and evens out the
// gutter shadow on the gutter side. Returns the part of the original frame kept.
cv::Rect RemoveEdges(cv::Mat& page, GutterSide gutter);

}  // namespace qm::engine
