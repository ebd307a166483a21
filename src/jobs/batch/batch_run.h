#pragma once

#include <QStringList>

#include <functional>
#include <vector>

#include "jobs/batch/batch_page.h"

namespace qm {

class JobContext;

struct BatchRunReport {
    std::vector<BatchPageOutcome> pages;  // one per page, in page order
    bool cancelled = false;               // the operator stopped the job before the last page

    int Count(BatchPageResult result) const;
    // "<page>: <reason>" for every page that failed.
    QStringList Failures(const std::vector<BatchPage>& pages) const;
};

// Processes one page; ProcessBatchPage unless a test puts its own in.
using BatchPageStep = std::function<BatchPageOutcome(const BatchPage&)>;

// Runs the job over the pages on `setup.workers` threads at once (the calling thread is
// one of them). The progress line counts "%d/%d" in page order: it reaches n only when
// pages 1..n are done, however the threads finish. A cancel request stops the walk
// between pages; pages already started are finished, so no page is left half written.
BatchRunReport RunBatchPages(const std::vector<BatchPage>& pages, const BatchSetup& setup, JobContext& job,
                             const BatchPageStep& step = {});

}  // namespace qm
