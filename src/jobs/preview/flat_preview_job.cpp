/*
 * Flattens one still into page files and reports the outcome as a result code and a final text.
 * The request carries the paths and switches, the setup the remaining options and the wording.
 * Output files are removed before the engine runs and again after a cancel or failure, so a left
 * page found afterwards comes from this run.
 */
#include "jobs/preview/flat_preview_job.h"

#include <QFile>

#include "jobs/runner/job_context.h"
#include "jobs/runner/job_modes.h"
#include "jobs/runner/job_operator.h"

namespace qm {
namespace {

void RemoveOutputs(const JobRequest& request)
{
    for (const QString& file : {request.Text2, request.Text3})
        if (!file.isEmpty()) QFile::remove(file);
}

}  // namespace

// All five flags are passed because JobRequest::Mode would otherwise default Flag3 to 1. Splitting
// without finger removal gives 1, 0, 0, 0, 0.
JobRequest FlatPreviewRequest(const QString& source, const QString& left, const QString& right, bool split,
                              bool removeFinger)
{
    JobRequest request = JobRequest::Mode(JobModeProcessingPreview, split ? 1 : 0, removeFinger ? 1 : 0, 0, 0, 0);
    request.Text1 = source;
    request.Text2 = left;
    request.Text3 = right;
    return request;
}

void RunFlatPreviewJob(const JobRequest& request, const FlatPreviewSetup& setup, JobContext& job)
{
    // Pages of an earlier preview must not pass for this one's.
    RemoveOutputs(request);
    if (job.CancelRequested()) {
        job.SetResult(JobCancelledByOperator);
        return;
    }
    VistrelFlatOptions options = setup.options;
    options.split = request.Flag(1) != 0;
    options.removeFinger = request.Flag(2) != 0;
    options.flagC = request.Flag(3) != 0;
    options.flagD = request.Flag(4) != 0;
    options.flagE = request.Flag(5) != 0;
    const int elapsed = Vistrel_AutoFlat_FlatPreview(request.Text1.toStdString(), request.Text2.toStdString(),
                                                     request.Text3.toStdString(), options, setup.scalePercent);
    // The engine call cannot be interrupted: Esc during it throws its pages away after.
    if (job.CancelRequested()) {
        RemoveOutputs(request);
        job.SetResult(JobCancelledByOperator);
        return;
    }
    // Only the left page is required; a missing right page does not fail the job.
    const bool written = elapsed >= 0 && QFile::exists(request.Text2);
    if (!written) RemoveOutputs(request);
    job.SetResult(written ? JobSucceeded : JobFailed);
    job.SetText(written ? setup.successText : setup.failText);
}

void ConnectFlatPreviewJobMode(JobModeTable& table, std::function<FlatPreviewSetup()> setup)
{
    table.Connect(JobModeProcessingPreview, [setup = std::move(setup)](const JobRequest& request, JobContext& job) {
        FlatPreviewSetup taken;
        // The call waits for the interface thread, so capturing the local by reference works.
        // Without a setup function the defaults stand, including 50 percent.
        if (setup) job.Operator().RunOnInterfaceThread([&] { taken = setup(); });
        RunFlatPreviewJob(request, taken, job);
    });
}

}  // namespace qm
