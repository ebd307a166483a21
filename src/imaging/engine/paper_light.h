#pragma once

// Estimate of the paper's brightness under the light of the photo: what each pixel
// would look like if it were bare paper. Dividing a page by it evens out uneven light
// and the gutter shadow, the base of the colour modes.

#include <opencv2/core.hpp>

namespace qm::engine {

// `image` is 8-bit grey or BGR. Returns an image of the same size and type holding the
// paper level of every pixel (never 0). Ink, strokes and pictures smaller than about
// 1/30 of the shorter side are bridged; larger dark areas take the paper level around
// them.
cv::Mat EstimatePaperLight(const cv::Mat& image);

// image * 255 / paper per channel, saturated to 8 bits: paper becomes about 255.
cv::Mat NormaliseToPaper(const cv::Mat& image, const cv::Mat& paper);

// 8-bit grey or BGR to BGR; empty for anything else.
cv::Mat ToBgr(const cv::Mat& image);

}  // namespace qm::engine
