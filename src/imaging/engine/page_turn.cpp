#include "imaging/engine/page_turn.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"

namespace qm::engine {
namespace {

constexpr int kWorkWidth = 160;
constexpr int kDetailWidth = 640;
constexpr double kStrongChange = 25.0;  // grey levels
constexpr double kStrongShare = 0.01;
// Mean grey change over a run of still snapshots that is a slow movement (camera noise
// gives some 0.2).
constexpr float kDriftLevel = 1.25f;
// While a page rests, it is compared with the last page taken this often: a page turned
// while nobody looked (the page-turn panel rests after each capture) shows no motion.
constexpr int kRecheckSnapshots = 10;

cv::Mat Shrink(const cv::Mat& snapshot) {
    cv::Mat grey;
    if (snapshot.channels() == 3) cv::cvtColor(snapshot, grey, cv::COLOR_BGR2GRAY);
    else if (snapshot.channels() == 4) cv::cvtColor(snapshot, grey, cv::COLOR_BGRA2GRAY);
    else grey = snapshot;
    const double scale = kWorkWidth / static_cast<double>(grey.cols);
    cv::Mat small;
    cv::resize(grey, small, {}, scale, scale, cv::INTER_AREA);
    small.convertTo(small, CV_32F);
    cv::GaussianBlur(small, small, {0, 0}, 1.0);
    return small;
}

// Mean absolute change with the change of the mean brightness taken out, so that
// light drifting slowly does not look like motion.
float MotionFigure(const cv::Mat& a, const cv::Mat& b, cv::Mat& change) {
    cv::Mat diff = a - b;
    diff -= cv::mean(diff)[0];
    change = cv::abs(diff);
    return static_cast<float>(cv::mean(change)[0]);
}

// The page's print with the light taken out: a band-pass of the snapshot at up to
// kDetailWidth pixels. Fine enough that two pages with the
// same layout but different words differ.
cv::Mat Detail(const cv::Mat& snapshot) {
    cv::Mat grey;
    if (snapshot.channels() == 3) cv::cvtColor(snapshot, grey, cv::COLOR_BGR2GRAY);
    else if (snapshot.channels() == 4) cv::cvtColor(snapshot, grey, cv::COLOR_BGRA2GRAY);
    else grey = snapshot;
    const double scale = std::min(1.0, kDetailWidth / static_cast<double>(grey.cols));
    cv::Mat small;
    cv::resize(grey, small, {}, scale, scale, cv::INTER_AREA);
    small.convertTo(small, CV_32F);
    cv::Mat fine, coarse;
    cv::GaussianBlur(small, fine, {0, 0}, 0.8);
    cv::GaussianBlur(small, coarse, {0, 0}, 4.0);
    return fine - coarse;
}

}  // namespace

bool PagesDiffer(const cv::Mat& detailA, const cv::Mat& detailB) {
    if (detailA.size() != detailB.size()) return true;
    // Undo a small shift of the book first.
    const cv::Point2d shift = cv::phaseCorrelate(detailA, detailB);
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, shift.x, 0, 1, shift.y);
    cv::Mat aligned;
    cv::warpAffine(detailA, aligned, move, detailA.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);

    // Compare block by block: the outline of the book and the desk look the same on
    // every page, only the blocks with print tell two pages apart. Blocks without
    // texture (blank paper, desk) carry only noise and are left out.
    constexpr int kBlock = 32;
    constexpr double kTexture = 5.0;   // band-pass deviation of print, in grey levels
    int textured = 0, changed = 0;
    for (int y = 0; y + kBlock <= aligned.rows; y += kBlock)
        for (int x = 0; x + kBlock <= aligned.cols; x += kBlock) {
            const cv::Rect block(x, y, kBlock, kBlock);
            cv::Scalar meanA, devA, meanB, devB;
            cv::meanStdDev(aligned(block), meanA, devA);
            cv::meanStdDev(detailB(block), meanB, devB);
            if (std::max(devA[0], devB[0]) < kTexture) continue;
            ++textured;
            const double cov = (aligned(block) - meanA[0]).dot(detailB(block) - meanB[0]) / block.area();
            if (cov < 0.8 * devA[0] * devB[0]) ++changed;
        }
    return changed >= 3 && changed * 5 >= textured;
}

PageTurnStep PageTurnDetector::Feed(const cv::Mat& snapshot) {
    PageTurnStep step;
    if (snapshot.empty() || snapshot.depth() != CV_8U) return step;
    cv::Mat small = Shrink(snapshot);
    if (!m_previous.empty() && m_previous.size() == small.size()) {
        cv::Mat change;
        step.difference = MotionFigure(small, m_previous, change);
        // Moved: much change overall, or a strong change over a small area (a hand).
        const double strongShare = cv::countNonZero(change > kStrongChange) / static_cast<double>(change.total());
        step.moved = step.difference > kMotionLevel || strongShare > kStrongShare;
        // A slow movement (a page being lifted) stays below the level from one snapshot
        // to the next but adds up over the run that is to count as rest.
        if (!step.moved && !m_stillStart.empty()) {
            cv::Mat drift;
            step.moved = MotionFigure(small, m_stillStart, drift) > kDriftLevel;
        }
    } else if (!m_previous.empty()) {
        step.moved = true;  // the preview size changed: treat it as motion
    }
    m_previous = small;

    if (step.moved) {
        m_stillCount = 0;
        m_stillStart.release();
        m_movedSinceRest = true;
        return step;
    }
    if (m_stillStart.empty()) m_stillStart = small;
    ++m_stillCount;
    if (m_stillCount > kSettleSnapshots && (m_stillCount - kSettleSnapshots) % kRecheckSnapshots == 0 &&
        !m_reference.empty()) {
        cv::Mat detail = Detail(snapshot);
        if (PagesDiffer(detail, m_reference)) {
            step.capture = true;
            m_reference = detail;
        }
        return step;
    }
    if (m_stillCount != kSettleSnapshots) return step;

    // The picture has just come to rest.
    cv::Mat detail = Detail(snapshot);
    if (m_reference.empty()) {
        m_reference = detail;  // the page lying there at the start is not a turn
    } else if (m_movedSinceRest) {
        step.capture = PagesDiffer(detail, m_reference);
        m_reference = detail;
    }
    m_movedSinceRest = false;
    return step;
}

void PageTurnDetector::Reset() {
    *this = PageTurnDetector{};
}

}  // namespace qm::engine

static int AutoPage(const cv::Mat* image, unsigned char* moved, float* difference, int reset) {
    static std::mutex lock;
    static qm::engine::PageTurnDetector detector;
    std::lock_guard guard(lock);
    if (reset) {
        detector.Reset();
        if (moved) *moved = 0;
        if (difference) *difference = 0.f;
        return 0;
    }
    if (!image) return 0;
    const auto step = detector.Feed(*image);
    if (moved) *moved = step.moved ? 1 : 0;
    if (difference) *difference = step.difference;
    return step.capture ? 1 : 0;
}

int Vistrel_AutoPage(const cv::Mat* image, unsigned char* moved, float* difference, int reset) {
    return qm::engine::GuardEntry("Vistrel_AutoPage", 0, [&] { return AutoPage(image, moved, difference, reset); });
}
