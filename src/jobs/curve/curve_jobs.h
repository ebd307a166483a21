#pragma once

// The curve panel's two jobs. Job mode 8 finds the page outline of a page's photo as
// editable dots; job mode 13 flattens the photo again along the dots the operator
// edited and writes the page's processed files (colour mode, resolution, numbers and
// thumbnails as a captured page gets them).

#include <QString>

#include <functional>

#include "imaging/engine/curve_dots.h"
#include "jobs/runner/job_request.h"
#include "pipeline/flow/page_finishing.h"

namespace qm {

class JobContext;
class JobModeTable;

// Mode 8: Text1 the page's source photo; Flag1 split (a double page).
JobRequest AutoCurveDotsRequest(const QString& source, bool split);
// Ends with JobSucceeded and `dots` filled, or JobFailed (dots empty) when no page is found.
void RunAutoCurveDotsJob(const JobRequest& request, JobContext& job, CurveDots& dots);

// Mode 13: Flag1 split, Flag2 remove fingers, Flag3 (1) and Flag4 (the page's second
// flag) passed on as the panel gives them, Flag5 0.
JobRequest ManualFlattenRequest(bool split, bool removeFinger, bool secondFlag);
// Flattens `page.sourcePath` along `dots`. A failure leaves the page's files as they
// were. Ends with JobSucceeded, or JobFailed with the reason as the job's text.
void RunManualFlattenJob(const JobRequest& request, const CurveDots& dots, PageFinishing page, JobContext& job);

// What the curve jobs take from the program when they start (read on the interface
// thread): the page being edited with its finishing settings, the edited dots, and
// where the found dots go (called on the interface thread after a mode-8 job).
struct CurveJobSetup {
    PageFinishing page;
    CurveDots dots;
    std::function<void(const CurveDots&)> deliverDots;
};

// Connects modes 8 and 13 of `table`.
void ConnectCurveJobModes(JobModeTable& table, std::function<CurveJobSetup()> setup);

}  // namespace qm
