#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "jobs/runner/job_request.h"

namespace qm {

class JobContext;

// A job body: the work itself, run on the worker thread.
using JobBody = std::function<void(JobContext&)>;
// The body of a job mode: receives the request's parameters too.
using JobModeBody = std::function<void(const JobRequest&, JobContext&)>;

// Which operation each job mode runs. The parts of the program that own an operation
// connect it to its mode when they are created (the page list its loading and export
// jobs, the preview its flattening, ...). A mode that is listed but not connected runs
// no job, like an unlisted one.
class JobModeTable {
public:
    // Connects `body` to `mode` (replacing an earlier one). False, connecting nothing,
    // for a number that is not a listed mode.
    bool Connect(int mode, JobModeBody body);
    void Disconnect(int mode);
    bool IsConnected(int mode) const;

    // The job the request runs, bound to its parameters; empty for -1, an unlisted mode
    // or a mode nobody connected.
    JobBody BodyFor(const JobRequest& request) const;

    // The program's one table.
    static JobModeTable& Shared();

private:
    mutable std::mutex m_mutex;
    std::map<int, JobModeBody> m_bodies;
};

// ProcessWaittingModeJob: runs the request's job (nothing for a mode without one) and
// logs its begin and end. Exceptions do not leave it: a job that throws ends with
// JobFailed.
void RunJobRequest(const JobRequest& request, JobContext& context, const JobModeTable& table);

// Runs a body the same way (log lines, exception boundary).
void RunJobBody(const JobBody& body, JobContext& context);

}  // namespace qm
