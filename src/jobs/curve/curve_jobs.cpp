/*
 * Builds the requests for the two curve jobs and runs them on the job's side. ConnectCurveJobModes
 * registers a handler per mode; each handler first fetches a CurveJobSetup on the interface thread
 * and then works on that copy. The search hands its dots back through deliverDots, while
 * flattening passes the edited dots to FinishPage through a ManualPageFlattener. The request's
 * flags are read by position, so the request builders and the Run functions must agree on them.
 */
#include "jobs/curve/curve_jobs.h"

#include <QFile>

#include "jobs/runner/job_context.h"
#include "jobs/runner/job_modes.h"
#include "jobs/runner/job_operator.h"

namespace qm {

JobRequest AutoCurveDotsRequest(const QString& source, bool split) {
    JobRequest request = JobRequest::Mode(JobModeAutoCurveDots, split ? 1 : 0, 0, 0, 0, 0);
    request.Text1 = source;
    return request;
}

// Clearing first keeps the dots of an earlier search out of this result.
void RunAutoCurveDotsJob(const JobRequest& request, JobContext& job, CurveDots& dots) {
    dots.Clear();
    const bool found = Vistrel_SetCurveDotAuto(QFile::encodeName(request.Text1).toStdString(), request.Flag(1) != 0, dots);
    job.SetResult(found ? JobSucceeded : JobFailed);
}

JobRequest ManualFlattenRequest(bool split, bool removeFinger, bool secondFlag) {
    return JobRequest::Mode(JobModeManualFlatten, split ? 1 : 0, removeFinger ? 1 : 0, 1, secondFlag ? 1 : 0, 0);
}

void RunManualFlattenJob(const JobRequest& request, const CurveDots& dots, PageFinishing page, JobContext& job) {
    const bool split = request.Flag(1) != 0;
    // SetSplit changes the dots, so it works on a copy, and the usability check comes after it
    // because it must judge the dots with the requested split.
    CurveDots along = dots;
    along.SetSplit(split);
    if (!along.Usable()) {
        job.SetResult(JobFailed);
        job.SetText(QStringLiteral("The curves do not describe a page."));
        return;
    }
    // 0 stands for a split page and 1 for a single one. The page and its settings each hold the
    // value and must agree.
    page.processType = split ? 0 : 1;
    page.settings.processType = page.processType;
    page.settings.removeFinger = request.Flag(2) != 0;
    page.keepPageOnFailure = true;
    page.flattener = ManualPageFlattener(along);
    const PageOutcome outcome = FinishPage(page);
    job.SetResult(outcome.result == 0 ? JobSucceeded : JobFailed);
    if (outcome.result != 0) job.SetText(outcome.error);
}

// The local values are filled through a reference, so RunOnInterfaceThread must not return before
// its function has run. Without a setup function the job gets default values.
void ConnectCurveJobModes(JobModeTable& table, std::function<CurveJobSetup()> setup) {
    auto taken = [setup](JobContext& job) {
        CurveJobSetup values;
        if (setup) job.Operator().RunOnInterfaceThread([&] { values = setup(); });
        return values;
    };
    table.Connect(JobModeAutoCurveDots, [taken](const JobRequest& request, JobContext& job) {
        const CurveJobSetup values = taken(job);
        JobRequest withSource = request;
        // A path in the request wins over the page being edited.
        if (withSource.Text1.isEmpty()) withSource.Text1 = values.page.sourcePath;
        CurveDots dots;
        RunAutoCurveDotsJob(withSource, job, dots);
        // Called after a failed search too, so the receiver must cope with an empty set of dots.
        if (values.deliverDots) job.Operator().RunOnInterfaceThread([&] { values.deliverDots(dots); });
    });
    table.Connect(JobModeManualFlatten, [taken](const JobRequest& request, JobContext& job) {
        const CurveJobSetup values = taken(job);
        RunManualFlattenJob(request, values.dots, values.page, job);
    });
}

}  // namespace qm
