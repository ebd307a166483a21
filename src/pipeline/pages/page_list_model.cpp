/*
 * Edits the page list of one book and keeps the page files and the records in the tree in step.
 * Deletions go through a FileTransaction first, and the record is removed or changed only once the
 * files have been dealt with, so a failed step leaves the page listed. Moves change only the order
 * of the records. current_ points into the book's rows, so it has to be cleared before its record
 * is destroyed and set again afterwards.
 */
#include "pipeline/pages/page_list_model.h"

#include <algorithm>

#include "library/tree/book_tree.h"

namespace qm {

PageListModel::PageListModel(BookTree& tree, PageFileOps ops) : tree_(tree), ops_(std::move(ops)) {}

void PageListModel::SetBook(BookNode* book) {
    // A node that is not a book counts as no book. Rows is then null and Count 0, which the other
    // methods take as nothing to do.
    book_ = book && book->type == NodeBook ? book : nullptr;
    current_ = SelectedPage();
}

PageRows* PageListModel::Rows() const { return book_ ? &book_->pages : nullptr; }

QString PageListModel::BookFolder() const { return book_ ? tree_.NodeFolderPath(book_) : QString(); }

int PageListModel::Count() const { return book_ ? int(book_->pages.size()) : 0; }

PageRecord* PageListModel::SelectCurrent(int row) {
    current_ = SelectRow(row);
    return current_;
}

std::vector<PageRecord*> PageListModel::TickedPages() const {
    std::vector<PageRecord*> ticked;
    if (const PageRows* rows = Rows())
        for (const auto& page : *rows)
            if (page->ticked) ticked.push_back(page.get());
    return ticked;
}

// Adds the selected page to two parallel lists, names and positions. Duplicates are recognised by
// position, and a page already queued still returns true.
bool PageListModel::QueueSelectedForReplace() {
    const int row = SelectedRow();
    const PageRecord* page = PageAt(row);
    if (!page) return false;
    const QString position = QString::number(row);
    if (!replacePositions_.contains(position)) {
        replaceNames_ << page->baseName();
        replacePositions_ << position;
    }
    return true;
}

void PageListModel::ClearReplaceQueue() {
    replaceNames_.clear();
    replacePositions_.clear();
}

// Lists the files of both halves without asking whether the page is split; the transaction skips
// those that don't exist.
QStringList PageListModel::PageFiles(const PageRecord* page) const {
    if (!page) return {};
    const QString folder = BookFolder();
    const QString& path = page->path;
    return {PageThumbnailPath(folder, path, PageFolderKind::Source, PageSide::Whole),
            PageThumbnailPath(folder, path, PageFolderKind::Processed, PageSide::Left),
            PageThumbnailPath(folder, path, PageFolderKind::Processed, PageSide::Right),
            PageSourcePath(folder, path),
            PageProcessedPath(folder, path, PageSide::Left),
            PageProcessedPath(folder, path, PageSide::Right),
            PageSourceHalfPath(folder, path, PageSide::Left),
            PageSourceHalfPath(folder, path, PageSide::Right)};
}

void PageListModel::Forget(const PageRecord* page) {
    if (current_ == page) current_ = nullptr;
}

// Frees the record, so `page` and other pointers to it dangle afterwards. Forget runs first to
// keep current_ from being one of them.
void PageListModel::DestroyRecord(PageRecord* page) {
    const int row = RowOfRecord(Rows(), page);
    if (row < 0) return;
    Forget(page);
    tree_.RemoveImageAt(book_, row);  // the returned record is destroyed here
}

// Any file that cannot be set aside ends the deletion with all files put back and the record
// untouched. After success `page` is no longer valid.
PageListModel::DeleteOutcome PageListModel::DeletePageFiles(PageRecord* page) {
    DeleteOutcome outcome;
    if (!page || RowOfRecord(Rows(), page) < 0) return outcome;
    FileTransaction files(ops_);
    for (const QString& path : PageFiles(page)) {
        if (!files.Remove(path)) {
            outcome.failedPath = files.FailedPath();
            return outcome;
        }
    }
    // Files that could not be deleted here are reported in leftOver but don't stop the removal:
    // their page names are already free.
    outcome.leftOver = files.Commit();
    DestroyRecord(page);
    outcome.removed = true;
    return outcome;
}

PageListModel::RemoveOutcome PageListModel::RemovePage(PageRecord* page) {
    RemoveOutcome outcome;
    // The row is looked up before the deletion, because `page` cannot be used after it.
    const int row = RowOfRecord(Rows(), page);
    if (row < 0) return outcome;
    outcome.deletion = DeletePageFiles(page);
    if (!outcome.deletion.removed) return outcome;
    outcome.nowEmpty = Count() == 0;
    if (outcome.nowEmpty) {
        current_ = nullptr;
        book_->scrollPosition = 0;
    } else {
        // The page that moved up into the freed row is selected, or the new last one. Of five
        // pages, deleting row 2 selects row 2, and deleting row 4 selects min(4, 3) = 3.
        outcome.selected = SelectCurrent(std::min(row, Count() - 1));
    }
    return outcome;
}

PageListModel::DeleteTickedOutcome PageListModel::DeleteTickedPages() {
    DeleteTickedOutcome outcome;
    PageRows* rows = Rows();
    if (!rows) return outcome;
    int lastDeletedRow = -1;
    // The row advances only past pages that stay, since a deletion shifts the following pages up.
    // Each page has its own transaction, so one failure doesn't undo or prevent the other
    // deletions.
    for (int row = 0; row < int(rows->size());) {
        PageRecord* page = (*rows)[size_t(row)].get();
        if (!page->ticked) {
            ++row;
            continue;
        }
        const DeleteOutcome deleted = DeletePageFiles(page);
        if (deleted.removed) {
            ++outcome.deleted;
            lastDeletedRow = row;  // the next page moved up into this row
        } else {
            outcome.failedPaths << deleted.failedPath;
            ++row;
        }
    }
    outcome.nowEmpty = rows->empty();
    if (outcome.nowEmpty) {
        current_ = nullptr;
        book_->scrollPosition = 0;
        return outcome;
    }
    // With nothing deleted, the selection and current_ stay as they were.
    if (outcome.deleted == 0) return outcome;
    // Selects the page before the last deleted one. With rows 1 and 3 of five ticked, the second
    // deletion happens at row 2, so row 1 is selected, which was row 2 at the start.
    int select = lastDeletedRow - 1;
    if (select < 1) select = 0;
    if (select >= int(rows->size())) select = int(rows->size()) - 1;
    outcome.selected = SelectCurrent(select);
    return outcome;
}

// Deletes one half of a page. When the left half goes, the right half's files take over the left
// names, so what remains is always under the left names.
PageListModel::HalfOutcome PageListModel::DeleteHalf(PageRecord* page, PageSide side) {
    HalfOutcome outcome;
    if (!page || RowOfRecord(Rows(), page) < 0 || side == PageSide::Whole) return outcome;
    const QString folder = BookFolder();
    const QString& path = page->path;
    const auto halves = [&](PageSide s) {
        return QStringList{PageSourceHalfPath(folder, path, s), PageProcessedPath(folder, path, s),
                           PageThumbnailPath(folder, path, PageFolderKind::Processed, s)};
    };
    // Both lists are built in the same order, so right[i] and left[i] are the same kind of file
    // and can be paired by index below.
    const QStringList left = halves(PageSide::Left);
    const QStringList right = halves(PageSide::Right);
    FileTransaction files(ops_);
    const QStringList& doomed = side == PageSide::Left ? left : right;
    for (const QString& file : doomed) {
        if (!files.Remove(file)) {
            outcome.failedPath = files.FailedPath();
            return outcome;
        }
    }
    // The left names were freed by the loop above. Both loops share one transaction, so a failed
    // move also brings back the left files already set aside.
    if (side == PageSide::Left) {
        for (int i = 0; i < left.size(); ++i) {
            if (!files.Move(right[i], left[i])) {
                outcome.failedPath = files.FailedPath();
                return outcome;
            }
        }
    }
    files.Commit();
    // Changed only after the commit, so a rolled-back attempt leaves the record as it was.
    page->ScanPaperType = 1;
    outcome.done = true;
    return outcome;
}

PageListModel::MoveOutcome PageListModel::Exchange(int step) {
    PageRows* rows = Rows();
    const int row = RowOfRecord(rows, current_);
    if (row < 0) return MoveOutcome::NoPage;
    const int target = row + step;
    if (target < 0) return MoveOutcome::AlreadyFirst;
    if (target >= int(rows->size())) return MoveOutcome::AlreadyLast;
    // The whole record travels: its files, kind, colour, tick and id stay together.
    std::swap((*rows)[size_t(row)], (*rows)[size_t(target)]);
    // The swap exchanges the rows' pointers, not the records, so current_ still points to the same
    // page and only the selected row has to follow.
    SelectRow(target);
    return MoveOutcome::Moved;
}

PageListModel::MoveOutcome PageListModel::MoveToEnd(bool top) {
    PageRows* rows = Rows();
    const int row = RowOfRecord(rows, current_);
    if (row < 0) return MoveOutcome::NoPage;
    const int last = int(rows->size()) - 1;
    if (top && row == 0) return MoveOutcome::AlreadyFirst;
    if (!top && row == last) return MoveOutcome::AlreadyLast;
    // A copy, because the original record is destroyed below while its values are still needed.
    const PageRecord old = *current_;
    // The page is inserted a second time at its new place before the old entry goes, so a failed
    // insertion leaves the list unchanged.
    PageRecord* moved = tree_.InsertImage(old.path, book_, top ? 0 : last + 1, old.bookName, old.PaperType, old.Seal,
                                          old.flag3, old.ScanPaperType, old.ColorMode, old.ItemType, 1);
    if (!moved) return MoveOutcome::NoPage;
    // InsertImage isn't given the tick, so it is carried over separately.
    moved->ticked = old.ticked;
    current_ = nullptr;
    // Inserting at the top pushes the old entry down by one; inserting at the end doesn't move it.
    // With five pages and row 2 current, the old entry is at row 3 after a move to the top and
    // still at row 2 after a move to the bottom.
    tree_.RemoveImageAt(book_, top ? row + 1 : row);
    // Looked up again because removing the old entry shifts a page moved to the bottom: in a list
    // of five it is inserted at row 5 and ends at row 4.
    SelectRow(RowOfRecord(rows, moved));
    current_ = moved;
    return MoveOutcome::Moved;
}

PageListModel::MoveOutcome PageListModel::MoveUp() { return Exchange(-1); }
PageListModel::MoveOutcome PageListModel::MoveDown() { return Exchange(1); }
PageListModel::MoveOutcome PageListModel::MoveToTop() { return MoveToEnd(true); }
PageListModel::MoveOutcome PageListModel::MoveToBottom() { return MoveToEnd(false); }

}  // namespace qm
