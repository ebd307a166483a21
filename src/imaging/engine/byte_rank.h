#pragma once

// The k-th smallest of a set of 8-bit values (a median, a percentile of grey levels),
// found by counting the 256 levels: one pass, whatever the layout of the values.

#include <cstddef>

#include <opencv2/core.hpp>

namespace qm::engine {

// The value that would stand at index `nth` (0-based, below values.total()) were the
// values of `values` (8-bit, one channel, any region of an image) sorted.
unsigned char NthSmallestByte(const cv::Mat& values, size_t nth);

}  // namespace qm::engine
