/*
 * Checks that indexed work is spread over threads without losing or repeating an index, that
 * nested work stays on the thread that started it, and that an exception gets back to the caller.
 * Atomic counters and mutex-guarded sets collect what the tasks see, and they are checked once the
 * call has returned.
 */
#include "core/base/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qm {
namespace {

TEST(ParallelWork, EveryIndexRunsOnceWhateverTheThreadCount) {
    // The pairs include more threads than tasks, a single task, and no tasks at all, where nothing
    // may run.
    for (const auto& [count, threads] : {std::pair<std::size_t, std::size_t>{1000, 0}, {1000, 3}, {2, 8}, {1, 0}, {0, 4}}) {
        std::vector<std::atomic<int>> runs(count);
        ForEachIndex(count, threads, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " tasks, " << threads << " threads";
    }
}

TEST(ParallelWork, WorkInsideWorkStaysOnItsThread) {
    EXPECT_FALSE(InParallelWork());
    std::mutex mutex;
    std::set<std::thread::id> outerThreads;
    std::atomic<int> nestedElsewhere{0}, nestedRuns{0}, notMarked{0};
    ForEachIndex(8, 2, [&](std::size_t) {
        if (!InParallelWork()) ++notMarked;
        const std::thread::id outer = std::this_thread::get_id();
        {
            std::lock_guard lock(mutex);
            outerThreads.insert(outer);
        }
        // Eight outer tasks with four inner ones each give the 32 runs expected below.
        ForEachIndex(4, 0, [&](std::size_t) {
            ++nestedRuns;
            if (std::this_thread::get_id() != outer) ++nestedElsewhere;
        });
    });
    EXPECT_EQ(notMarked.load(), 0);
    EXPECT_EQ(nestedRuns.load(), 32);
    EXPECT_EQ(nestedElsewhere.load(), 0);
    EXPECT_LE(outerThreads.size(), 2u);
    EXPECT_FALSE(InParallelWork()) << "the mark ends with the work";
}

// A task that fails on a helper thread must not end the program: the caller gets the
// exception once every thread is joined, and no task starts after it.
TEST(ParallelWork, AnExceptionOfAnyThreadReachesTheCallerAfterAllJoined) {
    std::atomic<int> started{0};
    const auto run = [&] {
        ForEachIndex(100, 2, [&](std::size_t i) {
            ++started;
            if (i == 1) throw std::runtime_error("bad page");
            // The short sleep keeps the other thread from getting through the remaining tasks
            // before the exception stops the work, so fewer than 100 start.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_LT(started.load(), 100);
    EXPECT_FALSE(InParallelWork());
}

TEST(ParallelWork, RunOnThreadsStartsTheCopiesAskedFor) {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> copies{0};
    RunOnThreads(3, [&] {
        ++copies;
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(copies.load(), 3);
    // Three different thread ids for three copies show that no thread ran two of them.
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "the caller works too";
}

}  // namespace
}  // namespace qm
