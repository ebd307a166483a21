#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "library/paths/page_paths.h"
#include "pipeline/pages/page_file_ops.h"
#include "pipeline/pages/page_rows.h"

namespace qm {

class BookTree;

// The page list of one book without its windows: selection and the current page,
// ticks, the replace queue, deleting pages (one, the ticked ones, or half of a double
// page) and moving them, with the selection repaired after each change. It works
// directly on the book's page records; the caller saves the model after a change.
//
// Page files are deleted all or nothing per page: a page whose files could not all be
// removed keeps its record and all its files, and the outcome names the file that
// stood in the way.
class PageListModel {
public:
    explicit PageListModel(BookTree& tree, PageFileOps ops = PageFileOps::Disk());

    // Shows `book` (null or a node that is not a book: an empty list). The current page
    // becomes the selected page of the book, if any.
    void SetBook(BookNode* book);
    BookNode* Book() const { return book_; }
    PageRows* Rows() const;
    QString BookFolder() const;
    int Count() const;
    PageRecord* PageAt(int row) const { return qm::PageAt(Rows(), row); }
    int RowOf(const PageRecord* page) const { return page ? RowOfId(Rows(), page->id) : -1; }

    // Selection: the records' selected flags. The current page is the one the operator
    // last selected.
    PageRecord* SelectRow(int row) { return qm::SelectRow(Rows(), row); }
    PageRecord* SelectedPage() const { return qm::SelectedPage(Rows()); }
    int SelectedRow() const { return qm::SelectedRow(Rows()); }
    PageRecord* CurrentPage() const { return current_; }
    void SetCurrentPage(PageRecord* page) { current_ = page; }
    // Selects `row` and makes it the current page.
    PageRecord* SelectCurrent(int row);

    // Ticks.
    bool AnyTicked() const { return qm::AnyTicked(Rows()); }
    bool AllTicked() const { return qm::AllTicked(Rows()); }
    void SetAllTicked(bool ticked) { qm::SetAllTicked(Rows(), ticked); }
    std::vector<PageRecord*> TickedPages() const;

    // The replace queue: base names and positions ("%d") of the pages whose tick was
    // toggled in Replace mode. Appends the selected page unless its position is queued;
    // false when no page is selected.
    bool QueueSelectedForReplace();
    const QStringList& ReplaceBaseNames() const { return replaceNames_; }
    const QStringList& ReplacePositions() const { return replacePositions_; }
    void ClearReplaceQueue();

    // The files of a page in the order they are deleted.
    QStringList PageFiles(const PageRecord* page) const;

    struct DeleteOutcome {
        bool removed = false;      // the files and the record are gone
        QString failedPath;        // the file that could not be removed (nothing changed)
        QStringList leftOver;      // hidden aside copies that could not be deleted
    };
    // Deletes the page's files and destroys its record; no selection repair.
    DeleteOutcome DeletePageFiles(PageRecord* page);

    struct RemoveOutcome {
        DeleteOutcome deletion;
        PageRecord* selected = nullptr;  // the page selected and current afterwards
        bool nowEmpty = false;
    };
    // Deletes one page and selects the page now at its row, or the last page.
    RemoveOutcome RemovePage(PageRecord* page);

    struct DeleteTickedOutcome {
        int deleted = 0;
        QStringList failedPaths;  // one per page that was kept
        PageRecord* selected = nullptr;
        bool nowEmpty = false;
    };
    // Deletes every ticked page in book order, then selects the row just before the last
    // deleted page (0 when that is below 1, the last row when beyond the end).
    DeleteTickedOutcome DeleteTickedPages();

    struct HalfOutcome {
        bool done = false;
        QString failedPath;
    };
    // Deletes the left or right half of a double page. Deleting the left half moves the
    // right files to the left names. The page becomes a single page (ScanPaperType 1);
    // its split flag stays. On failure nothing changes.
    HalfOutcome DeleteHalf(PageRecord* page, PageSide side);

    // Moving the current page. The moved page stays the current and selected page and
    // keeps its tick; moving to the top or the bottom records it anew (new id).
    enum class MoveOutcome { Moved, NoPage, AlreadyFirst, AlreadyLast };
    MoveOutcome MoveUp();
    MoveOutcome MoveDown();
    MoveOutcome MoveToTop();
    MoveOutcome MoveToBottom();

private:
    MoveOutcome Exchange(int step);
    MoveOutcome MoveToEnd(bool top);
    void Forget(const PageRecord* page);
    void DestroyRecord(PageRecord* page);

    BookTree& tree_;
    PageFileOps ops_;
    BookNode* book_ = nullptr;
    PageRecord* current_ = nullptr;
    QStringList replaceNames_;
    QStringList replacePositions_;
};

}  // namespace qm
