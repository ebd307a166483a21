#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <opencv2/core.hpp>

#include "imaging/scene/book_scene.h"

namespace qm::scene {

struct AnimationParams {
    std::uint64_t seed = 1;
    double restSeconds = 4.0;   // the book lies still this long ...
    double turnSeconds = 1.2;   // ... then a page is turned over in this time
    bool hands = false;         // a hand holds the page edges and turns the page
    bool laserLine = false;
    double frameNoise = 1.5;    // per-frame sensor noise (sigma, grey levels)
    BookSceneParams scene;      // the book; outputSize is replaced by each frame's size
};

// Where the animation stands at a time: `spread` counts the page turns completed; while
// `turning`, the page of spread `spread` is sweeping over and `progress` runs 0 → 1.
struct AnimationPhase {
    int spread = 0;
    bool turning = false;
    double progress = 0;
};

// Frame source of the virtual document camera: the book at rest, then every
// restSeconds + turnSeconds a page turn after which new pages lie open. Resting frames
// are rendered once per spread and size and reused, so a frame at rest costs a copy
// plus noise; only turn frames draw the moving page. Thread-safe.
class BookAnimation {
public:
    explicit BookAnimation(AnimationParams params = {});
    ~BookAnimation();
    BookAnimation(const BookAnimation&) = delete;
    BookAnimation& operator=(const BookAnimation&) = delete;

    // The frame at `seconds` since the start, CV_8UC3 BGR of `size` (the caller's copy).
    // Empty for a size outside 64..12000 pixels or when the picture cannot be made (no
    // QGuiApplication in the process, out of memory).
    // When `stop` is given and raised meanwhile, drawing ends at its next stage and the
    // frame is empty: a spread at still size takes seconds, and a closing camera must
    // not wait for it.
    cv::Mat frameAt(double seconds, cv::Size size, const std::atomic<bool>* stop = nullptr);

    AnimationPhase phaseAt(double seconds) const;
    int turnsStartedBy(double seconds) const;
    int turnsCompletedBy(double seconds) const;

    void setLaserLine(bool on) { laser_.store(on); }
    bool laserLine() const { return laser_.load(); }
    void setHands(bool on) { hands_.store(on); }
    bool hands() const { return hands_.load(); }
    const AnimationParams& params() const { return params_; }

private:
    struct Cache;
    cv::Mat renderFrame(double seconds, cv::Size size, const std::atomic<bool>* stop);
    AnimationParams params_;
    std::atomic<bool> laser_;
    std::atomic<bool> hands_;
    std::atomic<bool> closing_{false};  // stops the spreads drawn ahead in the background
    std::mutex mutex_;
    std::unique_ptr<Cache> cache_;
};

}  // namespace qm::scene
