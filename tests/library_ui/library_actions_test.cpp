/*
 * Runs the library's node, folder, import and page operations on a real temporary folder and
 * checks what they leave in the tree, on disk or in both. The tests share a fixture whose tree
 * asks for its output folder through a callback, so a test can move the library by assigning
 * outputDir. Time is passed in as a fixed moment, which makes creation times and time-stamped
 * folder names exact. Import is driven through hooks and a stop flag, and removal through a save
 * callback, so the tests can watch the order of steps from inside the call.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <opencv2/imgcodecs.hpp>

#include "library/actions/folder_import.h"
#include "library/actions/node_actions.h"
#include "library/actions/node_naming.h"
#include "library/actions/output_folder.h"
#include "library/paths/book_folders.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "library/tree/node_names.h"

using namespace qm;

namespace {

// The milliseconds matter: nodes take this moment or the next free one as their creation time, so
// 400 leads to _401, _402 and so on. The folder stamp made from it, "2026-03-04 102030", leaves
// them out.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 20, 30, 400));

// The order of the members counts: outputDir is built from tmp. The lambda captures the fixture
// and not a copy of the path, so a later assignment to outputDir is what the tree gets on its next
// call.
struct Library : ::testing::Test {
    QTemporaryDir tmp;
    QString outputDir = tmp.path() + "/out";
    BookTree tree{[this] { return outputDir; }};
    BookNode* root = nullptr;

    void SetUp() override { root = CreateRootNode(tree, "Books", kNow); }
    // Goes straight to the tree, so the type and creation time are given by hand instead of being
    // worked out by AddChildNode.
    BookNode* Category(const QString& name) { return tree.CreateNode(name, NodeCategory, root, MakeCreateTime(kNow)); }
    // Makes the parent folders first, because QFile::open creates only the file. The single byte
    // is no readable image, so use WriteImage where the code under test decodes the file. An
    // ASSERT in a helper ends only the helper, not the calling test.
    static void Touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // The picture is 40 rows by 30 columns, so it reads back as 30 wide and 40 high. The extension
    // of the path decides the format that imwrite produces.
    static void WriteImage(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), cv::Mat(40, 30, CV_8UC3, cv::Scalar(10, 200, 30))));
    }
    // Keeps the order of the children, so comparing with a list also checks where new nodes were
    // inserted.
    static QStringList Names(const BookNode* parent) {
        QStringList names;
        for (const auto& child : parent->children) names << child->name;
        return names;
    }
};

// The bare text is given only while the root has no category. After that, counting starts at 1 and
// stops at the first free number, so with "Default Category" and "Default Category2" present the
// gap is filled by "Default Category1".
TEST_F(Library, DefaultCategoryNamesAreNumberedOnceTheRootHasCategories) {
    struct Case {
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        {{}, "Default Category"},
        {{"Default Category"}, "Default Category1"},
        {{"Default Category", "Default Category1"}, "Default Category2"},
        {{"Default Category", "Default Category2"}, "Default Category1"},
        {{"History"}, "Default Category1"},  // the bare text is only for the first category
    };
    for (const Case& c : cases) {
        // A new tree for each row keeps the names of one case out of the next and leaves the
        // fixture's own root out of it.
        BookTree local{[this] { return outputDir; }};
        BookNode* r = local.AddNode("Books", NodeRoot, nullptr, "r");
        for (const QString& name : c.existing) local.AddNode(name, NodeCategory, r, name);
        EXPECT_EQ(NewCategoryName(local, "Default Category"), c.expected) << c.existing.join(',').toStdString();
    }
}

// Here the bare text competes like any other name: a parent holding only "New Chapter1" still gets
// "New Chapter". That differs from category names, where one existing category of any name already
// rules the bare text out.
TEST_F(Library, SubNodeNamesTakeTheFirstFreeNumber) {
    struct Case {
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        {{}, "New Chapter"},
        {{"New Chapter"}, "New Chapter1"},
        {{"New Chapter", "New Chapter1"}, "New Chapter2"},
        {{"New Chapter1"}, "New Chapter"},
    };
    for (const Case& c : cases) {
        // A node outside any tree is enough, since the free name is looked for among the children
        // of the given parent.
        BookNode parent;
        for (const QString& name : c.existing) {
            parent.children.push_back(std::make_unique<BookNode>());
            parent.children.back()->name = name;
        }
        EXPECT_EQ(FirstFreeChildName(&parent, "New Chapter"), c.expected) << c.existing.join(',').toStdString();
    }
}

TEST_F(Library, TypedNamesThatLeaveTheFolderOrClashAreRefused) {
    BookNode* cat = Category("History");
    tree.CreateNode("Atlas", NodeBook, cat, "b1");
    // Blanks alone count as empty. A backslash is refused like a slash, although some systems
    // allow it in a file name. "Atlas" is a duplicate because cat already has that child.
    const std::pair<QString, NameProblem> cases[] = {
        {"Maps", NameProblem::Ok},        {"Atlas", NameProblem::Duplicate}, {"", NameProblem::Empty},
        {"   ", NameProblem::Empty},      {".", NameProblem::Unsafe},        {"..", NameProblem::Unsafe},
        {"a/b", NameProblem::Unsafe},     {"../x", NameProblem::Unsafe},     {"a\\b", NameProblem::Unsafe},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(CheckChildName(cat, name), expected) << name.toStdString();
    EXPECT_FALSE(NameProblemMessage(NameProblem::Unsafe, "a/b", "English").isEmpty());
    // Adding refuses the name by itself, even when the caller has not run CheckChildName. From
    // Books/History the name "../escape" would lead to Books/escape, which is why that path is
    // checked next.
    EXPECT_EQ(AddChildNode(tree, cat, "../escape", kNow), nullptr);
    EXPECT_FALSE(QFileInfo::exists(outputDir + "/Books/escape"));
    // The category name is refused before anything is made: the root still has "History" as its
    // one child, and the valid book name does not help.
    EXPECT_EQ(CreateCategoryAndBook(tree, "..", "Book", kNow).category, nullptr);
    EXPECT_EQ(Names(root), QStringList{"History"});
}

TEST_F(Library, CategoryAndBookGetTheirFoldersAndIdentitiesOneMillisecondApart) {
    const CategoryAndBook made = CreateCategoryAndBook(tree, "History", "Atlas", kNow);
    ASSERT_NE(made.book, nullptr);
    EXPECT_EQ(made.category->type, NodeCategory);
    EXPECT_EQ(made.book->type, NodeBook);
    // The root already carries the moment _400, so the category takes the next one.
    EXPECT_EQ(made.category->createTime, "2026-03-04 10:20:30_401");
    EXPECT_EQ(made.book->createTime, "2026-03-04 10:20:30_402");
    for (const char* sub : {"Source", "Source/PXThumbnail", "Processed", "Processed/PXThumbnail"})
        EXPECT_TRUE(QFileInfo(outputDir + "/Books/History/Atlas/" + sub).isDir()) << sub;

    // At 999 milliseconds the book's moment is the next second, never "_1000"; and a
    // moment already taken by a node moves on.
    const QDateTime late(QDate(2026, 3, 4), QTime(10, 20, 30, 999));
    const CategoryAndBook second = CreateCategoryAndBook(tree, "Maps", "Road", late);
    EXPECT_EQ(second.book->createTime, "2026-03-04 10:20:31_000");
    // Starts from kNow again: _400 belongs to the root, _401 and _402 to History and Atlas, so the
    // category gets _403 and the book _404.
    const CategoryAndBook third = CreateCategoryAndBook(tree, "Art", "Oils", kNow);
    EXPECT_EQ(third.category->createTime, "2026-03-04 10:20:30_403");
    EXPECT_EQ(third.book->createTime, "2026-03-04 10:20:30_404");
}

// A child of the root becomes a category; a child of a category or of a book becomes a book, so a
// chapter has no type of its own. Unlike CreateCategoryAndBook, this way of adding makes the
// node's folder without Source inside it.
TEST_F(Library, ChildNodesAreTypedByTheirParentAndGetOneFolder) {
    BookNode* cat = AddChildNode(tree, root, "History", kNow);
    BookNode* book = AddChildNode(tree, cat, "Atlas", kNow);
    BookNode* chapter = AddChildNode(tree, book, "Part", kNow);
    EXPECT_EQ(cat->type, NodeCategory);
    EXPECT_EQ(book->type, NodeBook);
    EXPECT_EQ(chapter->type, NodeBook);
    EXPECT_TRUE(QFileInfo(outputDir + "/Books/History/Atlas/Part").isDir());
    EXPECT_FALSE(QFileInfo::exists(outputDir + "/Books/History/Atlas/Source"));
    // All three calls pass the same moment, yet the creation times must differ, because
    // FindByCreateTime looks nodes up by them.
    EXPECT_NE(cat->createTime, book->createTime);
    EXPECT_NE(book->createTime, chapter->createTime);
}

TEST_F(Library, ChaptersAreSubBooksWithTheirOwnFolders) {
    BookNode* book = CreateCategoryAndBook(tree, "History", "Atlas", kNow).book;
    // Occupies a number in the middle of the range that AddChapters is about to use.
    tree.CreateNode("Chapter 2", NodeBook, book, "taken");
    // The 3 is how many chapters to add, not the last number: 1 is free, 2 is taken and skipped,
    // then 3 and 4 follow. The new ones come after the existing child, which gives the order
    // checked below.
    const auto chapters = AddChapters(tree, book, "Chapter ", 3, kNow);
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(Names(book), (QStringList{"Chapter 2", "Chapter 1", "Chapter 3", "Chapter 4"}));
    for (BookNode* chapter : chapters) {
        EXPECT_EQ(chapter->type, NodeBook);
        EXPECT_TRUE(QFileInfo(tree.NodeFolderPath(chapter) + "Source").isDir());
        EXPECT_EQ(tree.FindByCreateTime(chapter->createTime), chapter);
    }
    // The root takes categories, not chapters, so the request yields an empty list.
    EXPECT_TRUE(AddChapters(tree, root, "Chapter ", 2, kNow).empty());
}

TEST_F(Library, RenameMovesTheFolderAndNeverReplacesAnotherOne) {
    BookNode* cat = Category("History");
    BookNode* atlas = tree.CreateNode("Atlas", NodeBook, cat, "b1");
    tree.CreateNode("Maps", NodeBook, cat, "b2");
    // Folder paths from NodeFolderPath end in a slash, so the parts below are appended without
    // one.
    const QString page = tree.NodeFolderPath(atlas) + "Source/p.jpg";
    Touch(page);
    tree.AddImage(page, atlas, "Atlas", true, false, false, 0, 1, 0, 0);
    QDir().mkpath(tree.NodeFolderPath(cat) + "Loose");  // a folder that is no node
    Touch(tree.NodeFolderPath(cat) + "Loose/keep.txt");

    struct Case {
        QString newName;
        RenameOutcome outcome;
        QString nameAfter;
    };
    // The rows run in order on the same node, so the successful rename has to stay last: the
    // others expect the name to be "Atlas" still. "Loose" passes the name check because no node
    // has that name, but its folder exists on disk, so the move fails and the node keeps its old
    // name, in step with its folder.
    const Case cases[] = {
        {"", RenameOutcome::Unchanged, "Atlas"},        {"Atlas", RenameOutcome::Unchanged, "Atlas"},
        {"Maps", RenameOutcome::Refused, "Atlas"},      {"a/b", RenameOutcome::Refused, "Atlas"},
        {"..", RenameOutcome::Refused, "Atlas"},        {"Loose", RenameOutcome::MoveFailed, "Atlas"},
        {"World Atlas", RenameOutcome::Renamed, "World Atlas"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenameNodeAndFolder(tree, atlas, c.newName), c.outcome) << c.newName.toStdString();
        EXPECT_EQ(atlas->name, c.nameAfter) << c.newName.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(tree.NodeFolderPath(cat) + "Loose/keep.txt"));
    EXPECT_FALSE(QFileInfo::exists(tree.NodeFolderPath(cat) + "Atlas"));
    // The page is found in the book's new folder.
    EXPECT_TRUE(QFileInfo::exists(PageSourcePath(tree.NodeFolderPath(atlas), atlas->pages[0]->path)));
    // The check for missing sources must also look in the new folder; if it used the old one, the
    // rename would cost the book its page record.
    EXPECT_EQ(DropPagesWithMissingSources(tree, atlas).removed, 0);
}

TEST_F(Library, PagesWhoseSourceWasDeletedOutsideAreDropped) {
    BookNode* book = CreateCategoryAndBook(tree, "History", "Atlas", kNow).book;
    const QString folder = tree.NodeFolderPath(book) + "Source/";
    // Two neighbouring pages in the middle are deleted below. A loop that skips an element after
    // erasing one would leave c behind, and the two survivors show that the order is kept.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        Touch(folder + name);
        tree.AddImage(folder + name, book, "Atlas", true, false, false, 0, 1, 0, 0);
    }
    QFile::remove(folder + "b.jpg");
    QFile::remove(folder + "c.jpg");
    const MissingSourcesResult result = DropPagesWithMissingSources(tree, book);
    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.folder, BookFolderState::Present);
    ASSERT_EQ(book->pages.size(), 2u);
    EXPECT_EQ(book->pages[0]->baseName(), "a");
    EXPECT_EQ(book->pages[1]->baseName(), "d");
}

// An unmounted disk or a renamed folder looks like every page deleted: as long as the
// library root or the book's folder is missing, no record is dropped.
TEST_F(Library, PagesAreKeptWhileTheLibraryOrTheBookFolderIsMissing) {
    struct Case {
        const char* what;
        // Gets the book folder with its trailing slash. The rename case chops that slash off
        // first, so ".../History3/Atlas/" becomes ".../History3/Atlas old" and not a folder inside
        // Atlas.
        std::function<void(const QString& bookFolder)> damage;
        QString libraryRoot;  // the OutputDir the tree sees (empty: the real one)
        BookFolderState state;
        QString missing;  // relative to the book folder, or the root itself when "<root>"
    };
    const Case cases[] = {
        {"library root unmounted", [](const QString&) {}, "/nonexistent-disk/PXOutput Books",
         BookFolderState::LibraryMissing, "<root>"},
        {"library root of another system", [](const QString&) {}, "C:\\Users\\op\\Books",
         BookFolderState::LibraryMissing, "<root>"},
        {"library root relative", [](const QString&) {}, "PXOutput Books", BookFolderState::LibraryMissing, "<root>"},
        {"book folder renamed",
         [](const QString& folder) { ASSERT_TRUE(QDir().rename(folder, folder.chopped(1) + " old")); }, "",
         BookFolderState::BookFolderMissing, ""},
        {"source folder gone", [](const QString& folder) { ASSERT_TRUE(QDir(folder + "Source").removeRecursively()); },
         "", BookFolderState::BookFolderMissing, "Source"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have left outputDir on an unusable root, so the real one is put back
        // before the next book is made.
        outputDir = tmp.path() + "/out";
        // The tree is shared by all rows, so the counter gives every row its own category,
        // History0 to History4; the book can then be called Atlas each time.
        BookNode* book = CreateCategoryAndBook(tree, QString("History%1").arg(n++), "Atlas", kNow).book;
        const QString folder = tree.NodeFolderPath(book);
        for (const char* name : {"a.jpg", "b.jpg"}) {
            Touch(folder + "Source/" + name);
            tree.AddImage(name, book, "Atlas", true, false, false, 0, 1, 0, 0);
        }
        c.damage(folder);
        // Comes after the book and its files exist, so the tree sees a library that was there and
        // then went away.
        if (!c.libraryRoot.isEmpty()) outputDir = c.libraryRoot;
        const MissingSourcesResult result = DropPagesWithMissingSources(tree, book);
        EXPECT_EQ(result.removed, 0);
        EXPECT_EQ(book->pages.size(), 2u);
        EXPECT_EQ(result.folder, c.state);
        // The expected path is built as the result reports it: the root exactly as the callback
        // returns it, the book folder with its slash, or the Source folder without one.
        const QString missing = c.missing == "<root>" ? outputDir : folder + c.missing;
        EXPECT_EQ(result.missingFolder, missing);
    }
}

TEST_F(Library, UsableLibraryRootsAreAbsolutePathsOfThisSystem) {
    // Drive letters and network shares in the style of another system are refused although they
    // are absolute there. ":/resource" is refused too: Qt regards a path starting with a colon as
    // absolute, but it names built-in resources and not a folder on disk.
    const std::pair<const char*, bool> cases[] = {
        {"/home/op/Documents/PXOutput Books", true},
        {"/media/disk/Books/", true},
        {"", false},
        {"PXOutput Books", false},
        {"./Books", false},
        {"C:\\Users\\op\\Documents\\PXOutput Books\\", false},
        {"C:/Users/op/Books", false},
        {"\\\\server\\share\\Books", false},
        {":/resource", false},
    };
    for (const auto& [dir, usable] : cases) EXPECT_EQ(IsUsableLibraryRoot(QString::fromUtf8(dir)), usable) << dir;
    // Nothing is made on disk for a tree whose root cannot be used.
    outputDir = "relative-library";
    BookTree relative{[] { return QStringLiteral("relative-library"); }};
    // The node is still made in memory and returned; only the folder is held back. A non-null node
    // therefore does not prove that a folder exists, and IsFolderSafe tells the two apart.
    BookNode* made = relative.CreateNode("Books", NodeRoot, nullptr, "r");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(relative.IsFolderSafe(made));
    EXPECT_FALSE(QFileInfo::exists("relative-library"));
}

// The index is saved without the node before the node's folder is deleted; when the
// save fails, nothing is deleted.
TEST_F(Library, RemovingANodeSavesTheIndexBeforeDeletingItsFolder) {
    BookNode* book = CreateCategoryAndBook(tree, "History", "Atlas", kNow).book;
    // The parent and the folder path are taken now, because the removal takes book out of the tree
    // and the checks afterwards must not go through it.
    BookNode* category = book->parent;
    const QString folder = tree.NodeFolderPath(book);
    Touch(folder + "Source/a.jpg");

    int saves = 0;
    bool folderThereAtSave = false;
    bool nodeGoneAtSave = false;
    // The callback notes the state at the moment of saving: the file still exists and the category
    // has no children, so the index is written without the node. Returning false reports a failed
    // save.
    RemoveResult result = RemoveNodeSavedFirst(tree, book, [&] {
        ++saves;
        folderThereAtSave = QFileInfo::exists(folder + "Source/a.jpg");
        nodeGoneAtSave = category->children.empty();
        return false;  // the index cannot be written
    });
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(folderThereAtSave);
    EXPECT_TRUE(nodeGoneAtSave);
    EXPECT_EQ(result.outcome, RemoveOutcome::NotSaved);
    // The folder is reported after a failed save too, so the caller can tell which one was left on
    // disk.
    EXPECT_EQ(result.folder, folder);
    EXPECT_TRUE(QFileInfo::exists(folder + "Source/a.jpg")) << "a failed save deletes nothing";

    BookNode* second = tree.CreateNode("Maps", NodeBook, category, "m");
    const QString secondFolder = tree.NodeFolderPath(second);
    Touch(secondFolder + "Source/b.jpg");
    result = RemoveNodeSavedFirst(tree, second, [&] {
        folderThereAtSave = QFileInfo::exists(secondFolder + "Source/b.jpg");
        return true;
    });
    EXPECT_TRUE(folderThereAtSave);
    EXPECT_EQ(result.outcome, RemoveOutcome::Removed);
    EXPECT_FALSE(QFileInfo::exists(secondFolder));
    // Atlas is not here either: after its failed save the node was not put back, so the tree lacks
    // it while its folder remains on disk. Maps was the category's only child at this point.
    EXPECT_TRUE(category->children.empty());
    EXPECT_TRUE(QFileInfo::exists(tree.NodeFolderPath(category)));
}

TEST_F(Library, FolderChecksBeforeAnImport) {
    BookNode* cat = Category("History");
    tree.CreateNode("Taken", NodeBook, cat, "b1");
    // Each folder stands for one outcome. Nested holds a page next to its subfolder and is still
    // refused, and HiddenOnly counts as empty because its one file is hidden. Taken has the name
    // of an existing child, which the imported node would repeat.
    const QString base = tmp.path() + "/in/";
    Touch(base + "Scans/p1.jpg");
    Touch(base + "Taken/p1.jpg");
    Touch(base + "Processed/p1.jpg");
    Touch(base + "Nested/p1.jpg");
    Touch(base + "Nested/sub/p2.jpg");
    Touch(base + "HiddenOnly/.thumbs");
    QDir().mkpath(base + "Empty");
    struct Case {
        QString folder;
        // Null stands for no selection, which is refused even for a folder that is otherwise fine.
        const BookNode* selected;
        ImportCheck expected;
    };
    const Case cases[] = {
        {"Scans", cat, ImportCheck::Ok},
        {"Missing", cat, ImportCheck::Missing},
        {"Empty", cat, ImportCheck::EmptyOrSubfolders},
        {"HiddenOnly", cat, ImportCheck::EmptyOrSubfolders},
        {"Nested", cat, ImportCheck::EmptyOrSubfolders},
        {"Processed", cat, ImportCheck::ProcessedFolder},
        {"Scans", nullptr, ImportCheck::NothingSelected},
        {"Taken", cat, ImportCheck::NameTaken},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFolderImport(ListImportFolder(base + c.folder), c.selected), c.expected)
            << c.folder.toStdString();
    // QFileInfo::fileName() is empty for a path ending in a slash, so the name of the new node has
    // to be found without relying on it.
    EXPECT_EQ(CheckFolderImport(ListImportFolder(base + "Scans/"), cat), ImportCheck::Ok);  // trailing slash
}

TEST_F(Library, ImportHandsOverEachFileUntilStopped) {
    BookNode* cat = Category("History");
    const QString folder = tmp.path() + "/in/Scans/";
    for (const char* name : {"1.png", "2.png", "3.png", "4.png"}) WriteImage(folder + name);
    // Left out of the listing, so the total is 4 and not 5.
    Touch(folder + ".hidden.png");
    const ImportFolderListing listing = ListImportFolder(folder);
    ASSERT_EQ(listing.files.size(), 4);

    std::atomic<bool> stop{false};
    QStringList handed;
    QStringList progress;
    FolderImportHooks hooks;
    hooks.addChild = [&](const QString& name) { return AddChildNode(tree, cat, name, kNow); };
    hooks.appendPage = [&](const QString& file, BookNode*) {
        handed << QFileInfo(file).fileName();
        // The flag goes up while the second file is being handled. That file is still finished,
        // counted and reported as 2/4, and the third is not handed over: the stop takes effect
        // between files. The total stays that of the whole listing.
        if (handed.size() == 2) stop = true;  // Esc pressed while the second file is taken
        return true;
    };
    hooks.progress = [&](int done, int total) { progress << QString("%1/%2").arg(done).arg(total); };
    const FolderImportResult result = RunFolderImport(listing, hooks, stop);
    EXPECT_EQ(handed, (QStringList{"1.png", "2.png"}));
    EXPECT_EQ(progress, (QStringList{"1/4", "2/4"}));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.node->name, "Scans");
}

// A child of the root is a category, and a category takes no pages. The import still makes the
// node, but appendPage is not called although the folder has a picture.
TEST_F(Library, ImportIntoTheRootMakesAnEmptyCategory) {
    const QString folder = tmp.path() + "/in/Scans/";
    WriteImage(folder + "1.png");
    std::atomic<bool> stop{false};
    int handed = 0;
    FolderImportHooks hooks;
    hooks.addChild = [&](const QString& name) { return AddChildNode(tree, root, name, kNow); };
    // Counts the call and returns true, so a result of 0 imported pages cannot come from a refusal
    // by the hook.
    hooks.appendPage = [&](const QString&, BookNode*) { return ++handed > 0; };
    const FolderImportResult result = RunFolderImport(ListImportFolder(folder), hooks, stop);
    EXPECT_EQ(result.node->type, NodeCategory);
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(result.imported, 0);
}

TEST_F(Library, StoredImportedPagesAreRecordedAndUnreadableFilesRefused) {
    BookNode* book = CreateCategoryAndBook(tree, "History", "Atlas", kNow).book;
    const QString in = tmp.path() + "/in/";
    WriteImage(in + "good.png");
    // The name and the content are both those of no image; together with the missing file below,
    // this covers a file that cannot be decoded and one that cannot be opened. Neither may add a
    // page, so the count stays at 1.
    Touch(in + "notes.txt");
    EXPECT_TRUE(StoreImportedPage(tree, book, in + "good.png", 80));
    EXPECT_FALSE(StoreImportedPage(tree, book, in + "notes.txt", 80));
    EXPECT_FALSE(StoreImportedPage(tree, book, in + "missing.png", 80));
    ASSERT_EQ(book->pages.size(), 1u);
    const PageRecord& page = *book->pages[0];
    const QString folder = tree.NodeFolderPath(book);
    EXPECT_EQ(page.ScanPaperType, 2);
    EXPECT_EQ(page.ColorMode, 1);
    EXPECT_FALSE(page.PaperType);
    // Read back from the book's own folder, so this checks the stored copy and not the imported
    // file. 30 by 40 shows that the picture was neither turned nor scaled.
    const cv::Mat stored = cv::imread(QFile::encodeName(PageSourcePath(folder, page.path)).toStdString());
    EXPECT_EQ(stored.cols, 30);
    EXPECT_EQ(stored.rows, 40);
    EXPECT_FALSE(QFileInfo::exists(PageProcessedPath(folder, page.path, PageSide::Left)));  // made when the book opens
    EXPECT_TRUE(QFileInfo::exists(in + "good.png"));  // the imported file stays where it was
}

TEST_F(Library, ChosenOutputFolderGetsATimeStampedSubfolderWhenItHoldsALibrary) {
    const QString plain = tmp.path() + "/plain";
    const QString english = tmp.path() + "/english";
    const QString chinese = tmp.path() + "/chinese";
    QDir().mkpath(plain);
    QDir().mkpath(english + "/Books");
    QDir().mkpath(chinese + "/书籍列表");
    struct Case {
        QString chosen, language, expected;
    };
    // A subfolder is added only if the chosen folder already holds the root folder of the chosen
    // language: "Books" matters for English but not for 中文. A folder taken as it is gets exactly
    // one trailing slash, whether or not it came with one, and an empty choice stays empty and
    // does not become "/".
    const Case cases[] = {
        {plain, "English", plain + "/"},
        {plain + "/", "English", plain + "/"},
        {english, "English", english + "/2026-03-04 102030/"},
        {english, "中文", english + "/"},
        {chinese, "中文", chinese + "/2026-03-04 102030/"},
        {chinese, "Deutsch", chinese + "/"},
        {"", "English", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputDirForChoice(c.chosen, c.language, kNow), c.expected)
            << c.chosen.toStdString() << " " << c.language.toStdString();
    // Locating a library that already has books: the folder holding its root folder is
    // the library's and is taken as it is; any other folder is a new place as before.
    EXPECT_EQ(OutputDirForChoice(english, "English", kNow, "Books"), english + "/");
    // The fourth argument names the root folder to look for. This folder does not hold that one,
    // so the usual rule applies, finds "Books" for English and adds the time stamp.
    EXPECT_EQ(OutputDirForChoice(english, "English", kNow, "书籍列表"), english + "/2026-03-04 102030/");
    EXPECT_EQ(OutputDirForChoice(plain, "English", kNow, "Books"), plain + "/");
}

}  // namespace
