#include "imaging/engine/shaded_edges.h"

#include <algorithm>
#include <cmath>

namespace qm::engine {
namespace {

// A clear step: the three rows inside it at least this share brighter than the three
// rows outside it. The paper's own shading changes by a few percent over as many rows.
constexpr float kEdgeStep = 0.15f;
// The search outward stops at the first step of at least this share.
constexpr float kFaintStep = 0.075f;
// Columns whose edge lies at most this many pixels inward of the edge nearby are left
// as they are, and so is a step found this close to the edge the paper cut gave.
constexpr float kSunkBy = 3.f;
// The search stops this many pixels beyond the outermost edge nearby: the stack's
// stripes and the cover lie further out.
constexpr int kBeyondRim = 2;

// Per column, the edge beside it that a sunk stretch is measured against (-1 where it
// has none), and whether the column lies in a stretch to lift.
struct SunkStretches {
    std::vector<float> rims;
    std::vector<bool> lift;
};

// The stretches of `found` (the head, `inward` +1, or the foot, -1) sunk below the edge
// on both sides of them within `reach` columns, somewhere by at least `depth`.
SunkStretches FindSunkStretches(const std::vector<float>& found, int inward, int x0, int x1, int reach, float depth) {
    const int W = static_cast<int>(found.size());
    // The edge beside column x on one side (`side` -1 or +1): the outward fifth of the
    // columns there, so that a stray column of stack taken for paper does not count;
    // -1 without enough columns.
    std::vector<float> near;
    auto rimBeside = [&](int x, int side) {
        near.clear();
        for (int k = 1; k <= reach; ++k) {
            const int c = x + side * k;
            if (c < x0 || c > x1) break;
            if (found[c] >= 0) near.push_back(found[c] * inward);
        }
        if (near.size() < static_cast<size_t>(std::max(3, reach / 4))) return -1.f;
        std::nth_element(near.begin(), near.begin() + near.size() / 5, near.end());
        return near[near.size() / 5] * inward;
    };
    // How far each column's edge lies inward of the nearer of the edges on both sides
    // of it; a sunk stretch has the edge on both sides of it (at the book's ends the
    // columns turn down the side edges, which are no head or foot).
    SunkStretches stretches{std::vector<float>(W, -1.f), std::vector<bool>(W, false)};
    std::vector<float> sunk(W, 0.f);
    for (int x = x0; x <= x1; ++x) {
        if (found[x] < 0) continue;
        const float left = rimBeside(x, -1), right = rimBeside(x, 1);
        if (left < 0 || right < 0) continue;
        stretches.rims[x] = inward * std::max(left * inward, right * inward);
        sunk[x] = (found[x] - stretches.rims[x]) * inward;
    }
    // Only stretches sunk somewhere as deep as `depth` are lifted, all their columns: a
    // shallower wave is the edge's own, or the stack's, and left to the smoothing.
    for (int x = x0; x <= x1;) {
        if (sunk[x] <= kSunkBy) {
            ++x;
            continue;
        }
        int end = x;
        float deepest = 0.f;
        while (end <= x1 && sunk[end] > kSunkBy) deepest = std::max(deepest, sunk[end++]);
        if (deepest >= depth) std::fill(stretches.lift.begin() + x, stretches.lift.begin() + end, true);
        x = end;
    }
    return stretches;
}

// How much brighter the three rows from y inward are than the three rows outward of
// it, over three columns around x, as a share of the inner ones; -1 at the border.
float StepAt(const cv::Mat& grey, int x, int y, int inward) {
    auto rowsMean = [&](int from, int dir) {
        float sum = 0.f;
        for (int k = 0; k < 3; ++k) {
            const int r = from + k * dir;
            if (r < 0 || r >= grey.rows) return -1.f;
            const uchar* row = grey.ptr<uchar>(r);
            sum += row[x - 1] + row[x] + row[x + 1];
        }
        return sum / 9.f;
    };
    const float in = rowsMean(y, inward), out = rowsMean(y - inward, -inward);
    return in < 0 || out < 0 ? -1.f : (in - out) / std::max(1.f, in);
}

}  // namespace

void LiftShadedEdge(const cv::Mat& grey, std::vector<float>& edge, int inward, int x0, int x1, int reach, float depth,
                    int minWidth) {
    const int outward = -inward;
    x0 = std::max(x0, 1);
    x1 = std::min(x1, grey.cols - 2);
    const std::vector<float> found = edge;
    const SunkStretches stretches = FindSunkStretches(found, inward, x0, x1, reach, depth);
    for (int x = x0; x <= x1; ++x) {
        if (!stretches.lift[x]) continue;
        // From a little inside the paper the cut found, outward to the nearest step: the
        // rows inside it (row y towards the page) brighter than the rows outside it.
        const int first = static_cast<int>(std::lround(found[x] - 0.5f * outward));
        const int last = static_cast<int>(std::lround(stretches.rims[x] + (0.5f + kBeyondRim) * outward));
        auto stepAt = [&](int y) { return StepAt(grey, x, y, inward); };
        for (int y = first + 2 * inward; (last - y) * outward >= 0; y += outward) {
            if (stepAt(y) < kFaintStep) continue;
            // The step's steepest row: a blurred edge climbs over a few rows. A faint
            // step ends the search too: where the cut's edge is one, on a low page stack
            // or in a thick book's shaded fold, it is the edge.
            while ((last - (y + outward)) * outward >= 0 && stepAt(y + outward) > stepAt(y)) y += outward;
            const float lifted = y + 0.5f * outward;
            if (stepAt(y) >= kEdgeStep && (lifted - found[x]) * outward > kSunkBy) edge[x] = lifted;
            break;
        }
    }
    // A narrower stretch lifted is a spike (the fold's dark line, a speck of shade): the
    // running median that follows takes it out, and a lift would only move its columns.
    for (int x = x0; x <= x1;) {
        if (edge[x] == found[x]) {
            ++x;
            continue;
        }
        int end = x;
        while (end <= x1 && edge[end] != found[end]) ++end;
        if (end - x < minWidth) std::copy(found.begin() + x, found.begin() + end, edge.begin() + x);
        x = end;
    }
}

}  // namespace qm::engine
