#pragma once

// Work spread over the machine's cores. The threads are started for one piece of work
// and joined before the call returns; the caller's thread works too. An exception thrown
// on any thread is thrown again on the caller's thread after all are joined (the first
// one; ForEachIndex then starts no further task).
//
// Work started from inside such work (a page's files turned while a batch already runs
// pages side by side) runs on the calling thread alone: the outer level already keeps
// every core busy, and more threads than cores only add switching.

#include <cstddef>
#include <functional>

namespace qm {

// Runs `work` on the calling thread and on `threads` - 1 more (0: one per core), and
// returns when every copy has returned. Each copy takes its share from a queue of its own.
void RunOnThreads(std::size_t threads, const std::function<void()>& work);

// Calls `task(i)` once for every i in [0, count), on up to `threads` threads (0: one per
// core, never more than `count`). Tasks are taken in index order.
void ForEachIndex(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

// Whether the calling thread is running work of RunOnThreads or ForEachIndex.
bool InParallelWork();

}  // namespace qm
