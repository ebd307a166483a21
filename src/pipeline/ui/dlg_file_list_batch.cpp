// The batch jobs of the batch panel over the ticked pages: the page files change on the
// job's worker threads; the records, the list and the preview on the interface thread
// before and after the waiting window.
#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "core/base/stored_number.h"
#include "jobs/batch/batch_run.h"
#include "jobs/runner/job_context.h"
#include "library/model/app_model.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

#include <thread>

namespace qm {
namespace {

BatchSetup SetupFor(const JobRequest& request, const AppSettings& s, const QString& folder, int rows) {
    BatchSetup setup;
    setup.bookFolder = folder;
    setup.mode = request.WMode;
    setup.colourCode = request.JobColourCode;
    setup.rotateOperation = request.RotateArg;
    setup.cropKind = request.CropArgs[0];
    setup.margins = {request.CropArgs[1], request.CropArgs[2], request.CropArgs[3], request.CropArgs[4]};
    setup.tone = request.BdqArgs;
    setup.blackWhiteThreshold = TextToInt(s.Threshold_FlatToBlackWhite);
    setup.dpiX = TextToInt(s.DPIX);
    setup.dpiY = TextToInt(s.DPIY);
    setup.jpegQuality = std::clamp(TextToInt(s.ImageQuality), 1, 100);
    setup.addPageIndex = TextToInt(s.AddPageIndex);
    setup.listRowCount = rows;
    setup.workers = std::max(2, int(std::thread::hardware_concurrency()));
    return setup;
}

}  // namespace

int CDlg_FileList::RunBatchJob(const JobRequest& request) {
    if (request.WMode < JobModeBatchColour || request.WMode > JobModeBatchAdjust) return JobNoResult;
    if (!Book()) return JobNoResult;
    // The waiting window is modal, so the ticked records stay while the job runs.
    const std::vector<PageRecord*> ticked = m_model.TickedPages();
    if (ticked.empty()) return JobNoResult;
    std::vector<BatchPage> pages;
    for (const PageRecord* page : ticked) pages.push_back({page->path, page->ColorMode});
    const BatchSetup setup = SetupFor(request, m_host.Model().settings, Folder(), PageCount());

    // No file may be held open by the preview while it is replaced.
    const int selectedId = m_currentPageId;
    if (m_preview) m_preview->ClearImages();
    BatchRunReport report;
    const int result = RunJob(request, [&](JobContext& job) {
        report = RunBatchPages(pages, setup, job);
        job.SetResult(report.Count(BatchPageResult::Failed) > 0 ? JobFailed : JobSucceeded);
    });

    if (request.WMode == JobModeBatchColour) {
        bool recorded = false;
        for (size_t i = 0; i < ticked.size() && i < report.pages.size(); ++i)
            if (report.pages[i].result == BatchPageResult::Changed) {
                ticked[i]->ColorMode = setup.colourCode;
                recorded = true;
            }
        if (recorded) Save();
    }
    m_thumbnails->Clear();
    const int row = RowOfId(m_model.Rows(), selectedId);
    if (PageRecord* page = row >= 0 ? m_model.SelectCurrent(row) : CurrentPage()) ShowPage(page);
    m_list->update();
    const QStringList failures = report.Failures(pages);
    if (!failures.isEmpty())
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "BatchProcessFailed", "These pages could not be changed and were left as they were:") +
                    u'\n' + failures.join(u'\n'));
    return result;
}

QStringList CDlg_FileList::TickedHalfFiles() const {
    QStringList files;
    if (!Book()) return files;
    for (const PageRecord* page : m_model.TickedPages())
        for (const PageSide side : {PageSide::Left, PageSide::Right}) files << PageProcessedPath(Folder(), page->path, side);
    return files;
}

}  // namespace qm
