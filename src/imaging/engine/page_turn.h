#pragma once

// Page-turn detection on a stream of preview snapshots: reports motion and signals
// once when a newly turned page has come to rest under the camera. A resting page is
// compared with the last one taken now and then, so a page turned while no snapshots
// came (the page-turn panel pauses after each capture) is taken as well.

#include <opencv2/core.hpp>

namespace qm::engine {

struct PageTurnStep {
    bool moved = false;       // the picture changed since the previous snapshot
    float difference = 0.f;   // mean absolute change in grey levels, light drift removed
    bool capture = false;     // a newly turned page has come to rest: take it now
};

class PageTurnDetector {
public:
    // Snapshots in a row without motion before a page counts as resting (the page-turn
    // panel takes about ten a second). A page is lifted slowly before it sweeps over:
    // fewer would take that pause for a page at rest.
    static constexpr int kSettleSnapshots = 4;
    // Mean grey change (after removing the overall brightness change) that is motion.
    static constexpr float kMotionLevel = 2.5f;

    PageTurnStep Feed(const cv::Mat& snapshot);
    void Reset();

private:
    cv::Mat m_previous;    // last snapshot, small and blurred
    cv::Mat m_stillStart;  // first snapshot of the current run without motion
    cv::Mat m_reference;   // detail of the last resting page (taken or the first seen)
    int m_stillCount = 0;
    bool m_movedSinceRest = false;
};

// True when two detail images (see page_turn.cpp) show different pages.
bool PagesDiffer(const cv::Mat& detailA, const cv::Mat& detailB);

}  // namespace qm::engine
