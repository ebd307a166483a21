#pragma once

// Where fingers may be: skin colours, told apart from the paper they lie on.

#include <opencv2/core.hpp>

namespace qm::engine {

// 255 on the skin-coloured pixels of a BGR image, leaving out the paper's own colour
// (the mean colour under `paper`, a mask of the same size, followed from there across
// the paper as it drifts gradually): cream and yellowed paper lie inside the range of
// skin colours, and a page, or a corner of it gone warmer, is not a finger.
// `paperColoured`, when given, receives the pixels of the paper's own colour.
cv::Mat SkinMask(const cv::Mat& bgr, const cv::Mat& paper, cv::Mat* paperColoured = nullptr);

// The pixels of the paper's own colour alone (as SkinMask leaves them out).
cv::Mat PaperColouredMask(const cv::Mat& bgr, const cv::Mat& paper);

}  // namespace qm::engine
