/*
 * Draws animation frames one after another on a worker thread and hands out copies of the newest.
 * Each pass moves the shared scene clock, draws without holding mutex_, then publishes the frame
 * with the number taken before drawing began. The destructor ends the loop and joins it, so the
 * animation and the clock must outlive the player.
 */
#include "imaging/qm/scene_player.h"

#include "imaging/scene/book_animation.h"

#include <algorithm>
#include <chrono>

namespace qm::detail {

// thread_ is the last member declared, so run() starts only when all the others are built.
ScenePlayer::ScenePlayer(qm::scene::BookAnimation& animation, cv::Size size, double framesPerSecond,
                         std::atomic<double>& sceneSeconds)
    : animation_(animation), size_(size), framesPerSecond_(framesPerSecond), sceneSeconds_(sceneSeconds),
      thread_([this] { run(); })
{
}

ScenePlayer::~ScenePlayer()
{
    running_ = false;
    stopping_ = true;  // a spread being drawn is dropped
    thread_.join();
}

bool ScenePlayer::latest(cv::Mat& out, uint64_t& sequence)
{
    std::lock_guard lock(mutex_);
    if (latest_.empty())
        return false;
    latest_.copyTo(out);
    sequence = latestSequence_;
    return true;
}

void ScenePlayer::run()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double>(1.0 / framesPerSecond_);
    auto last = Clock::now();
    while (running_) {
        const auto start = Clock::now();
        // At most two frame periods pass on the scene clock per frame: a long render
        // holds the scene still instead of skipping what happened meanwhile.
        const double step = std::min(std::chrono::duration<double>(start - last).count(), 2 * period.count());
        last = start;
        double seconds = sceneSeconds_.load();
        // On failure the exchange reloads seconds, so a step added by another player is kept and
        // this one is added to it.
        while (!sceneSeconds_.compare_exchange_weak(seconds, seconds + step)) {
        }
        const uint64_t sequence = ++started_;
        cv::Mat frame = animation_.frameAt(seconds + step, size_, &stopping_);
        // A drawing cut short by stopping_ must not be published.
        if (!running_)
            break;
        {
            std::lock_guard lock(mutex_);
            latest_ = std::move(frame);
            latestSequence_ = sequence;
        }
        // Measured from the start of the pass, so drawing time counts towards the period; a late
        // frame is followed at once by the next.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period));
    }
}

}  // namespace qm::detail
