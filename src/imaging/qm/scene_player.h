// Plays the scene renderer's book animation on a thread of its own. Drawing a new
// spread takes seconds at camera sizes; the stream never waits for it: it keeps showing
// the newest finished frame, and the scene clock waits for the renderer instead of
// jumping ahead, so page turns still play smoothly.
#pragma once

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qm::scene {
class BookAnimation;
}

namespace qm::detail {

class ScenePlayer {
public:
    // sceneSeconds is the scene clock, shared by the players of one camera so that a
    // change of size goes on where the scene was.
    ScenePlayer(qm::scene::BookAnimation& animation, cv::Size size, double framesPerSecond,
                std::atomic<double>& sceneSeconds);
    ~ScenePlayer();
    ScenePlayer(const ScenePlayer&) = delete;
    ScenePlayer& operator=(const ScenePlayer&) = delete;

    // Copies the newest frame into out; false while the first one is being drawn.
    // sequence tells when the frame's drawing began (see nextSequence).
    bool latest(cv::Mat& out, uint64_t& sequence);
    // The sequence number the next frame drawing will have: frames from it on show a
    // change made now (the laser switched).
    uint64_t nextSequence() const { return started_.load() + 1; }

private:
    void run();

    qm::scene::BookAnimation& animation_;
    const cv::Size size_;
    const double framesPerSecond_;
    std::atomic<double>& sceneSeconds_;
    std::atomic<bool> running_{true};
    std::atomic<bool> stopping_{false};  // the opposite of running_, for the renderer
    std::atomic<uint64_t> started_{0};
    uint64_t latestSequence_ = 0;
    std::mutex mutex_;
    cv::Mat latest_;
    std::thread thread_;
};

}  // namespace qm::detail
