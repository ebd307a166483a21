#pragma once

// Heads and feet the paper cut loses to shade. The fold's shadow at a thick book's head,
// or any shade across an edge, takes the paper near the edge below the brightness the
// paper is cut at, and the edge found from the paper sinks into the page there. The
// edge itself still shows: a step from the darker stack, cover or desk to the paper.

#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

// `edge`: the head (`inward` +1, inward is down) or the foot (`inward` -1) of the paper
// per column of `grey`, as the paper cut found it (edges between pixel centres; -1
// where it found none). Over the columns x0..x1, where the edge lies further inward
// than the edge on both sides of it within `reach` columns, somewhere by at least
// `depth` pixels, it is followed outward from the paper it found to the nearest clear
// step from darker to brighter, at most to the nearer of those two edges. Stretches
// lifted over fewer than `minWidth` columns are left as the cut found them.
void LiftShadedEdge(const cv::Mat& grey, std::vector<float>& edge, int inward, int x0, int x1, int reach,
                    float depth, int minWidth);

}  // namespace qm::engine
