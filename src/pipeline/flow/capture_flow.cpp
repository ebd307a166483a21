/*
 * Takes a capture from the arriving still to its finished page records. Start stores a Capture
 * under a new id and hands the still to the pipeline, whose signals drive the rest: OnStillSaved
 * records the pages and queues their finishing, OnPageFinished handles the outcome of a page, and
 * OnPagesDone leads to End, which picks the selection and releases the capture. The handlers find
 * their capture by id in m_captures and look up book and pages afresh, since both may be deleted
 * in between. FinishInterruptedPages joins this path at the finishing step.
 */
#include "pipeline/flow/capture_flow.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/log/app_log.h"
#include "imaging/log/qm_log.h"
#include "library/paths/book_folders.h"
#include "library/paths/file_names.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "pipeline/finishing/blank_page.h"
#include "pipeline/pages/page_rows.h"
#include "pipeline/flow/flat_placeholders.h"
#include "pipeline/flow/page_pipeline.h"

namespace qm {

namespace {

constexpr const char* kAppend = "CDlg_FileList::AppendFile";

// One flag per page in book order; a set flag marks a split page, which takes two page numbers.
std::vector<bool> SplitFlags(const BookNode* book) {
    std::vector<bool> flags;
    for (const auto& page : book->pages) flags.push_back(page->PaperType);
    return flags;
}

}  // namespace

CaptureFlow::CaptureFlow(BookTree& tree, PagePipeline& pipeline, CaptureFlowHooks hooks, QObject* parent)
    : QObject(parent), m_tree(tree), m_pipeline(pipeline), m_hooks(std::move(hooks)) {
    connect(&m_pipeline, &PagePipeline::stillSaved, this, &CaptureFlow::OnStillSaved);
    connect(&m_pipeline, &PagePipeline::pageFinished, this, &CaptureFlow::OnPageFinished);
    connect(&m_pipeline, &PagePipeline::pagesDone, this, &CaptureFlow::OnPagesDone);
}

// Captures still open here will not reach End, so their release callbacks are run now.
CaptureFlow::~CaptureFlow() {
    for (auto& [id, capture] : m_captures)
        if (capture.release) capture.release();
}

void CaptureFlow::Fail(const QString& why) {
    AppLog::Global().Write("capture failed: %s", why.toUtf8().constData());
    if (m_hooks.failed) m_hooks.failed(why);
}

// Without a hook there is nothing to save, and that counts as success.
bool CaptureFlow::SaveModel() { return !m_hooks.saveModel || m_hooks.saveModel(); }

// The stored pointer may refer to a book that is gone, so it is compared and not followed: the
// tree is searched by creation time, and the node found must be the same object.
BookNode* CaptureFlow::LiveBook(const Capture& capture) const {
    BookNode* book = m_tree.FindByCreateTime(capture.bookIdentity);
    return book == capture.book ? book : nullptr;
}

// Pages are kept by id because rows shift when pages are inserted or deleted during a capture. A
// null book or an unknown id gives null.
PageRecord* CaptureFlow::Record(BookNode* book, int pageId) const {
    const int row = book ? RowOfId(&book->pages, pageId) : -1;
    return row < 0 ? nullptr : book->pages[size_t(row)].get();
}

// True means the still was accepted, not that its page is finished. A refusal calls the release
// callback at once; acceptance moves it into the capture, where End or the destructor runs it.
bool CaptureFlow::Start(StillArrival a) {
    auto refuse = [&](const char* log, bool noSelection) {
        qmWriteInfo(2, "(%s) %s", kAppend, log);
        if (noSelection && m_hooks.message) m_hooks.message("Tooltip", "NoImageSelected");
        if (a.release) a.release();
        return false;
    };
    if (a.still.empty()) return refuse("pbmp == NULL", false);
    if (!a.book || a.book->type != NodeBook) return refuse("parr == NULL", false);
    // Replacing with several documents uses the list of positions instead of the selected row. It
    // is checked in RecordDocuments, because the number of documents is not known until the still
    // is saved.
    const bool needsSelection = a.captureMode == CaptureInsertBefore || a.captureMode == CaptureInsertAfter ||
                                (a.captureMode == CaptureReplace && !a.settings.multiDocument);
    if (needsSelection && (a.selectedRow < 0 || a.selectedRow >= int(a.book->pages.size())))
        return refuse("no page selected", true);
    // Checked before a path is built from the book's folder, so a refused book gets no new file.
    if (!m_tree.IsFolderSafe(a.book)) {
        Fail(QStringLiteral("the book's folder lies outside the library"));
        if (a.release) a.release();
        return false;
    }

    const quint64 id = m_nextId++;
    Capture& c = m_captures[id];
    c.mode = a.captureMode;
    c.book = a.book;
    c.bookIdentity = a.book->createTime;
    c.selectedRow = a.selectedRow;
    c.replacePositions = a.replacePositions;
    c.settings = a.settings;
    c.release = std::move(a.release);

    const QString bookFolder = m_tree.NodeFolderPath(a.book);
    StillJob job;
    job.id = id;
    job.still = std::move(a.still);
    job.path = NewCaptureFilePath(JoinPath(bookFolder, QLatin1String(kSourceFolder)));
    job.saving = a.saving;
    job.saving.jpegQuality = a.settings.jpegQuality;
    job.saving.dpiX = a.dpiX;
    job.saving.dpiY = a.dpiY;
    job.deskew.imageMergeFlag = a.settings.imageMerge;
    job.deskew.liveProcessType = a.settings.processType;
    job.deskew.deskewCrop = a.settings.deskewCrop;
    job.deskew.multiDeskewCrop = a.settings.multiDeskewCrop;
    job.deskew.deskVal = a.settings.deskVal;
    job.deskew.sourceFolder = JoinPath(bookFolder, QLatin1String(kSourceFolder));
    job.multiDocument = a.settings.multiDocument;
    job.keepInMemory = true;
    // The resolution arrives beside the settings and is copied both here and into the still's job,
    // so that the still and the pages finished from it work with the same values.
    c.settings.dpiX = a.dpiX;
    c.settings.dpiY = a.dpiY;
    AppLog::Global().Write("AppendFile begin");
    // The capture must be complete in m_captures by now, because OnStillSaved ignores an id it
    // does not find there.
    m_pipeline.SaveStill(std::move(job));
    return true;
}

// Bundles what the pipeline needs for one page, using the settings stored with the capture rather
// than the current ones. Recovery overrides some of these fields afterwards with the page's own
// values.
PageFinishing CaptureFlow::Work(const Capture& c, BookNode* book, const QString& document, int number) const {
    PageFinishing work;
    work.bookFolder = m_tree.NodeFolderPath(book);
    work.sourcePath = document;
    work.settings = c.settings;
    work.processType = c.settings.processType;
    work.colourCode = c.settings.colourCode;
    work.pageNumber = number;
    // A kept-source page that was cut out (one or several documents) or taken through the
    // tracker is already what the operator framed: it is not brought to the nominal size.
    work.keepSourceAsIs = c.settings.multiDocument || c.settings.deskewCrop > 0 || c.settings.showFlag != 0;
    work.flattener = m_hooks.flattener;
    return work;
}

// Adds a record for each document until one fails. pageIds and `work` grow together, so the index
// the pipeline later reports for a page also finds its record id. The result is true once at least
// one page was recorded, even if a later one failed.
bool CaptureFlow::RecordDocuments(Capture& c, BookNode* book, std::vector<PageFinishing>& work) {
    const CaptureSettings& s = c.settings;
    const bool split = s.Split();
    // Every page of this capture is numbered as pages appended at the end of the book
    // would be, whatever their position: the number is fixed here, when the page is
    // recorded, not when its engine is done.
    int number = NumberAfterPages(SplitFlags(book));
    // A split page uses up two numbers: with a first number of 7, three split documents get 7, 9
    // and 11, and three single ones 7, 8 and 9.
    const int step = split ? 2 : 1;

    std::vector<int> targets;  // replace: the rows to replace, one per document
    if (c.mode == CaptureReplace) {
        if (s.multiDocument) {
            if (c.replacePositions.size() < c.documents.size()) {
                if (m_hooks.message) m_hooks.message("Tooltip", "NoImageSelected");
                return false;
            }
            for (int i = 0; i < c.documents.size(); ++i) targets.push_back(c.replacePositions[i].toInt());
        } else {
            targets.push_back(c.selectedRow);
        }
        // All rows are checked before the first page is deleted, so a bad position leaves the book
        // unchanged.
        for (int row : targets)
            if (row < 0 || row >= int(book->pages.size())) {
                if (m_hooks.message) m_hooks.message("Tooltip", "NoImageSelected");
                return false;
            }
    }

    // With row 4 selected, three documents inserted after it go to rows 5, 6 and 7; inserted
    // before it they take 4, 5 and 6 and push the selected page to 7.
    int position = c.mode == CaptureInsertAfter ? c.selectedRow + 1 : c.selectedRow;
    for (int i = 0; i < c.documents.size(); ++i) {
        const QString& document = c.documents[i];
        PageRecord* record = nullptr;
        switch (c.mode) {
        case CaptureAppend:
            record = m_tree.AddImage(document, book, book->name, split, false, false, s.processType, s.colourCode, 0, 1);
            break;
        case CaptureInsertBefore:
        case CaptureInsertAfter:
            // Documents keep their detection order: each goes after the one before.
            record = m_tree.InsertImage(document, book, position++, book->name, split, false, false, s.processType,
                                        s.colourCode, 0, 1);
            break;
        default: {
            // The new page goes into the row of the one deleted, so the rows of the remaining
            // targets still fit.
            const int row = targets[size_t(i)];
            PageRecord* old = book->pages[size_t(row)].get();
            if (m_hooks.deletePage && !m_hooks.deletePage(book, old)) {
                Fail(QStringLiteral("the page to replace could not be deleted"));
                // Pages recorded for earlier documents are kept and go on to be finished; the
                // capture ends here only if there are none.
                return !c.pageIds.empty();
            }
            record = m_tree.InsertImage(document, book, row, book->name, split, false, false, s.processType,
                                        s.colourCode, 0, 1);
            break;
        }
        }
        if (!record) break;
        c.pageIds.push_back(record->id);
        // Overwritten on each pass, so the last page recorded is the one End selects.
        c.selectId = record->id;
        work.push_back(Work(c, book, document, number));
        number += step;
    }
    return !c.pageIds.empty();
}

void CaptureFlow::OnStillSaved(quint64 id, const QStringList& documents, const QString& error) {
    auto it = m_captures.find(id);
    if (it == m_captures.end()) return;
    Capture& c = it->second;
    c.documents = documents;
    BookNode* book = LiveBook(c);
    if (!error.isEmpty()) {
        Fail(error);
        End(id);
        return;
    }
    if (!book) {
        // The book was removed while its still was being saved.
        for (const QString& document : documents) QFile::remove(document);
        Fail(QStringLiteral("the book was removed during the capture"));
        End(id);
        return;
    }
    // Without a recorded page there is nothing for the pipeline to finish, and no further signal
    // would close the capture, so it is ended here.
    std::vector<PageFinishing> work;
    if (documents.isEmpty() || !RecordDocuments(c, book, work)) {
        End(id);
        return;
    }
    // The records are saved now that their source files are on disk.
    SaveModel();
    for (int pageId : c.pageIds)
        if (m_hooks.pageRecorded) m_hooks.pageRecorded(book, Record(book, pageId));
    m_pipeline.FinishPages(id, std::move(work), documents.size() == 1);
}

// `index` is the page's position in pageIds. A negative result means the page could not be
// written; an engine failure is a separate flag, and such a page still counts as finished.
void CaptureFlow::OnPageFinished(quint64 id, int index, const QString& source, int result, bool engineFailed,
                                 const QString& error) {
    auto it = m_captures.find(id);
    if (it == m_captures.end()) return;
    Capture& c = it->second;
    BookNode* book = LiveBook(c);
    PageRecord* record = book && index < int(c.pageIds.size()) ? Record(book, c.pageIds[size_t(index)]) : nullptr;
    if (result < 0) {
        qmWriteInfo(2, "AppendFile ret:%d", -1);
        // Remembered for OnPagesDone, which then removes the records of the pages that were not
        // reached.
        c.failed = true;
        // The page is taken out again with its files: nothing stays recorded without them.
        if (record && m_hooks.deletePage) m_hooks.deletePage(book, record);
        if (!record) QFile::remove(source);
        Fail(error.isEmpty() ? QStringLiteral("the page could not be written") : error);
        return;
    }
    // Collected over all pages, so the user is told once per capture and not once per page.
    c.engineFailed = c.engineFailed || engineFailed;
    if (!record) {
        // The page was deleted while its engine worked: its new files go with it.
        if (book) {
            const QString folder = m_tree.NodeFolderPath(book);
            for (PageSide side : {PageSide::Left, PageSide::Right}) {
                QFile::remove(PageProcessedPath(folder, source, side));
                QFile::remove(PageSourceHalfPath(folder, source, side));
                QFile::remove(PageThumbnailPath(folder, source, PageFolderKind::Processed, side));
            }
        }
        return;
    }
    if (m_hooks.pageFinished) m_hooks.pageFinished(book, record);
}

void CaptureFlow::OnPagesDone(quint64 id, int finished) {
    auto it = m_captures.find(id);
    if (it == m_captures.end()) return;
    Capture& c = it->second;
    BookNode* book = LiveBook(c);
    // With four pages and finished = 1, the page at index 1 is the one that failed and was handled
    // in OnPageFinished. The loop starts at index 2 and removes the last two records, and the
    // selection returns to index 0. With finished = 0 no page id is selected.
    if (c.failed && book) {
        // Pages after the failed one never ran: their records go, their files stay.
        for (size_t i = size_t(finished) + 1; i < c.pageIds.size(); ++i)
            if (PageRecord* record = Record(book, c.pageIds[i])) {
                const int row = RowOfId(&book->pages, record->id);
                m_tree.RemoveImageAt(book, row);
            }
        c.selectId = finished > 0 ? c.pageIds[size_t(finished) - 1] : -1;
    }
    if (c.engineFailed && m_hooks.flatFailure) m_hooks.flatFailure();
    End(id);
}

// Closes a capture on success and failure alike. It is taken out of the map before the hooks run,
// so a late signal or a nested call with the same id finds nothing and the release callback runs
// once.
void CaptureFlow::End(quint64 id) {
    auto it = m_captures.find(id);
    if (it == m_captures.end()) return;
    Capture c = std::move(it->second);
    m_captures.erase(it);
    BookNode* book = LiveBook(c);
    PageRecord* select = book ? Record(book, c.selectId) : nullptr;
    // An append whose own page is gone, or was not recorded, falls back to the last page of the
    // book. The other modes then leave nothing selected.
    if (!select && book && !c.recovery && c.mode == CaptureAppend && !book->pages.empty())
        select = book->pages.back().get();
    // The blank-page check runs on the page the capture leaves selected.
    if (select && !c.recovery && c.settings.blankPaperCheck > 0) {
        const QString folder = m_tree.NodeFolderPath(book);
        bool removed = false;
        CheckBlankPage(c.settings.blankPaperCheck, folder, select->path, select->ScanPaperType, [&] {
            removed = !m_hooks.deletePage || m_hooks.deletePage(book, select);
        });
        // The deleted record must not be used again, so the selection moves to the last remaining
        // page, or to none in an empty book.
        if (removed) select = book->pages.empty() ? nullptr : book->pages.back().get();
    }
    // Saved after the blank-page check, so a page removed there is missing from the saved model as
    // well.
    SaveModel();
    if (!c.recovery) {
        qmWriteInfo(2, "(%s) ---AppendFile end----", kAppend);
        AppLog::Global().Write("AppendFile end");
    }
    // `book` is null when the book has been removed, and `select` is null when no page is left to
    // select, so the hook must accept both.
    if (m_hooks.captureEnded) m_hooks.captureEnded(book, select);
    if (c.release) c.release();
}

// Queues the pages of a book that were recorded but not finished, and returns how many, or 0 when
// there are none. They run as one capture marked as recovery, for which End skips the blank-page
// check and the fallback selection.
int CaptureFlow::FinishInterruptedPages(BookNode* book, const CaptureSettings& settings) {
    if (!book || book->type != NodeBook) return 0;
    const QString folder = m_tree.NodeFolderPath(book);
    Capture c;
    c.recovery = true;
    c.book = book;
    c.bookIdentity = book->createTime;
    c.settings = settings;
    std::vector<PageFinishing> work;
    std::vector<bool> before;
    for (const auto& page : book->pages) {
        const QString left = ProcessedLeftPath(folder, page->path);
        // A page counts as interrupted when its source exists but its left processed file is
        // missing or still holds the loading picture. Without the source there is nothing to
        // finish it from.
        const bool interrupted = QFileInfo::exists(PageSourcePath(folder, page->path)) &&
                                 (!QFileInfo::exists(left) || HoldsLoadingPicture(left));
        // Pages already queued by a capture in flight are that capture's.
        bool inFlight = false;
        for (const auto& [id, other] : m_captures)
            if (other.book == book && std::find(other.pageIds.begin(), other.pageIds.end(), page->id) != other.pageIds.end())
                inFlight = true;
        if (interrupted && !inFlight) {
            // Work copies the capture's settings, so the page's own process type is put there
            // first; the caller's settings are restored after the loop.
            c.settings.processType = page->ScanPaperType;
            // `before` holds the flags of the pages ahead of this one, so a recovered page is
            // numbered by its place in the book, unlike a new capture, which is numbered from the
            // end.
            PageFinishing w = Work(c, book, PageSourcePath(folder, page->path), NumberAfterPages(before));
            w.processType = page->ScanPaperType;
            w.colourCode = page->ColorMode;
            // Set regardless of what Work chose, since that came from the settings passed in,
            // which need not be those the page was captured with.
            w.keepSourceAsIs = true;
            work.push_back(w);
            c.pageIds.push_back(page->id);
            c.documents << w.sourcePath;
        }
        // Finished pages are added too, because they also take up numbers.
        before.push_back(page->PaperType);
    }
    if (work.empty()) return 0;
    // Counted before `work` is moved into the pipeline, which leaves it unfit for counting.
    const int count = int(work.size());
    const quint64 id = m_nextId++;
    c.settings = settings;
    m_captures[id] = std::move(c);
    AppLog::Global().Write("%d pages were not finished; finishing them again", count);
    m_pipeline.FinishPages(id, std::move(work), false);
    return count;
}

}  // namespace qm
