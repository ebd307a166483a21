#include "imaging/engine/run_components.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace qm::engine {
namespace {

// Union-find over run indices; the root is always the smallest index, so a component's
// root is its first run in raster order.
int Root(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void Join(std::vector<int>& parent, int a, int b) {
    a = Root(parent, a);
    b = Root(parent, b);
    if (a < b) parent[b] = a;
    else if (b < a) parent[a] = b;
}

// Pixels are read as bytes of a word: the lowest byte is the leftmost pixel.
static_assert(std::endian::native == std::endian::little);
constexpr unsigned long long kLowBits = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;

unsigned long long Load8(const unsigned char* p) {
    unsigned long long word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The first pixel at or after x that is set (`set`) or clear, else `width`: eight pixels
// at a time where they can be read, one at a time at the row's end.
int NextPixel(const unsigned char* row, int x, int width, bool set) {
    for (; x + 8 <= width; x += 8) {
        const unsigned long long word = Load8(row + x);
        // A bit set in each byte of the kind looked for (the lowest flagged byte is exact).
        const unsigned long long found = set ? word : (word - kLowBits) & ~word & kHighBits;
        if (found) return x + std::countr_zero(found) / 8;
    }
    while (x < width && (row[x] != 0) != set) ++x;
    return x;
}

// Appends row y's runs of non-zero pixels.
void AddRowRuns(const unsigned char* row, int width, int y, std::vector<PixelRun>& runs) {
    for (int x = NextPixel(row, 0, width, true); x < width; x = NextPixel(row, x, width, true)) {
        const int start = x;
        x = NextPixel(row, x, width, false);
        runs.push_back({y, start, x, 0});
    }
}

// Labels the runs of `result` (in raster order, rowStart filled): joins runs of
// neighbouring rows that touch, 8-connected (overlapping or meeting at a corner), and
// numbers the components as their first runs come.
void LabelRuns(RunComponents& result) {
    std::vector<PixelRun>& runs = result.runs;
    const int rows = int(result.rowStart.size()) - 1;
    std::vector<int> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int y = 1; y < rows; ++y) {
        int above = result.rowStart[y - 1];
        const int aboveEnd = result.rowStart[y];
        for (int i = result.rowStart[y]; i < result.rowStart[y + 1]; ++i) {
            while (above < aboveEnd && runs[above].x1 < runs[i].x0) ++above;
            for (int j = above; j < aboveEnd && runs[j].x0 <= runs[i].x1; ++j) Join(parent, i, j);
        }
    }
    std::vector<int> number(runs.size(), -1);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int root = Root(parent, int(i));
        if (number[root] < 0) {
            number[root] = int(result.boxes.size());
            result.boxes.push_back({runs[i].x0, runs[i].y, runs[i].x1 - 1, runs[i].y, 0});
        }
        PixelRun& run = runs[i];
        run.component = number[root];
        ComponentBox& box = result.boxes[run.component];
        box.left = std::min(box.left, run.x0);
        box.right = std::max(box.right, run.x1 - 1);
        box.bottom = run.y;
        box.area += run.x1 - run.x0;
    }
}

}  // namespace

RunComponents FindRunComponents(const cv::Mat& binary) {
    CV_Assert(binary.type() == CV_8UC1);
    RunComponents result;
    result.rowStart.assign(size_t(binary.rows) + 1, 0);
    for (int y = 0; y < binary.rows; ++y) {
        result.rowStart[y] = int(result.runs.size());
        AddRowRuns(binary.ptr<unsigned char>(y), binary.cols, y, result.runs);
    }
    result.rowStart[binary.rows] = int(result.runs.size());
    LabelRuns(result);
    return result;
}

RunComponents CloseAlongRows(const RunComponents& parts, const std::vector<unsigned char>& keep, cv::Size size,
                             int length) {
    // OpenCV's morphology reads pixels x - a ... x - a + length - 1 for output x, with
    // the anchor a = length / 2; beyond the image a dilation sees nothing set and an
    // erosion everything set.
    const int a = length / 2, b = length - 1 - a;
    RunComponents closed;
    closed.rowStart.assign(size_t(size.height) + 1, 0);
    std::vector<std::pair<int, int>> dilated;  // inclusive spans
    for (int y = 0; y < size.height; ++y) {
        closed.rowStart[y] = int(closed.runs.size());
        // Dilated: every kept run widened by b to the left and a to the right, merged.
        dilated.clear();
        for (int i = parts.rowStart[y]; i < parts.rowStart[y + 1]; ++i) {
            const PixelRun& run = parts.runs[i];
            if (!keep[run.component]) continue;
            const int from = std::max(0, run.x0 - b), to = std::min(size.width - 1, run.x1 - 1 + a);
            if (!dilated.empty() && from <= dilated.back().second + 1) dilated.back().second = std::max(dilated.back().second, to);
            else dilated.emplace_back(from, to);
        }
        // Eroded: each gap between them (inside the image) widened by b to the left and
        // a to the right; what stays of a dilated span is a run of the closing.
        for (const auto& [from, to] : dilated) {
            const int start = from > 0 ? from + a : 0, end = to < size.width - 1 ? to - b : size.width - 1;
            if (start <= end) closed.runs.push_back({y, start, end + 1, 0});
        }
    }
    closed.rowStart[size.height] = int(closed.runs.size());
    LabelRuns(closed);
    return closed;
}

cv::Mat PaintRuns(const RunComponents& components, const std::vector<unsigned char>& keep, cv::Size size) {
    cv::Mat image = cv::Mat::zeros(size, CV_8U);
    for (const PixelRun& run : components.runs)
        if (keep[run.component]) std::memset(image.ptr<unsigned char>(run.y) + run.x0, 255, size_t(run.x1 - run.x0));
    return image;
}

}  // namespace qm::engine
