/*
 * Maps mode numbers to job bodies and runs them with logging and an exception boundary.
 * RunJobRequest asks the table for a body already bound to its request, then hands it to
 * RunJobBody. A mutex guards the map but is not held while a job runs, so modes can be connected
 * or disconnected meanwhile.
 */
#include "jobs/runner/job_modes.h"

#include <exception>

#include "core/log/app_log.h"
#include "jobs/runner/job_context.h"

namespace qm {

bool IsListedJobMode(int mode) {
    switch (mode) {
    case JobModeAutoFlatten:
    case JobModeLoadFiles:
    case JobModeLoadFolder:
    case JobModeImportFolderAsBook:
    case JobModeReflattenTicked:
    case JobModeExportTicked:
    case JobModeAutoCurveDots:
    case JobModeExportAll:
    case JobModeBarcodeReport:
    case JobModeManualFlatten:
    case JobModeProcessingPreview:
    case JobModeSetPageKind:
    case JobModeColourCurrent:
    case JobModeBatchColour:
    case JobModeBatchRotate:
    case JobModeBatchCrop:
    case JobModeBatchAdjust:
        return true;
    default:
        return false;
    }
}

bool JobModeTable::Connect(int mode, JobModeBody body) {
    // An empty body is refused too, and an earlier connection then stays in place.
    if (!IsListedJobMode(mode) || !body) return false;
    std::lock_guard lock(m_mutex);
    m_bodies[mode] = std::move(body);
    return true;
}

void JobModeTable::Disconnect(int mode) {
    std::lock_guard lock(m_mutex);
    m_bodies.erase(mode);
}

bool JobModeTable::IsConnected(int mode) const {
    std::lock_guard lock(m_mutex);
    return m_bodies.count(mode) > 0;
}

JobBody JobModeTable::BodyFor(const JobRequest& request) const {
    JobModeBody body;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_bodies.find(request.WMode);
        if (found == m_bodies.end()) return {};
        // Copied under the lock, so a later Disconnect or replacement does not affect a job
        // already handed out.
        body = found->second;
    }
    // The request is captured by value, so the job may outlive the caller's copy.
    return [body = std::move(body), request](JobContext& context) { body(request, context); };
}

JobModeTable& JobModeTable::Shared() {
    static JobModeTable table;
    return table;
}

void RunJobBody(const JobBody& body, JobContext& context) {
    if (!body) return;
    AppLog::Global().Write("ProcessWaittingModeJob() begin");
    try {
        body(context);
    } catch (const std::exception& error) {
        AppLog::Global().Write("ProcessWaittingModeJob() failed: %s", error.what());
        // Overrides a result the body set before it threw; the progress text stays as it was.
        context.SetResult(JobFailed);
    } catch (...) {
        AppLog::Global().Write("ProcessWaittingModeJob() failed");
        context.SetResult(JobFailed);
    }
    AppLog::Global().Write("ProcessWaittingModeJob() End");
}

void RunJobRequest(const JobRequest& request, JobContext& context, const JobModeTable& table) {
    if (request.WMode == JobModeNone) return;
    const JobBody body = table.BodyFor(request);
    // The context's result is left untouched here, so a fresh context still reads JobNoResult.
    if (!body) {
        AppLog::Global().Write("ProcessWaittingModeJob() mode %d has no job", request.WMode);
        return;
    }
    RunJobBody(body, context);
}

}  // namespace qm
