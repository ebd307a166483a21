#pragma once

// Two stills merged into one picture: side by side or one above the other, with a gap,
// on white. The merged picture has the pixel format of the first.

#include <opencv2/core.hpp>

namespace qm::capture {

enum class MergeLayout { SideBySide, Stacked };
inline constexpr int kMaxMergeGap = 150;

// Side by side: (w1 + gap + w2) x max(h1, h2), the second at (w1 + gap, 0). Stacked:
// max(w1, w2) x (h1 + gap + h2), the second at (0, h1 + gap). The gap is kept within
// 0...150. Empty when either picture is empty.
cv::Mat MergeImages(const cv::Mat& first, const cv::Mat& second, MergeLayout layout, int gap);

}  // namespace qm::capture
