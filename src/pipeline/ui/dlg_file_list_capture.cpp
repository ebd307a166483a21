// The page list's side of the capture pipeline: stills from the camera become pages of
// the shown book; the list and the preview follow the pages as they are recorded and
// finished.

#include "pipeline/ui/dlg_file_list.h"

#include <QImage>

#include <memory>

#include <opencv2/imgproc.hpp>

#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "core/base/app_message.h"
#include "imaging/log/qm_log.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_request.h"
#include "library/model/app_model.h"
#include "pipeline/capture/still_handover.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/page_pipeline.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

namespace {

// The still's pixels as BGR (or grey), copied out of the picture.
cv::Mat StillPixels(const QImage& image) {
    // A null picture gives an empty matrix, which OnStill passes on as the arrival's still.
    if (image.isNull()) return {};
    // The matrix header only borrows the picture's memory, so clone() is what makes the result
    // outlive the event. The row step has to be bytesPerLine, because QImage pads rows to 4 bytes:
    // a grey row 5 pixels wide takes 8.
    if (image.format() == QImage::Format_Grayscale8)
        return cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine())).clone();
    // Any other format is converted first; bgr is a local that dies on return, so these pixels
    // must be cloned too.
    const QImage bgr = image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    return cv::Mat(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()), size_t(bgr.bytesPerLine()))
        .clone();
}

}  // namespace

// The pipeline is built before the flow, which takes a reference to it. Both have this window as
// parent, and the hooks call back into it through the captured this.
void CDlg_FileList::CreateCaptureFlow() {
    m_pipeline = new PagePipeline(this);
    CaptureFlowHooks hooks;
    hooks.saveModel = [this] { return Save(); };
    // Both arguments are keys of the MessageBox section, not text ready to show.
    hooks.message = [this](const char* title, const char* text) {
        Message(Text("MessageBox", title), Text("MessageBox", text));
    };
    hooks.failed = [this](const QString& why) {
        Message(Text("MessageBox", "Warning", "Warning"), tr("The page could not be saved: %1").arg(why));
    };
    hooks.flatFailure = [this] {
        Message(Text("MessageBox", "Warning", "Warning"),
                Text("MessageBox", "FlatFailTooltip", "The page could not be flattened."), true);
    };
    // Recording a page selects it, finishing it only refreshes it, so a page that finishes later
    // does not pull the selection away from another one.
    hooks.pageRecorded = [this](BookNode* book, PageRecord* page) { ShowCapturedPage(book, page, true); };
    hooks.pageFinished = [this](BookNode* book, PageRecord* page) { ShowCapturedPage(book, page, false); };
    hooks.captureEnded = [this](BookNode* book, PageRecord* select) {
        // The shown book can change while a capture runs, so the hook's book is compared with it
        // before the list is touched.
        if (book != m_model.Book()) return;
        m_list->SetItems(m_model.Rows(), Folder());
        // Records of pages that never ran may be gone: the current page is taken anew.
        m_model.SetCurrentPage(select ? select : m_model.SelectedPage());
        if (select) {
            m_model.SelectCurrent(m_model.RowOf(select));
            SelectAndShow(select, false, "");
        }
        RefreshListButtons();
    };
    hooks.deletePage = [this](BookNode* book, PageRecord* page) {
        if (book == m_model.Book()) {
            const bool removed = m_model.DeletePageFiles(page).removed;
            m_list->SetItems(m_model.Rows(), Folder());
            return removed;
        }
        // A book that is not shown gets a temporary model over the same tree, so its page is
        // deleted while the shown list and selection stay as they are.
        PageListModel other(m_host.Model().tree);
        other.SetBook(book);
        return other.DeletePageFiles(page).removed;
    };
    hooks.flattener = [this](const cv::Mat& photo, const VistrelFlatOptions& options, const std::string& laser,
                             std::vector<cv::Mat>& pages) {
        // captureFlattener is looked up at each call, so setting it after the flow was built still
        // takes effect.
        return captureFlattener ? captureFlattener(photo, options, laser, pages)
                                : EnginePageFlattener()(photo, options, laser, pages);
    };
    m_flow = new CaptureFlow(m_host.Model().tree, *m_pipeline, std::move(hooks), this);
}

void CDlg_FileList::ShowCapturedPage(BookNode* book, PageRecord* page, bool select) {
    if (!page || book != m_model.Book()) return;
    const QString folder = Folder();
    // The cached thumbnails of both halves are dropped before the list repaints; the file paths
    // stay the same, so the cache could otherwise go on showing the old pictures.
    for (PageSide side : {PageSide::Left, PageSide::Right})
        m_thumbnails->Invalidate(PageThumbnailPath(folder, page->path, PageFolderKind::Processed, side));
    if (select) {
        // A new page shows the list, in the scan view too, with the page selected.
        if (isHidden()) show();
        // The list takes the new rows first, so that the page is among them when it is scrolled
        // into view.
        m_list->SetItems(m_model.Rows(), folder);
        m_model.SelectCurrent(m_model.RowOf(page));
        m_list->EnsurePageVisible(page);
        m_currentPageId = page->id;
        ShowPage(page);
    } else {
        m_list->update();
        // The preview is reloaded only if this page is still the current one.
        if (m_model.CurrentPage() == page) ShowPage(page);
    }
    RefreshListButtons();
}

void CDlg_FileList::OnStill(QEvent* event) {
    auto* still = dynamic_cast<capture::StillHandoverEvent*>(event);
    if (!still) return;
    // The capture mode is the event type's distance from the first still message: of the messages
    // 2030 to 2033, 2032 gives mode 2.
    const int mode = int(event->type()) - MsgStillInsertBefore;
    qmWriteInfo(2, "(%s) still of capture mode %d", "CDlg_FileList::OnStill", mode);
    StillArrival arrival;
    arrival.captureMode = mode;
    arrival.still = StillPixels(still->Image());
    arrival.dpiX = still->DpiX();
    arrival.dpiY = still->DpiY();
    arrival.book = m_model.Book();
    arrival.selectedRow = m_model.SelectedRow();
    arrival.replacePositions = m_model.ReplacePositions();
    arrival.settings = ReadCaptureSettings(m_host.Model().settings);
    // The still's own resolution replaces the stored one, so these lines must follow
    // ReadCaptureSettings, which assigns the whole structure.
    arrival.settings.dpiX = still->DpiX();
    arrival.settings.dpiY = still->DpiY();
    m_host.FillCaptureInputs(arrival.settings, arrival.saving);
    // The camera stays busy (its scan button off) until the page is finished.
    auto busy = std::make_shared<capture::BusyRelease>(still->TakeBusy());
    arrival.release = [busy] { busy->Release(); };
    // The arrival is moved away here, so the test uses the local mode. The replace queue is
    // cleared only when the flow accepted a mode 1 still; a refused one leaves the positions for
    // the next.
    if (m_flow->Start(std::move(arrival)) && mode == 1) m_model.ClearReplaceQueue();
}

int CDlg_FileList::FlattenSelectedAgain() {
    PageRecord* page = m_model.CurrentPage() ? m_model.CurrentPage() : m_model.SelectedPage();
    if (!page) {
        Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "NoImageSelected"));
        return -1;
    }
    if (page->ScanPaperType == 2) return -1;
    const QString folder = Folder();
    // One paper type flag for each page ahead of this one, from which its page number is worked
    // out: the fourth page collects three flags, the first none.
    std::vector<bool> before;
    for (const auto& other : m_model.Book()->pages) {
        if (other.get() == page) break;
        before.push_back(other->PaperType);
    }
    PageFinishing work;
    work.bookFolder = folder;
    work.sourcePath = PageSourcePath(folder, page->path);
    work.settings = ReadCaptureSettings(m_host.Model().settings);
    StillSaving unused;
    m_host.FillCaptureInputs(work.settings, unused);
    // Set after FillCaptureInputs, which receives the same settings and could otherwise override
    // it.
    work.settings.removeFinger = true;  // flattening again always removes fingers
    work.settings.dpiX = work.settings.dpiY = 96;  // the source keeps its own resolution
    // The process type is the inverse of the paper type flag: set gives 0, clear gives 1.
    work.processType = page->PaperType ? 0 : 1;
    work.colourCode = page->ColorMode;
    work.pageNumber = NumberAfterPages(before);
    work.flattener = captureFlattener;
    PageOutcome outcome;
    // The job body uses work and outcome by reference, so both must live until RunJob returns;
    // outcome is read only after that.
    const int result = RunJob(JobRequest::Mode(JobModeAutoFlatten, page->PaperType, 1, 0, 0, 0), [&](JobContext& job) {
        job.SetText(JobText("Waitting"));
        outcome = FinishPage(work);
        job.SetResult(outcome.result < 0 ? -1 : 0);
        job.SetText(JobText(outcome.result < 0 ? "Fail" : "Success"));
    });
    ShowCapturedPage(m_model.Book(), page, false);
    if (outcome.result < 0) {
        Message(Text("MessageBox", "Warning", "Warning"), tr("The page could not be saved: %1").arg(outcome.error));
        return -1;
    }
    // An engine failure with a saved page is only a warning, and the job's result is still
    // returned instead of -1.
    if (outcome.engineFailed)
        Message(Text("MessageBox", "Warning", "Warning"),
                Text("MessageBox", "FlatFailTooltip", "The page could not be flattened."), true);
    return result;
}

}  // namespace qm
