/*
 * Watches camera frames for a turned page and triggers a capture when the detect hook asks for
 * one. The scanner requests a single snapshot, the frame supplier fills it through Offer, and the
 * loop takes it, judges it and requests the next. A capture runs through a countdown, a posted
 * request and a wait for CaptureHandled. Two flags end the thread: m_stop lets a capture already
 * begun finish, while m_abandon cuts its waits short as well.
 */
#include "pipeline/capture/page_turn_scanner.h"

#include "imaging/log/qm_log.h"

#include <chrono>

namespace qm::capture {

void SnapshotSlot::Request()
{
    m_requested = true;
}

void SnapshotSlot::Cancel()
{
    m_requested = false;
    std::lock_guard lock(m_mutex);
    m_snapshot.reset();
}

bool SnapshotSlot::Offer(const cv::Mat& frame)
{
    // The exchange lets one request accept one frame. Without a request the frame is turned down
    // before the costly clone.
    if (!m_requested.exchange(false)) return false;
    // Cloned because a cv::Mat copy would share pixels with the caller's frame, and before locking
    // so that Take is not held up.
    cv::Mat copy = frame.clone();
    std::lock_guard lock(m_mutex);
    m_snapshot = std::move(copy);
    return true;
}

std::optional<cv::Mat> SnapshotSlot::Take()
{
    std::lock_guard lock(m_mutex);
    std::optional<cv::Mat> snapshot = std::move(m_snapshot);
    // A moved-from optional still counts as filled, so without the reset the next Take would
    // return an emptied picture.
    m_snapshot.reset();
    return snapshot;
}

// The slot is held by reference and must outlive the scanner.
PageTurnScanner::PageTurnScanner(SnapshotSlot& snapshots, Hooks hooks, PageTurnTimings timings)
    : m_snapshots(snapshots), m_hooks(std::move(hooks)), m_timings(timings)
{
}

PageTurnScanner::~PageTurnScanner()
{
    m_abandon = true;
    m_stop = true;
    m_wake.notify_all();
    Join();
}

void PageTurnScanner::Join()
{
    if (m_thread.joinable()) m_thread.join();
}

void PageTurnScanner::Start()
{
    // A previous run that is finishing its last capture is waited for, unless it is
    // waiting for the UI thread (this is the UI thread): then it is abandoned.
    if (m_thread.joinable()) {
        m_abandon = true;
        m_wake.notify_all();
        Join();
    }
    // Cleared after the join, since the previous thread still reads these flags until it ends.
    m_stop = false;
    m_abandon = false;
    m_finished = false;
    // The order matters: an old frame is dropped and the detector reset before a new frame is
    // requested, so the run starts on a fresh picture.
    m_snapshots.Cancel();
    if (m_hooks.reset) m_hooks.reset();
    m_snapshots.Request();
    m_thread = std::thread([this] { Loop(); });
}

// Does not join, so the caller is not blocked; the thread may still be completing a capture when
// this returns.
void PageTurnScanner::Stop()
{
    m_stop = true;
    m_snapshots.Cancel();
    m_wake.notify_all();
    if (m_hooks.reset) m_hooks.reset();
}

void PageTurnScanner::CaptureHandled()
{
    {
        std::lock_guard lock(m_mutex);
        m_captureHandled = true;
    }
    m_wake.notify_all();
}

// True when the full time passed and the loop may go on. With evenWhenStopping a stop neither
// shortens the sleep nor makes it fail; abandoning does both.
bool PageTurnScanner::Sleep(int ms, bool evenWhenStopping)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                    [&] { return m_abandon.load() || (!evenWhenStopping && m_stop.load()); });
    return !m_abandon && (evenWhenStopping || !m_stop);
}

void PageTurnScanner::Loop()
{
    auto photographing = [this] { return m_hooks.photographing && m_hooks.photographing(); };
    while (!m_stop) {
        std::optional<cv::Mat> snapshot = m_snapshots.Take();
        // Without a snapshot the earlier request is still open, so the loop just waits. A frame
        // taken during a capture is discarded and requested anew.
        if (!snapshot || photographing()) {
            if (snapshot) m_snapshots.Request();  // look again once the capture is done
            if (!Sleep(m_timings.idleMs)) break;
            continue;
        }
        const Step step = m_hooks.detect ? m_hooks.detect(*snapshot) : Step{};
        qmWriteInfo(2, "(%s) Vistrel_AutoPage fDif:%f", "CDlg_Camera::AutoPage_ForThread", double(step.difference));
        // Asked again because a capture may have begun while detect was running.
        if (step.capture && !photographing()) {
            qmWriteInfo(4, "Auto Page: we can scan image now");
            if (m_hooks.showStatus) m_hooks.showStatus(AutoScanStatus::Scanning);
            // From here the capture is taken even when scanning is stopped meanwhile.
            for (int progress : {10, 20, 30}) {
                if (m_hooks.showProgress) m_hooks.showProgress(progress);
                // Leaves just the countdown; the m_abandon check below it then ends the thread.
                if (!Sleep(m_timings.countdownMs, true)) break;
            }
            if (m_abandon) break;
            qmWriteInfo(4, "---------------AutoPage_ForThread WM_TakePictureFromDevice-----------");
            {
                std::lock_guard lock(m_mutex);
                // Cleared before posting, otherwise a quick CaptureHandled could be wiped out and
                // the wait would run to its timeout.
                m_captureHandled = false;
            }
            if (m_hooks.postTakePicture) m_hooks.postTakePicture();
            {
                std::unique_lock lock(m_mutex);
                // The timeout keeps scanning alive if no answer comes; such a capture is still
                // counted in m_captures.
                m_wake.wait_for(lock, std::chrono::milliseconds(m_timings.captureWaitMs),
                                [this] { return m_captureHandled || m_abandon.load(); });
            }
            ++m_captures;
            if (m_hooks.showProgress) m_hooks.showProgress(0);
            // Gives the camera at most ten polls to finish, then goes on even if it is still
            // photographing.
            if (m_hooks.laserWait && m_hooks.laserWait())
                for (int i = 0; i < 10 && photographing(); ++i)
                    if (!Sleep(m_timings.laserPollMs, true)) break;
            if (m_stop) break;
            if (m_hooks.showStatus) m_hooks.showStatus(AutoScanStatus::Ready);
            if (!Sleep(m_timings.restMs)) break;
        } else if (step.moved) {
            if (m_hooks.showStatus) m_hooks.showStatus(AutoScanStatus::TurnDetected);
            if (m_hooks.showProgress) m_hooks.showProgress(0);
        }
        if (m_stop) break;
        // Requested at the end of the round, so frames from the countdown and the capture are
        // never judged as page turns.
        m_snapshots.Request();
    }
    // Reached from each break as well, so the flag is set however the loop ends.
    m_finished = true;
}

}  // namespace qm::capture
