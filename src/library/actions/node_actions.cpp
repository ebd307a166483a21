/*
 * Creates, renames and removes nodes in paired steps on the tree and the disk. The creating
 * functions check names before they touch the tree, and where other nodes may exist they take
 * their time from FreeCreateMoment so that createTimes stay distinct. Renaming moves the folder
 * first and the node second. Removal runs the other way: the node leaves the tree, the save
 * callback runs, and the files go last. DropPagesWithMissingSources compares page records with the
 * disk once it has found the folders in place.
 */
#include "library/actions/node_actions.h"

#include <QDir>
#include <QFileInfo>

#include "library/actions/node_naming.h"
#include "library/paths/book_folders.h"
#include "library/paths/page_paths.h"
#include "library/tree/folder_ops.h"
#include "library/tree/book_tree.h"
#include "library/tree/node_names.h"

namespace qm {

BookNode* CreateRootNode(BookTree& tree, const QString& name, const QDateTime& now) {
    // A second root is refused. Without a root there is no other node whose createTime could
    // clash, so `now` is used unchanged.
    if (tree.Root() || !IsNewNodeName(name)) return nullptr;
    return tree.CreateNode(name, NodeRoot, nullptr, MakeCreateTime(now));
}

CategoryAndBook CreateCategoryAndBook(BookTree& tree, const QString& categoryName, const QString& bookName,
                                      const QDateTime& now) {
    BookNode* root = tree.Root();
    // Both names are checked before anything is made, so a bad book name cannot leave an empty
    // category behind.
    if (!root || !IsNewNodeName(categoryName) || !IsNewNodeName(bookName)) return {};
    const QDateTime moment = FreeCreateMoment(tree, now);
    CategoryAndBook made;
    made.category = tree.CreateNode(categoryName, NodeCategory, root, MakeCreateTime(moment));
    if (!made.category) return {};
    // The search for the book's time starts 1 ms after the category's: a category at .500 gives
    // the book .501, or .502 when .501 is taken. If this call returns null, the category stays in
    // the tree and `book` is null.
    made.book = tree.CreateNode(bookName, NodeBook, made.category,
                                MakeCreateTime(FreeCreateMoment(tree, moment.addMSecs(1))));
    return made;
}

BookNode* AddChildNode(BookTree& tree, BookNode* parent, const QString& name, const QDateTime& now) {
    if (!parent || !IsNewNodeName(name)) return nullptr;
    BookNode* node =
        tree.AddNode(name, ChildTypeFor(parent), parent, MakeCreateTime(FreeCreateMoment(tree, now)));
    if (node && tree.IsFolderSafe(node)) QDir().mkdir(tree.NodeFolderPath(node));
    return node;
}

std::vector<BookNode*> AddChapters(BookTree& tree, BookNode* book, const QString& base, int count,
                                   const QDateTime& now) {
    std::vector<BookNode*> made;
    if (!book || book->type != NodeBook) return made;
    QDateTime moment = now;
    int number = 1;
    for (int i = 0; i < count; ++i) {
        while (HasChildNamed(book, base + QString::number(number))) ++number;
        // The number moves on even when CreateNode fails, so a failing name is not tried again.
        // With base "Part", count 3 and an existing "Part2", the names are Part1, Part3 and Part4.
        const QString name = base + QString::number(number++);
        if (!IsNewNodeName(name)) break;
        moment = FreeCreateMoment(tree, moment);
        if (BookNode* chapter = tree.CreateNode(name, NodeBook, book, MakeCreateTime(moment))) made.push_back(chapter);
    }
    return made;
}

RenameOutcome RenameNodeAndFolder(BookTree& tree, BookNode* node, const QString& newName) {
    if (!node || newName.isEmpty() || newName == node->name) return RenameOutcome::Unchanged;
    if (node->type != NodeCategory && node->type != NodeBook) return RenameOutcome::Refused;
    if (CheckChildName(node->parent, newName, node) != NameProblem::Ok) return RenameOutcome::Refused;
    if (!tree.IsFolderSafe(node)) return RenameOutcome::MoveFailed;

    const QString parentFolder = tree.NodeFolderPath(node->parent);
    const QString oldPath = parentFolder + node->name;
    const QString newPath = parentFolder + newName;
    const QFileInfo target(newPath);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
    // the name is taken.
    if (target.exists() || target.isSymLink()) return RenameOutcome::MoveFailed;
    if (QFileInfo::exists(oldPath)) {
        if (!QDir().rename(oldPath, newPath)) return RenameOutcome::MoveFailed;
    }
    // A node whose folder was never made (or was removed outside the program) is only
    // renamed; its folders are made again when pages are saved.
    return tree.RenameNode(node, newName) ? RenameOutcome::Renamed : RenameOutcome::MoveFailed;
}

RemoveResult RemoveNodeSavedFirst(BookTree& tree, BookNode* node, const std::function<bool()>& save) {
    RemoveResult result;
    if (!node || !node->parent) return result;
    // The path depends on the node's place in the tree, so it is taken before RemoveNode. For an
    // unsafe folder it stays empty, which skips the deletion below.
    if (tree.IsFolderSafe(node)) result.folder = tree.NodeFolderPath(node);
    tree.RemoveNode(node, node->parent, false);
    if (!save || !save()) {
        result.outcome = RemoveOutcome::NotSaved;
        return result;
    }
    if (!result.folder.isEmpty() && QFileInfo::exists(result.folder) && !DeleteFolderContents(result.folder, true))
        result.outcome = RemoveOutcome::FilesLeft;
    return result;
}

MissingSourcesResult DropPagesWithMissingSources(BookTree& tree, BookNode* book) {
    MissingSourcesResult result;
    if (!book || book->type != NodeBook || book->pages.empty()) return result;  // nothing to lose
    const QString root = tree.NodeFolderPath(nullptr);
    if (!IsUsableLibraryRoot(root) || !QFileInfo(root).isDir()) {
        result.folder = BookFolderState::LibraryMissing;
        result.missingFolder = root;
        return result;
    }
    const QString folder = tree.NodeFolderPath(book);
    const QString source = JoinPath(folder, QString::fromLatin1(kSourceFolder));
    if (!QFileInfo(source).isDir()) {
        result.folder = BookFolderState::BookFolderMissing;
        // Names the outermost folder that is missing: the book's own folder if that is gone,
        // otherwise the source folder inside it.
        result.missingFolder = QFileInfo(folder).isDir() ? source : folder;
        return result;
    }
    // The index advances past kept pages only, because a removal shifts the next page into the
    // same place. With pages A, B, C and B's file gone, C moves to index 1 and is checked there.
    for (size_t i = 0; i < book->pages.size();) {
        if (QFileInfo::exists(PageSourcePath(folder, book->pages[i]->path))) {
            ++i;
        } else {
            tree.RemoveImageAt(book, int(i));
            ++result.removed;
        }
    }
    return result;
}

}  // namespace qm
