#include "imaging/engine/byte_rank.h"

#include <array>

namespace qm::engine {

unsigned char NthSmallestByte(const cv::Mat& values, size_t nth) {
    CV_Assert(values.type() == CV_8UC1 && nth < values.total());
    std::array<size_t, 256> count{};
    for (int y = 0; y < values.rows; ++y) {
        const unsigned char* row = values.ptr<unsigned char>(y);
        for (int x = 0; x < values.cols; ++x) ++count[row[x]];
    }
    size_t below = 0;
    for (int level = 0; level < 256; ++level) {
        below += count[level];
        if (below > nth) return static_cast<unsigned char>(level);
    }
    return 255;
}

}  // namespace qm::engine
