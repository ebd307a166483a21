#pragma once

// Clean-up of a flattened page: what lies beyond the photo, fingers over its edges and
// dark borders.

#include <opencv2/core.hpp>

namespace qm::engine {

// Paints the page's pixels whose map (`mapX`, `mapY`: photo pixels) lies beyond the
// photo of `photoSize` with the page's paper (the median of the rest, channel by
// channel): room a page was given beyond the frame is blank paper, not the photo's edge
// drawn out into streaks. Returns the number of pixels painted.
int FillBeyondPhoto(cv::Mat& page, const cv::Mat& mapX, const cv::Mat& mapY, cv::Size photoSize);

enum class GutterSide { None, Left, Right };

// Skin-coloured areas touching the page's outer edges are painted with the paper
// around them. Returns the number of pixels filled.
int RemoveFingers(cv::Mat& page);

// Cuts dark strips (desk, cover, page-stack edges) off the borders and evens out the
// gutter shadow on the gutter side. Returns the part of the original frame kept.
cv::Rect RemoveEdges(cv::Mat& page, GutterSide gutter);

}  // namespace qm::engine
