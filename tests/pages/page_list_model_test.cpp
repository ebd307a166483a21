// The page list's rules without windows: selection repair after deleting, ticks that
// travel with moved pages, half deletion, and deletes that fail part-way.
#include "page_book_fixture.h"

#include <QDirIterator>

#include "pipeline/pages/page_list_model.h"

namespace qm::test {
namespace {

// Real files on disk lie under every test. Renames and removals pass through the refuse list
// first, so a test can make one chosen file fail while the rest of the operation runs as usual.
struct PageListModelTest : PageBookFixture {
    std::unique_ptr<PageListModel> model;
    // Holds full paths and is read at the moment of each call, so a test may fill it after Build
    // and still affect the next delete.
    QStringList refuse;  // files whose removal or rename fails

    // MakeBook comes first because the model needs a finished book. The hooks hold this and their
    // own copy of the plain disk operations, so replacing the members of ops does not make them
    // call themselves.
    void Build(int pages) {
        MakeBook(pages);
        PageFileOps ops = PageFileOps::Disk();
        PageFileOps disk = PageFileOps::Disk();
        // Compares the old name only, so a rename towards a listed name still goes through. A
        // refused call returns before the disk is touched, which leaves the file exactly as it
        // was.
        ops.rename = [this, disk](const QString& from, const QString& to) {
            return !refuse.contains(from) && disk.rename(from, to);
        };
        ops.remove = [this, disk](const QString& path) { return !refuse.contains(path) && disk.remove(path); };
        model = std::make_unique<PageListModel>(tree, ops);
        model->SetBook(book);
    }
    // Indexes without a check, so the row must exist.
    QString Name(int row) const { return book->pages[size_t(row)]->baseName(); }
    // Gives the name a page had at row i when the book was made: Original(2) is
    // "20240101_000002_000". After a move or a delete it tells which old page now sits in a row.
    static QString Original(int i) { return QString::asprintf("20240101_0000%02d_000", i); }
    // Files under the book folder, hidden aside copies included.
    int FilesOnDisk() const {
        int count = 0;
        // Without the Hidden flag a copy set aside under a hidden name would be missed, and a
        // delete that failed to tidy up would still give the right count. Folders are not counted.
        QDirIterator it(Folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
};

// An empty list counts as not all ticked, although no page in it is unticked. Moves answer NoPage
// rather than AlreadyFirst or AlreadyLast, since there is no page to be at an end.
TEST_F(PageListModelTest, EmptyBookHasNoRowsNoTicksAndNothingToMoveOrDelete) {
    Build(0);
    EXPECT_EQ(model->Count(), 0);
    EXPECT_EQ(model->SelectRow(0), nullptr);
    EXPECT_FALSE(model->AnyTicked());
    EXPECT_FALSE(model->AllTicked());
    EXPECT_EQ(model->DeleteTickedPages().deleted, 0);
    EXPECT_EQ(model->MoveUp(), PageListModel::MoveOutcome::NoPage);
    EXPECT_EQ(model->MoveToBottom(), PageListModel::MoveOutcome::NoPage);
    EXPECT_FALSE(model->QueueSelectedForReplace());

    // A null book is a valid state, not an error: the model then has no rows and an empty folder
    // name.
    PageListModel noBook(tree);
    noBook.SetBook(nullptr);
    EXPECT_EQ(noBook.Count(), 0);
    EXPECT_TRUE(noBook.BookFolder().isEmpty());
}

// The selection keeps its row number if that row still exists, otherwise it drops to the new last
// row. Of four pages, removing row 1 selects old page 2 in row 1, while removing row 3 leaves rows
// 0 to 2 and selects row 2.
TEST_F(PageListModelTest, RemovePageSelectsThePageNowInItsRowOrTheNewLast) {
    struct Case {
        int pages, remove, expectedRow;
        QString expectedName;
    };
    const Case cases[] = {{4, 1, 1, Original(2)}, {4, 3, 2, Original(2)}, {4, 0, 0, Original(1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        // Each case starts from nothing. The book pointer is dropped before its node leaves the
        // tree, and the folder is emptied and made again under the same path, because files left
        // from the case before would spoil the count below.
        book = nullptr;
        tmp.remove();
        ASSERT_TRUE(QDir().mkpath(tmp.path()));
        tree.RemoveNode(tree.Root(), nullptr, false);
        Build(c.pages);
        model->SelectCurrent(c.remove);
        // The names are gathered while the record still exists; after RemovePage there is no page
        // left to derive them from.
        const QStringList files = FileSet(*book->pages[size_t(c.remove)]);
        const auto outcome = model->RemovePage(model->PageAt(c.remove));
        ASSERT_TRUE(outcome.deletion.removed);
        EXPECT_EQ(model->Count(), c.pages - 1);
        ASSERT_NE(outcome.selected, nullptr);
        EXPECT_EQ(model->SelectedRow(), c.expectedRow);
        EXPECT_EQ(model->CurrentPage(), outcome.selected);
        EXPECT_EQ(outcome.selected->baseName(), c.expectedName);
        for (const QString& file : files) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        // The fixture writes eight files per page, so three pages left out of four must mean 24
        // files, with no hidden copies among them.
        EXPECT_EQ(FilesOnDisk(), 8 * (c.pages - 1));
    }
}

// With no page left to select, the outcome says nowEmpty and carries a null page. The stored
// scroll position goes from 340 back to 0, as it would otherwise point into a list that has no
// rows.
TEST_F(PageListModelTest, RemovingTheOnlyPageEmptiesTheListAndForgetsScrollAndCurrent) {
    Build(1);
    book->scrollPosition = 340;
    model->SelectCurrent(0);
    const auto outcome = model->RemovePage(model->PageAt(0));
    EXPECT_TRUE(outcome.deletion.removed);
    EXPECT_TRUE(outcome.nowEmpty);
    EXPECT_EQ(outcome.selected, nullptr);
    EXPECT_EQ(model->CurrentPage(), nullptr);
    EXPECT_EQ(book->scrollPosition, 0);
    EXPECT_EQ(FilesOnDisk(), 0);
}

// The selection goes to the nearest surviving page before the last deleted one, or to the new
// first page if none survives before it. With rows 3 and 4 of five deleted, row 3 is itself gone,
// so the search goes back to row 2.
TEST_F(PageListModelTest, DeletingTickedPagesSelectsThePageBeforeTheLastDeleted) {
    struct Case {
        int pages;
        std::vector<int> ticked;  // rows
        QString expected;         // selected page afterwards
        int remaining;
    };
    const Case cases[] = {
        {7, {1, 4}, Original(3), 5},      // pages 2 and 5 of seven: the old page 4
        {7, {0}, Original(1), 6},         // only page 1: the new first page
        {5, {3, 4}, Original(2), 3},      // the two last: the page before them
        {3, {0, 1, 2}, QString(), 0},     // all of them: an empty list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        tree.RemoveNode(tree.Root(), nullptr, true);
        Build(c.pages);
        for (int row : c.ticked) book->pages[size_t(row)]->ticked = true;
        const auto outcome = model->DeleteTickedPages();
        EXPECT_EQ(outcome.deleted, int(c.ticked.size()));
        EXPECT_EQ(model->Count(), c.remaining);
        // The emptied list is checked apart, because the checks after this block need a selected
        // page and would follow a null pointer.
        if (c.remaining == 0) {
            EXPECT_TRUE(outcome.nowEmpty);
            EXPECT_EQ(model->CurrentPage(), nullptr);
            continue;
        }
        ASSERT_NE(outcome.selected, nullptr);
        EXPECT_EQ(outcome.selected->baseName(), c.expected);
        EXPECT_EQ(model->SelectedPage(), outcome.selected);
        // The ticks sat on the deleted records and left with them; the pages that moved into their
        // rows must not appear ticked.
        EXPECT_FALSE(model->AnyTicked());
    }
}

// A single step keeps the record and its id, unlike a move to the top or bottom. Row 1 goes down
// to row 2, then up twice to row 0, and the selected row and the current page follow it each time.
TEST_F(PageListModelTest, MovingUpAndDownCarriesTheWholePageWithItsTick) {
    Build(4);
    book->pages[1]->ticked = true;
    book->pages[1]->ColorMode = 3;
    book->pages[1]->ShenFenZhengType = 1;
    const int id = book->pages[1]->id;
    model->SelectCurrent(1);
    ASSERT_EQ(model->MoveDown(), PageListModel::MoveOutcome::Moved);
    EXPECT_EQ(Name(2), Original(1));
    EXPECT_TRUE(book->pages[2]->ticked);
    // The neighbour that moved into row 1 keeps its own unticked state, which shows that ticks
    // belong to pages and not to rows.
    EXPECT_FALSE(book->pages[1]->ticked);
    EXPECT_EQ(book->pages[2]->ColorMode, 3);
    EXPECT_EQ(book->pages[2]->id, id);
    EXPECT_EQ(model->SelectedRow(), 2);
    EXPECT_EQ(model->CurrentPage(), book->pages[2].get());
    ASSERT_EQ(model->MoveUp(), PageListModel::MoveOutcome::Moved);
    ASSERT_EQ(model->MoveUp(), PageListModel::MoveOutcome::Moved);
    EXPECT_EQ(Name(0), Original(1));
    EXPECT_EQ(model->SelectedRow(), 0);
    // Files keep their names: moving changes the order of the records only.
    EXPECT_EQ(Read(PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Left)),
              QByteArray(Original(1).toUtf8() + "_left.jpg"));
}

// A refused move must leave the order, the current page and the selected row alone, so one book of
// three pages can serve all four cases without being rebuilt.
TEST_F(PageListModelTest, MovingPastEitherEndChangesNothing) {
    struct Case {
        int row;
        PageListModel::MoveOutcome (PageListModel::*move)();
        PageListModel::MoveOutcome expected;
    };
    const Case cases[] = {
        {0, &PageListModel::MoveUp, PageListModel::MoveOutcome::AlreadyFirst},
        {0, &PageListModel::MoveToTop, PageListModel::MoveOutcome::AlreadyFirst},
        {2, &PageListModel::MoveDown, PageListModel::MoveOutcome::AlreadyLast},
        {2, &PageListModel::MoveToBottom, PageListModel::MoveOutcome::AlreadyLast},
    };
    Build(3);
    const QStringList before = BaseNames();
    for (const Case& c : cases) {
        model->SelectCurrent(c.row);
        const int id = model->CurrentPage()->id;
        // The raw pointer is needed because unique_ptr has no ->* operator, and the outer brackets
        // because a call binds tighter than ->*.
        EXPECT_EQ((model.get()->*c.move)(), c.expected);
        EXPECT_EQ(BaseNames(), before);
        EXPECT_EQ(model->CurrentPage()->id, id);
        EXPECT_EQ(model->SelectedRow(), c.row);
    }
}

// A move to an end gives the page a new id, so an id remembered from before the move no longer
// names it. The tick and the page's settings are carried over to the new record.
TEST_F(PageListModelTest, TopAndBottomRecordThePageAnewKeepingItsTick) {
    Build(5);
    book->pages[3]->ticked = true;
    book->pages[3]->ScanPaperType = 2;
    const int oldId = book->pages[3]->id;
    model->SelectCurrent(3);
    ASSERT_EQ(model->MoveToTop(), PageListModel::MoveOutcome::Moved);
    EXPECT_EQ(model->Count(), 5);
    EXPECT_EQ(Name(0), Original(3));
    EXPECT_NE(book->pages[0]->id, oldId);
    // Five pages were numbered 0 to 4, so the next id is 5.
    EXPECT_EQ(book->pages[0]->id, 5);  // one more than the largest id
    EXPECT_TRUE(book->pages[0]->ticked);
    EXPECT_EQ(book->pages[0]->ScanPaperType, 2);
    EXPECT_EQ(book->pages[0]->ShenFenZhengType, 1);
    EXPECT_EQ(model->SelectedRow(), 0);
    EXPECT_EQ(model->CurrentPage(), book->pages[0].get());
    EXPECT_EQ(BaseNames(), (QStringList{Original(3), Original(0), Original(1), Original(2), Original(4)}));

    // Row 1 now holds Original(0), pushed down by the move before. Sent to the bottom it lands in
    // row 4, and being unticked it must arrive unticked.
    model->SelectCurrent(1);
    ASSERT_EQ(model->MoveToBottom(), PageListModel::MoveOutcome::Moved);
    EXPECT_EQ(BaseNames(), (QStringList{Original(3), Original(1), Original(2), Original(4), Original(0)}));
    EXPECT_EQ(model->SelectedRow(), 4);
    EXPECT_FALSE(book->pages[4]->ticked);
}

// A page with one half left keeps it under the left names, whichever half was deleted. The
// fixture's half files contain their own first name, so reading "_right.jpg" from a left path
// proves that the file was moved there.
TEST_F(PageListModelTest, DeletingTheLeftHalfMovesTheRightFilesToTheLeftNames) {
    Build(2);
    PageRecord* page = book->pages[0].get();
    const QString f = Folder();
    const QString& p = page->path;
    const auto outcome = model->DeleteHalf(page, PageSide::Left);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(page->ScanPaperType, 1);
    EXPECT_TRUE(page->PaperType);
    const QByteArray base = page->baseName().toUtf8();
    EXPECT_EQ(Read(PageProcessedPath(f, p, PageSide::Left)), base + "_right.jpg");
    EXPECT_EQ(Read(PageSourceHalfPath(f, p, PageSide::Left)), base + "_right.jpg");
    EXPECT_EQ(Read(PageThumbnailPath(f, p, PageFolderKind::Processed, PageSide::Left)), base + "_right.jpg");
    for (const QString& gone : {PageProcessedPath(f, p, PageSide::Right), PageSourceHalfPath(f, p, PageSide::Right),
                                PageThumbnailPath(f, p, PageFolderKind::Processed, PageSide::Right)})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // The untouched second page still has its eight files. The first lost three, namely one
    // processed half, one source half and one thumbnail, and keeps five.
    EXPECT_EQ(FilesOnDisk(), 8 + 5);
}

// The remaining half already has the left names, so nothing is renamed: the right files go and the
// left ones keep their content.
TEST_F(PageListModelTest, DeletingTheRightHalfLeavesTheLeftFiles) {
    Build(1);
    PageRecord* page = book->pages[0].get();
    ASSERT_TRUE(model->DeleteHalf(page, PageSide::Right).done);
    EXPECT_EQ(page->ScanPaperType, 1);
    const QByteArray base = page->baseName().toUtf8();
    EXPECT_EQ(Read(PageProcessedPath(Folder(), page->path, PageSide::Left)), base + "_left.jpg");
    EXPECT_FALSE(QFileInfo::exists(PageProcessedPath(Folder(), page->path, PageSide::Right)));
    EXPECT_EQ(FilesOnDisk(), 5);
}

// Each kind of file is handled by itself. The left source half is deleted with no right one to
// take its place, so that name stays empty; the right thumbnail takes the left name although no
// left one was there to remove.
TEST_F(PageListModelTest, MissingHalfFilesAreSkipped) {
    Build(1);
    PageRecord* page = book->pages[0].get();
    QFile::remove(PageSourceHalfPath(Folder(), page->path, PageSide::Right));
    QFile::remove(PageThumbnailPath(Folder(), page->path, PageFolderKind::Processed, PageSide::Left));
    ASSERT_TRUE(model->DeleteHalf(page, PageSide::Left).done);
    EXPECT_FALSE(QFileInfo::exists(PageSourceHalfPath(Folder(), page->path, PageSide::Left)));
    EXPECT_TRUE(QFileInfo::exists(PageThumbnailPath(Folder(), page->path, PageFolderKind::Processed, PageSide::Left)));
}

// A file that cannot be removed keeps the page whole: record and every file stay.
TEST_F(PageListModelTest, AFailedDeleteKeepsThePageAndAllItsFiles) {
    Build(3);
    PageRecord* page = book->pages[1].get();
    const QStringList files = FileSet(*page);
    // The path is listed after Build and before the delete. Whatever files were already set aside
    // when this one fails have to be back under their own names for the checks below to hold.
    refuse << PageProcessedPath(Folder(), page->path, PageSide::Right);
    model->SelectCurrent(1);
    const auto outcome = model->RemovePage(page);
    EXPECT_FALSE(outcome.deletion.removed);
    EXPECT_EQ(outcome.deletion.failedPath, refuse.front());
    EXPECT_EQ(model->Count(), 3);
    EXPECT_EQ(model->CurrentPage(), page);
    for (const QString& file : files) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(FilesOnDisk(), 24);  // no aside copy left behind
}

// One failure does not stop the others. Rows 0 and 3 go, while row 2 stays because its source file
// is refused. It is now row 1 and still ticked, so the same command can be tried again. Two pages
// of eight files make 16.
TEST_F(PageListModelTest, DeletingTickedPagesKeepsThoseThatFailed) {
    Build(4);
    for (int row : {0, 2, 3}) book->pages[size_t(row)]->ticked = true;
    refuse << PageSourcePath(Folder(), book->pages[2]->path);
    const auto outcome = model->DeleteTickedPages();
    EXPECT_EQ(outcome.deleted, 2);
    ASSERT_EQ(outcome.failedPaths.size(), 1);
    EXPECT_EQ(BaseNames(), (QStringList{Original(1), Original(2)}));
    EXPECT_TRUE(book->pages[1]->ticked);
    EXPECT_EQ(FilesOnDisk(), 16);
}

TEST_F(PageListModelTest, AFailedHalfDeleteChangesNothing) {
    Build(1);
    PageRecord* page = book->pages[0].get();
    // Deleting the left half has to rename this right thumbnail. Its refusal must undo the steps
    // taken for the other files too, or the page would be left with halves of two different
    // states.
    refuse << PageThumbnailPath(Folder(), page->path, PageFolderKind::Processed, PageSide::Right);
    const auto outcome = model->DeleteHalf(page, PageSide::Left);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(page->ScanPaperType, 0);
    const QByteArray base = page->baseName().toUtf8();
    EXPECT_EQ(Read(PageProcessedPath(Folder(), page->path, PageSide::Left)), base + "_left.jpg");
    EXPECT_EQ(Read(PageProcessedPath(Folder(), page->path, PageSide::Right)), base + "_right.jpg");
    EXPECT_EQ(FilesOnDisk(), 8);
}

// Files that do not exist are no failure, so a record without files can still be taken out of the
// list.
TEST_F(PageListModelTest, DeletingAPageWithoutFilesRemovesItsRecord) {
    MakeBook(2, false);
    model = std::make_unique<PageListModel>(tree);
    model->SetBook(book);
    EXPECT_TRUE(model->RemovePage(model->PageAt(0)).deletion.removed);
    EXPECT_EQ(model->Count(), 1);
}

// The queue holds row numbers as text, in the order they were queued: row 2, then row 0. Queuing
// row 2 a second time still answers true but adds nothing. With no row selected the call answers
// false.
TEST_F(PageListModelTest, ReplaceQueueHoldsEachSelectedPositionOnce) {
    Build(4);
    EXPECT_FALSE(model->QueueSelectedForReplace());
    model->SelectCurrent(2);
    EXPECT_TRUE(model->QueueSelectedForReplace());
    EXPECT_TRUE(model->QueueSelectedForReplace());
    model->SelectCurrent(0);
    EXPECT_TRUE(model->QueueSelectedForReplace());
    EXPECT_EQ(model->ReplacePositions(), (QStringList{"2", "0"}));
    EXPECT_EQ(model->ReplaceBaseNames(), (QStringList{Original(2), Original(0)}));
    model->ClearReplaceQueue();
    EXPECT_TRUE(model->ReplacePositions().isEmpty());
}

// The boundary flag means that a step could not move, not that it reached an end. Going from row 1
// to row 0 leaves it false; the next step up stays on row 0 and sets it.
TEST_F(PageListModelTest, StepsStopAtTheEndsAndSayWhen) {
    Build(3);
    EXPECT_EQ(SelectPreviousRow(model->Rows()).page, nullptr);  // nothing selected
    model->SelectRow(1);
    RowStep step = SelectPreviousRow(model->Rows());
    EXPECT_EQ(model->SelectedRow(), 0);
    EXPECT_FALSE(step.boundary);
    step = SelectPreviousRow(model->Rows());
    EXPECT_EQ(model->SelectedRow(), 0);
    EXPECT_TRUE(step.boundary);
    model->SelectRow(2);
    step = SelectNextRow(model->Rows());
    EXPECT_TRUE(step.boundary);
    // A step stopped at the end still returns the page it stands on, whereas a step with nothing
    // selected returns null.
    EXPECT_EQ(step.page, model->PageAt(2));
    model->SetAllTicked(true);
    EXPECT_TRUE(model->AllTicked());
    EXPECT_EQ(model->TickedPages().size(), 3u);
}

}  // namespace
}  // namespace qm::test
