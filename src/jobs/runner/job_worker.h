#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "jobs/runner/job_modes.h"

namespace qm {

class JobContext;

// The worker thread of one job: runs the body, then sets the done flag and calls
// `onDone` (on the worker thread; the window turns it into a queued call). Destroying
// the worker waits for the body to return.
class JobWorker {
public:
    JobWorker() = default;
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Starts the thread; false when one was already started.
    bool Start(JobBody body, JobContext& context, std::function<void()> onDone = {});
    // JobDone.
    bool Done() const { return m_done.load(std::memory_order_acquire); }
    bool Started() const { return m_thread.joinable(); }
    // Waits for the body to return.
    void Join();

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

}  // namespace qm
