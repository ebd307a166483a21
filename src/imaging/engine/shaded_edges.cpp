#include "imaging/engine/shaded_edges.h"

#include <algorithm>
#include <cmath>

namespace qm::engine {
namespace {

// A clear step: the three rows inside it at least this share brighter than the three
// rows outside it. The paper's own shading changes by a few percent over as many rows.
constexpr float kEdgeStep = 0.15f;
// Columns whose edge lies at most this many pixels inward of the edge nearby are left
// as they are, and so is a step found this close to the edge the paper cut gave.
constexpr float kSunkBy = 3.f;
// The search stops this many pixels beyond the outermost edge nearby: the stack's
// stripes and the cover lie further out.
constexpr int kBeyondRim = 2;

}  // namespace

void LiftShadedEdge(const cv::Mat& grey, std::vector<float>& edge, int inward, int x0, int x1, int reach) {
    const int W = grey.cols, H = grey.rows, outward = -inward;
    x0 = std::max(x0, 1);
    x1 = std::min(x1, W - 2);
    // The mean of rows y..y+3*dir (exclusive) over three columns around x; -1 outside the image.
    auto rowsMean = [&](int x, int y, int dir) {
        float sum = 0.f;
        for (int k = 0; k < 3; ++k) {
            const int r = y + k * dir;
            if (r < 0 || r >= H) return -1.f;
            const uchar* row = grey.ptr<uchar>(r);
            sum += row[x - 1] + row[x] + row[x + 1];
        }
        return sum / 9.f;
    };
    const std::vector<float> found = edge;
    for (int x = x0; x <= x1; ++x) {
        if (found[x] < 0) continue;
        // The outermost edge nearby, in the same columns' terms.
        float rim = found[x];
        for (int k = std::max(x0, x - reach); k <= std::min(x1, x + reach); ++k)
            if (found[k] >= 0 && (found[k] - rim) * outward > 0) rim = found[k];
        if ((found[x] - rim) * inward <= kSunkBy) continue;
        // From a little inside the paper the cut found, outward to the nearest step: the
        // rows inside it (row y towards the page) brighter than the rows outside it.
        const int first = static_cast<int>(std::lround(found[x] - 0.5f * outward));
        const int last = static_cast<int>(std::lround(rim + (0.5f + kBeyondRim) * outward));
        auto stepAt = [&](int y) {
            const float in = rowsMean(x, y, inward), out = rowsMean(x, y + outward, outward);
            return in < 0 || out < 0 ? -1.f : (in - out) / std::max(1.f, in);
        };
        for (int y = first + 2 * inward; (last - y) * outward >= 0; y += outward) {
            if (stepAt(y) < kEdgeStep) continue;
            // The step's steepest row: a blurred edge climbs over a few rows.
            while ((last - (y + outward)) * outward >= 0 && stepAt(y + outward) > stepAt(y)) y += outward;
            const float lifted = y + 0.5f * outward;
            if ((lifted - found[x]) * outward > kSunkBy) edge[x] = lifted;
            break;
        }
    }
}

}  // namespace qm::engine
