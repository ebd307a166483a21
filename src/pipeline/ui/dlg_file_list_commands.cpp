// The main window's commands on the selected page: a quarter turn of its files and a
// new colour mode, each followed by the list's thumbnails and the preview.

#include "pipeline/ui/dlg_file_list.h"

#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "core/base/stored_number.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_request.h"
#include "library/model/app_model.h"
#include "pipeline/finishing/page_colour_change.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

// The model's current page comes first and its selected page is the fallback. With neither the
// result is null, which both commands test before they touch the page.
PageRecord* CDlg_FileList::CommandPage() const {
    return m_model.CurrentPage() ? m_model.CurrentPage() : m_model.SelectedPage();
}

// Drops the cached thumbnails of all three processed sides, since the commands may have rewritten
// any of them, and only then repaints the list. The page is shown last because the callers have
// emptied the preview.
void CDlg_FileList::RefreshPageFiles(PageRecord* page) {
    const QString folder = Folder();
    for (PageSide side : {PageSide::Left, PageSide::Right, PageSide::Whole})
        m_thumbnails->Invalidate(PageThumbnailPath(folder, page->path, PageFolderKind::Processed, side));
    m_list->update();
    ShowPage(page);
}

PageRotationResult CDlg_FileList::RotateSelectedPage(codec::ImageTurn turn) {
    PageRecord* page = CommandPage();
    if (!page || !m_model.Book()) return PageRotationResult::NoFiles;
    const AppSettings& settings = m_host.Model().settings;
    PageRotation rotation;
    rotation.bookFolder = Folder();
    rotation.pagePath = page->path;
    rotation.turn = turn;
    rotation.colourCode = page->ColorMode;
    // Type 2 marks a page that keeps its source picture; FlattenTicked leaves out the same pages.
    rotation.keptSource = page->ScanPaperType == 2;
    rotation.addPageIndex = TextToInt(settings.AddPageIndex);
    rotation.listRowCount = m_model.Count();
    // The preview lets go of the page's pictures before their files change.
    if (m_preview) m_preview->ClearImages();
    const PageRotationResult result = RotatePageFiles(rotation);
    // Runs after a failure too: the preview was emptied above, so the page has to be shown again
    // either way.
    RefreshPageFiles(page);
    if (result == PageRotationResult::Failed)
        Message(Text("MessageBox", "Warning", "Warning"), tr("The page could not be turned; its files are unchanged."));
    return result;
}

// Returns true only when the page took the new mode. Asking for the mode it already has returns
// false before the preview is emptied or a job starts.
bool CDlg_FileList::ChangeSelectedColourMode(int code) {
    PageRecord* page = CommandPage();
    if (!page || !m_model.Book() || page->ColorMode == code) return false;
    const AppSettings& settings = m_host.Model().settings;
    PageColourChange change;
    change.bookFolder = Folder();
    change.pagePath = page->path;
    change.currentCode = page->ColorMode;
    change.newCode = code;
    change.thresholdSetting = TextToInt(settings.Threshold_FlatToBlackWhite);
    change.dpiX = TextToInt(settings.DPIX);
    change.dpiY = TextToInt(settings.DPIY);
    change.addPageIndex = TextToInt(settings.AddPageIndex);
    change.listRowCount = m_model.Count();
    // The job body fills this in through a reference. Starting from Failed means a job that ends
    // without reaching the change is not taken for a success.
    ColourChangeResult outcome = ColourChangeResult::Failed;
    if (m_preview) m_preview->ClearImages();
    RunJob(JobRequest::Mode(JobModeColourCurrent, code, 0, 0, 0, 0), [&](JobContext& job) {
        job.SetText(JobText("Waitting"));
        outcome = ChangePageColourMode(change);
        const bool made = outcome == ColourChangeResult::Changed || outcome == ColourChangeResult::ThumbnailFailed;
        job.SetResult(made ? 0 : -1);
        job.SetText(JobText(made ? "Success" : "Fail"));
    });
    const bool made = outcome == ColourChangeResult::Changed || outcome == ColourChangeResult::ThumbnailFailed;
    // ThumbnailFailed counts as made, so the record takes the new code in that case as well. After
    // any other outcome it keeps the old code and nothing is saved.
    if (made) {
        page->ColorMode = code;
        Save();
    }
    RefreshPageFiles(page);
    // Reads the code back from the record, so after a failed change the window shows the old mode
    // again.
    m_host.ShowColourCode(page->ColorMode);
    return made;
}

}  // namespace qm
