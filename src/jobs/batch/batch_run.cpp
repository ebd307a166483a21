#include "jobs/batch/batch_run.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/base/parallel_work.h"
#include "jobs/runner/job_context.h"

namespace qm {

int BatchRunReport::Count(BatchPageResult result) const {
    return int(std::count_if(pages.begin(), pages.end(), [result](const BatchPageOutcome& o) { return o.result == result; }));
}

QStringList BatchRunReport::Failures(const std::vector<BatchPage>& batch) const {
    QStringList lines;
    for (size_t i = 0; i < pages.size() && i < batch.size(); ++i)
        if (pages[i].result == BatchPageResult::Failed) lines << batch[i].path + QStringLiteral(": ") + pages[i].error;
    return lines;
}

namespace {

// Hands out pages and reports the progress in page order.
class PageQueue {
public:
    PageQueue(size_t count, JobContext& job) : m_done(count, false), m_job(job) {}

    // The next page to process, or false when none is left or the job was cancelled.
    bool Take(size_t& index) {
        if (m_job.CancelRequested()) return false;
        index = m_next.fetch_add(1);
        return index < m_done.size();
    }

    void Finish(size_t index) {
        // The text is set under the lock so two threads never report out of order;
        // SetText only copies a string.
        std::lock_guard lock(m_mutex);
        m_done[index] = true;
        const size_t before = m_reported;
        while (m_reported < m_done.size() && m_done[m_reported]) ++m_reported;
        if (m_reported != before) m_job.SetCount(int(m_reported), int(m_done.size()));
    }

    size_t Reported() {
        std::lock_guard lock(m_mutex);
        return m_reported;
    }

private:
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    std::vector<bool> m_done;
    size_t m_reported = 0;
    JobContext& m_job;
};

}  // namespace

BatchRunReport RunBatchPages(const std::vector<BatchPage>& pages, const BatchSetup& setup, JobContext& job,
                             const BatchPageStep& step) {
    BatchRunReport report;
    report.pages.resize(pages.size());
    PageQueue queue(pages.size(), job);
    auto work = [&] {
        size_t index = 0;
        while (queue.Take(index)) {
            report.pages[index] = step ? step(pages[index]) : ProcessBatchPage(pages[index], setup);
            queue.Finish(index);
        }
    };
    // Each page's own steps see they run inside this work and stay on their thread.
    RunOnThreads(std::clamp<size_t>(size_t(std::max(1, setup.workers)), 1, std::max<size_t>(1, pages.size())), work);
    report.cancelled = queue.Reported() < pages.size();
    return report;
}

}  // namespace qm
