#include "core/base/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {
namespace {

thread_local bool t_inParallelWork = false;

// Marks the current thread as working for the duration of one copy of the work.
class WorkingScope {
public:
    WorkingScope() : m_before(t_inParallelWork) { t_inParallelWork = true; }
    ~WorkingScope() { t_inParallelWork = m_before; }
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;

private:
    const bool m_before;
};

std::size_t ThreadsFor(std::size_t requested) {
    if (t_inParallelWork) return 1;
    if (requested == 0) requested = std::max(1u, std::thread::hardware_concurrency());
    return requested;
}

}  // namespace

bool InParallelWork() { return t_inParallelWork; }

void RunOnThreads(std::size_t threads, const std::function<void()>& work) {
    // An exception leaving a helper thread would end the program: the first one thrown by
    // any copy is kept and thrown again here, on the caller's thread, once all are joined.
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto run = [&] {
        WorkingScope scope;
        try {
            work();
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < ThreadsFor(threads); ++i) helpers.emplace_back(run);
        run();
    }  // the helpers are joined here
    if (failure) std::rethrow_exception(failure);
}

void ForEachIndex(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    RunOnThreads(std::min(ThreadsFor(threads), count), [&] {
        try {
            for (std::size_t i = next++; i < count; i = next++) task(i);
        } catch (...) {
            next = count;  // the other threads take no new task
            throw;
        }
    });
}

}  // namespace qm
