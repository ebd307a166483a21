#pragma once

#include <opencv2/core.hpp>

namespace qm::edit {

// Fills the pixels of `region` (inside `image`) where `regionMask` (the region's size,
// 0 or 255) is set, from the surroundings. 8-bit grey or BGR `image`. -1 when nothing
// is left around the region to fill from.
int FillWindow(cv::Mat& image, const cv::Rect& region, const cv::Mat& regionMask);

}  // namespace qm::edit
