#pragma once

// AI fill: a marked region (a finger, a blot, a stamp) is filled from its surroundings
// by OpenCV's inpainting (photo module, Telea's fast marching method). Large regions are
// filled on a reduced copy of the region and its surroundings and laid back with a soft
// edge, so a region of a megapixel takes well under a second; the paper's fine grain
// of the surroundings is laid over the filled area so it does not look smoothed.

#include <opencv2/core.hpp>

#include "imaging/edit/geometry_edits.h"

namespace qm::edit {

// Fills the pixels where `mask` (8-bit, the picture's size) is non-zero. Returns 0, or
// -1 (picture unchanged) for an empty picture, a mask of another size, an empty mask or
// a mask that covers the whole picture (nothing to fill from).
int FillRegion(cv::Mat& image, const cv::Mat& mask);

// Fills the rectangle (fractions of the picture).
int FillRegion(cv::Mat& image, const RelativeRect& rect);

}  // namespace qm::edit
