/*
 * Carries one job body on a std::thread and publishes its end through an atomic flag that Done()
 * can poll from another thread.
 */
#include "jobs/runner/job_worker.h"

#include "jobs/runner/job_context.h"

namespace qm {

JobWorker::~JobWorker() { Join(); }

bool JobWorker::Start(JobBody body, JobContext& context, std::function<void()> onDone) {
    if (m_thread.joinable()) return false;
    m_done.store(false, std::memory_order_release);
    m_thread = std::thread([this, body = std::move(body), &context, onDone = std::move(onDone)] {
        RunJobBody(body, context);
        m_done.store(true, std::memory_order_release);
        if (onDone) onDone();
    });
    return true;
}

void JobWorker::Join() {
    // onDone runs on the worker itself, and a thread cannot join itself, so a call from there
    // returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

}  // namespace qm
