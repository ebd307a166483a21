#pragma once

// The k-th smallest of a set of 8-bit values (a median, a percentile of grey levels),
// found by counting the 256 levels: one pass, whatever the layout of the values.

#include <array>
#include <cstddef>

#include <opencv2/core.hpp>

namespace qm::engine {

// Counts of the 256 levels of values added one by one.
class ByteCounts {
public:
    void Add(unsigned char value) {
        ++count_[value];
        ++total_;
    }
    size_t Total() const { return total_; }
    // The value that would stand at index `nth` (below Total()) of the values sorted.
    unsigned char Nth(size_t nth) const;

private:
    std::array<size_t, 256> count_{};
    size_t total_ = 0;
};

// The value that would stand at index `nth` (0-based, below values.total()) were the
// values of `values` (8-bit, one channel, any region of an image) sorted.
unsigned char NthSmallestByte(const cv::Mat& values, size_t nth);

}  // namespace qm::engine
