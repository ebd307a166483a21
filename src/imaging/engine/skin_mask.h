#pragma once

// Where fingers may be: skin colours, told apart from the paper they lie on.

#include <opencv2/core.hpp>

namespace qm::engine {

// 255 on the skin-coloured pixels of a BGR image, leaving out the paper's own colour
// (the mean colour under `paper`, a mask of the same size): cream and yellowed paper
// lie inside the range of skin colours, and a page is not a finger.
cv::Mat SkinMask(const cv::Mat& bgr, const cv::Mat& paper);

}  // namespace qm::engine
