// The page list's long operations. Each runs as a job of the waiting window: the work
// runs on the job's worker thread and touches files only, reports "%d/%d" progress and
// stops between items when the operator presses Esc; the book's records are changed on
// the user-interface thread (through the job's operator or after the window closed).
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>

#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "core/base/stored_number.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_operator.h"
#include "jobs/ui/dlg_waitting.h"
#include "library/model/app_model.h"
#include "pipeline/barcode/barcode_report.h"
#include "pipeline/finishing/page_reflatten.h"
#include "pipeline/pages/page_import.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

// Switches the main window to its busy mode, shows the waiting window and restores the earlier
// mode afterwards. The call is held in exec until the window closes, and callers rely on that:
// their job bodies capture local variables by reference and the results are read after the return.
int CDlg_FileList::RunJob(const JobRequest& request, JobBody body) {
    const int previousMode = m_host.ViewModeValue();
    m_host.SetViewMode(ViewBusy);
    CDlg_Waitting wait(m_host.Model().texts, m_host.Model().settings.LanguageMode, window());
    wait.SetJobRequest(request);
    wait.SetJobBody(std::move(body));
    // An optional hook that gets the window once the request and body are set, but before it is
    // shown.
    if (prepareJobWindow) prepareJobWindow(wait);
    wait.exec();
    m_host.SetViewMode(previousMode);
    return wait.JobResult();
}

QString CDlg_FileList::JobText(const char* key) const {
    return m_host.Model().texts.Text(QStringLiteral("WaittingDlg"), QString::fromLatin1(key));
}

// Lets a job's worker ask the operator a question, with the message box opened on the interface
// thread. The answer is read right after the hand-over, so that call must have finished by then;
// it stays false if the question was never put.
bool CDlg_FileList::AskFromJob(JobContext& job, const QString& title, const QString& text) {
    bool ok = false;
    job.Operator().RunOnInterfaceThread([&] { ok = Message(title, text, true); });
    return ok;
}

// Without a file chooser nothing happens, and declining the options ends the command before any
// file is asked for. An empty choice is dropped by ImportFiles.
void CDlg_FileList::LoadFiles() {
    if (!chooseFiles) return;
    // The colour mode and page kind of the imported pages are chosen first.
    if (confirmLoadOptions && !confirmLoadOptions()) return;
    ImportFiles(chooseFiles(), JobModeLoadFiles);
}

void CDlg_FileList::LoadFolder() {
    if (!chooseFolder) return;
    const QString folder = chooseFolder();
    if (folder.isEmpty()) return;
    // The folder's pictures, case-insensitively by extension; sub-folders and dot
    // entries are skipped.
    const QDir dir(folder);
    QStringList files;
    // The name order here becomes the page order. Names are compared as text, not as numbers, so
    // "10.jpg" comes before "2.jpg".
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString suffix = entry.suffix().toLower();
        if (suffix == "jpg" || suffix == "jpeg" || suffix == "png" || suffix == "bmp" || suffix == "tif" ||
            suffix == "tiff")
            files << entry.filePath();
    }
    ImportFiles(files, JobModeLoadFolder);
}

// Works in two steps: the worker copies the pictures into the book's folder, then this thread adds
// a record for each one that succeeded. A failed file does not hold back the others.
void CDlg_FileList::ImportFiles(const QStringList& files, int mode) {
    BookNode* book = m_model.Book();
    if (!book || files.isEmpty()) return;
    const QString folder = Folder();
    const int quality = TextToInt(m_host.Model().settings.ImageQuality);
    // One slot per input file, so a result keeps its file's position. An empty string marks a file
    // that could not be imported.
    std::vector<QString> stored(size_t(files.size()));
    // Tells failed files from untouched ones, as both have empty slots. If 10 files are stopped
    // after 3, slots 3 to 9 are empty but only the first 3 are looked at.
    int reached = 0;  // the files the job came to before it ended or was stopped
    RunJob(JobRequest::Mode(mode), [&](JobContext& job) {
        int& done = reached;
        for (; done < files.size() && !job.CancelRequested(); ++done) {
            stored[size_t(done)] = ImportPageFiles(folder, files[done], quality);
            job.SetCount(done + 1, int(files.size()));
        }
        // Looks only at the files reached. One failure is enough for the job to count as failed,
        // though the good files are still recorded below.
        const bool failed = std::any_of(stored.begin(), stored.begin() + done, [](const QString& s) { return s.isEmpty(); });
        job.SetResult(failed ? JobFailed : JobSucceeded);
        if (!job.CancelRequested()) job.SetText(JobText(failed ? "Cancel" : "Success"));
    });
    // Pages are recorded in file order; files the job never reached are left alone.
    QStringList failed;
    bool added = false;
    for (int i = 0; i < reached; ++i) {
        if (stored[size_t(i)].isEmpty()) {
            failed << files[i];
            continue;
        }
        m_host.Model().tree.AddImage(stored[size_t(i)], book, book->name, false, false, false, 2, 1, 0, 0);
        added = true;
    }
    if (added) Save();
    AfterLoad();
    if (!failed.isEmpty())
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "FailToImportFiles", "These files could not be imported:") + u'\n' + failed.join(u'\n'));
}

// Hands the list the model's new rows, then in browse mode opens the last page, which is where
// added pages land. The page count is tested first, so the index of the last page is valid and its
// record can be used.
void CDlg_FileList::AfterLoad() {
    m_list->SetItems(m_model.Rows(), Folder());
    if (PageCount() > 0 && m_host.BrowseFlag()) {
        m_host.EnterBrowseView();
        PageRecord* last = m_model.SelectCurrent(PageCount() - 1);
        m_list->ScrollToEnd();
        ShowPage(last);
        m_currentPageId = last->id;
        if (m_preview) m_preview->SelectView(CDlg_ImgPreview::ViewSource);
    }
    RefreshListButtons();
}

// Everything the worker needs, paths and settings, is collected here before the job starts, so the
// worker reads no page record.
void CDlg_FileList::FlattenTicked() {
    // Pages that keep their source (process type 2) are not flattened.
    std::vector<ReflattenPage> pages;
    const QString folder = Folder();
    for (const PageRecord* page : m_model.TickedPages())
        if (page->ScanPaperType != 2)
            pages.push_back({PageSourcePath(folder, page->path), PageProcessedPath(folder, page->path, PageSide::Left),
                             PageProcessedPath(folder, page->path, PageSide::Right), page->PaperType});
    ReflattenSetup setup;
    setup.bookFolder = folder;
    // Only the value 2 selects the second order; any other setting, including an empty one, gives
    // 1.
    setup.options.pageOrder = TextToInt(m_host.Model().settings.ImageXuLie) == 2 ? 2 : 1;
    setup.options.removeEdge = TextToInt(m_host.Model().settings.RemoveEdge) > 0;
    setup.addPageIndex = TextToInt(m_host.Model().settings.AddPageIndex);
    setup.listRowCount = PageCount();
    setup.engine = flattenEngine;
    std::atomic<int> failures{0};
    // Set when the operator has agreed and the preview is emptied. After the job it tells whether
    // there is anything to refresh.
    bool cleared = false;
    RunJob(JobRequest::Mode(JobModeReflattenTicked), [&](JobContext& job) {
        const QString question = Text("MessageBox", "Flat_Tooltip") + u'\n' + Text("MessageBox", "Click_Tooltip");
        // An empty list ends the job as cancelled without putting the question.
        if (pages.empty() || !AskFromJob(job, Text("MessageBox", "Flat_Caption"), question)) {
            job.SetText(JobText("Cancel"));
            return;
        }
        // The preview belongs to the interface thread and must release the pictures before the
        // loop below rewrites them.
        job.Operator().RunOnInterfaceThread([&] {
            if (m_preview) m_preview->ClearImages();
            cleared = true;
        });
        for (size_t i = 0; i < pages.size() && !job.CancelRequested(); ++i) {
            if (ReflattenOnePage(pages[i], setup) < 0) ++failures;
            job.SetCount(int(i + 1), int(pages.size()));
        }
        if (!job.CancelRequested()) job.SetText(JobText("Success"));
    });
    // Nothing was flattened in this case, so the thumbnails and the preview are still right.
    if (!cleared) return;
    m_thumbnails->Clear();
    m_list->update();
    // Needed even when the operator stopped the job halfway, because the preview was emptied
    // before the first page.
    if (PageRecord* page = CurrentPage()) ShowPage(page);
    if (failures > 0) Message(Text("MessageBox", "Error"), Text("MessageBox", "FlatFailTooltip"));
}

// Writes the single or double choice and the page kind into every ticked record after one
// confirmation. No file is touched, so the preview and the thumbnails stay as they are.
void CDlg_FileList::MarkTickedPages(bool split, int kind) {
    if (!RequireTickedPage(QString())) return;
    // The waiting window is modal, so no record goes away while the job runs.
    const std::vector<PageRecord*> ticked = m_model.TickedPages();
    JobRequest request = JobRequest::Mode(JobModeSetPageKind, split ? 1 : 0);
    request.PageKind = kind;
    bool changed = false;
    RunJob(request, [&](JobContext& job) {
        const QString question = Text("MessageBox", "PagePropSetting") + u':' +
                                 (split ? Text("AddStemple", "DoublePage", "Double page")
                                        : Text("AddStemple", "SinglePage", "Single page")) +
                                 QStringLiteral("?\n") + Text("MessageBox", "Click_Tooltip");
        if (!AskFromJob(job, Text("Setting", "Caption"), question)) {
            job.SetText(JobText("Cancel"));
            return;
        }
        // The records belong to the interface thread: the worker walks the ticked pages
        // and hands them over in batches, so a long book neither blocks the window nor
        // costs one thread switch per page.
        constexpr size_t kBatch = 256;
        size_t from = 0;
        while (from < ticked.size() && !job.CancelRequested()) {
            // For 600 pages the batches are 0 to 255, 256 to 511 and 512 to 599, with progress
            // shown as 256, 512 and 600. A stop takes effect between batches and keeps the marks
            // already set.
            const size_t to = std::min(ticked.size(), from + kBatch);
            job.Operator().RunOnInterfaceThread([&] {
                for (size_t i = from; i < to; ++i) {
                    ticked[i]->PaperType = split;
                    ticked[i]->ScanPaperType = kind;
                }
                changed = true;
            });
            from = to;
            job.SetCount(int(from), int(ticked.size()));
        }
        if (!job.CancelRequested()) job.SetText(JobText("Success"));
    });
    // False when the operator declined or stopped before the first batch; a partly finished run is
    // still saved.
    if (!changed) return;
    Save();
    m_list->update();
    if (const PageRecord* page = CurrentPage()) m_host.EnableAssist(page->ScanPaperType);
}

// Asks for the report's path, runs the recognition as a job and reports the result once the
// waiting window has closed.
void CDlg_FileList::Barcode() {
    if (!CurrentPage()) return;
    if (!RequireTickedPage(QString())) return;
    // Emptied first, so a cancelled choice leaves no path from an earlier report behind.
    m_reportPath.clear();
    const QString chosen = chooseReportPath ? chooseReportPath() : QString();
    if (chosen.isEmpty()) return;
    m_reportPath = WithReportExtension(chosen);
    // The book tree is read here on the interface thread; the worker gets only the collected
    // input.
    const BarcodeInput input = CollectBarcodeInput(m_host.Model().tree, m_host.SelectedTreeNode());
    BarcodeOutcome outcome;
    RunJob(JobRequest::Mode(JobModeBarcodeReport), [&](JobContext& job) {
        std::atomic<bool> stop{false};
        BarcodeRun run;
        // The standard library may report 0 when it cannot tell the number of processors; the run
        // then still gets 2 threads. With 8 reported it gets 8.
        run.threads = std::max(2, int(std::thread::hardware_concurrency()));
        run.cancel = &stop;
        run.progress = [&job, &stop](int done, int total) {
            job.SetCount(done, total);
            // The recognition knows nothing of the job, so Esc is passed on through this flag, and
            // it is noticed only when progress is reported.
            if (job.CancelRequested()) stop = true;
        };
        outcome = ProcessBarcodeRecognition(input, m_reportPath, run);
        job.SetResult(outcome.result == BarcodeOk ? JobSucceeded : JobFailed);
        if (!job.CancelRequested()) job.SetText(JobText(outcome.result == BarcodeFailed ? "Fail" : "Success"));
    });
    switch (outcome.result) {
    case BarcodeOk:
        // The report is opened only if the operator agrees and an opener has been set.
        if (Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "OKOpenDirElseCancel"), true) && openFile)
            openFile(m_reportPath);
        break;
    case BarcodeNoCode:
        Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "BarcodeIdentificationFailure"));
        break;
    case BarcodeFailed:
        Message(Text("MessageBox", "Error"), outcome.error);
        break;
    case BarcodeInitFailed:
        Message(Text("MessageBox", "Error"), Text("MessageBox", "InitBarcodeFailed"));
        break;
    default: break;  // the node checks: nothing to report to the operator
    }
}

}  // namespace qm
