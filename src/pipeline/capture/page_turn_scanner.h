#pragma once

// Page-turn scanning: a detection thread watches snapshots of the live preview and
// takes a picture each time a newly turned page has come to rest. Snapshots come from
// the frame path through SnapshotSlot; everything the thread shows or asks of the
// windows goes through the hooks, which the window marshals to the UI thread.

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qm::capture {

// One snapshot handed from the frame path to the detection thread. The frame path
// copies a frame only while one is requested.
class SnapshotSlot {
public:
    void Request();
    void Cancel();  // clears the request and drops a snapshot not yet taken
    bool Requested() const { return m_requested; }
    // Frame path: copies the frame when a snapshot is requested and clears the request.
    bool Offer(const cv::Mat& frame);
    std::optional<cv::Mat> Take();

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    std::optional<cv::Mat> m_snapshot;
};

enum class AutoScanStatus { Ready, Scanning, TurnDetected };

struct PageTurnTimings {
    int idleMs = 100;        // no snapshot yet or a capture runs
    int countdownMs = 666;   // after each of the progress steps 10, 20, 30
    int restMs = 4000;       // after a capture
    int laserPollMs = 2000;  // laser models: wait for the capture, at most 10 times
    int captureWaitMs = 10000;  // how long the take-picture request may take to be handled
};

class PageTurnScanner {
public:
    struct Step {
        bool capture = false;  // a new page has come to rest
        bool moved = false;
        float difference = 0;
    };
    struct Hooks {
        std::function<Step(const cv::Mat&)> detect;
        std::function<void()> reset;                          // forget the detector's state
        std::function<bool()> photographing;                  // a capture is running
        std::function<void(AutoScanStatus)> showStatus;       // queued to the panel
        std::function<void(int)> showProgress;                // queued to the panel, 0...30
        std::function<void()> postTakePicture;                // message 2037; answered by CaptureHandled()
        std::function<bool()> laserWait;                      // laser model with processing type 0 or 1
    };

    PageTurnScanner(SnapshotSlot& snapshots, Hooks hooks, PageTurnTimings timings = {});
    ~PageTurnScanner();

    // Requests a snapshot, drops an old one and starts the thread.
    void Start();
    // Stops watching. A countdown that has begun still ends in its capture; the thread
    // ends after it. Never blocks on the UI thread.
    void Stop();
    // The UI thread has handled the take-picture message.
    void CaptureHandled();
    bool Running() const { return m_thread.joinable() && !m_finished; }
    int Captures() const { return m_captures; }

private:
    void Loop();
    bool Sleep(int ms, bool evenWhenStopping = false);  // false when stopping
    void Join();

    SnapshotSlot& m_snapshots;
    Hooks m_hooks;
    PageTurnTimings m_timings;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abandon{false};  // destruction: do not wait for the UI thread
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_captures{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_captureHandled = false;
    std::thread m_thread;
};

}  // namespace qm::capture
