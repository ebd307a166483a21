#pragma once

// The processing preview's flattening (job mode 17): a fresh still flattened at a
// reduced size into a left and a right page, so the operator can judge the background
// removal before capturing pages.

#include <QString>

#include <functional>

#include "imaging/engine/vistrel.h"
#include "jobs/runner/job_request.h"

namespace qm {

class JobContext;
class JobModeTable;

// What the job takes from the program when it starts: the flattening options of the
// settings and the words of its final text.
struct FlatPreviewSetup {
    VistrelFlatOptions options;
    int scalePercent = 50;
    QString successText;
    QString failText;
};

// The request of job mode 17: Text1 the source picture, Text2 and Text3 the left and
// right page it writes; Flag1 splits a double page, Flag2 removes fingers, Flag3 to
// Flag5 are the engine's reserved switches (off).
JobRequest FlatPreviewRequest(const QString& source, const QString& left, const QString& right, bool split,
                              bool removeFinger);

// Runs the flattening of `request` with the options of `setup` overridden by the
// request's flags. Ends with JobSucceeded when the left page was written and JobFailed
// otherwise (nothing written). A job the operator cancelled skips the flattening or
// removes what it wrote and ends with JobCancelledByOperator.
void RunFlatPreviewJob(const JobRequest& request, const FlatPreviewSetup& setup, JobContext& job);

// Connects job mode 17 of `table`. `setup` is called on the interface thread (through
// the job's operator) each time a job starts.
void ConnectFlatPreviewJobMode(JobModeTable& table, std::function<FlatPreviewSetup()> setup);

}  // namespace qm
