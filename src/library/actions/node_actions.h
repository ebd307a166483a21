#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace qm {

class BookNode;
class BookTree;

// The operations of the tree panel and the book wizard on the book tree and the disk,
// free of windows. The caller saves the model afterwards.

// Makes the root named `name` with its folder; null when the name is not usable.
BookNode* CreateRootNode(BookTree& tree, const QString& name, const QDateTime& now);

struct CategoryAndBook {
    BookNode* category = nullptr;
    BookNode* book = nullptr;
};
// A category under the root with its first book, both with their folders (the book with
// its four fixed folders). The book's createTime is one millisecond after the category's.
// Nothing is made when the tree has no root or a name is unsafe.
CategoryAndBook CreateCategoryAndBook(BookTree& tree, const QString& categoryName, const QString& bookName,
                                      const QDateTime& now);

// A child of `parent` (a category under the root, a book under anything else) with its
// single folder; a failed folder creation is left to the page pipeline, which creates
// missing folders when it saves. Null when the name is unsafe.
BookNode* AddChildNode(BookTree& tree, BookNode* parent, const QString& name, const QDateTime& now);

// `count` sub-books of `book` named `base` followed by 1, 2, ... (a number already taken
// by a child is skipped), each with its folders.
std::vector<BookNode*> AddChapters(BookTree& tree, BookNode* book, const QString& base, int count,
                                   const QDateTime& now);

enum class RenameOutcome {
    Unchanged,   // empty text or the same name
    Renamed,     // folder moved (or there was none to move) and node renamed
    Refused,     // unsafe name, or a sibling already has it
    MoveFailed,  // the folder could not be moved; nothing changed
};
// Renames a category or book and moves its folder inside its parent's folder. A target
// folder that already exists is never merged into or replaced.
RenameOutcome RenameNodeAndFolder(BookTree& tree, BookNode* node, const QString& newName);

enum class RemoveOutcome {
    Removed,    // out of the tree, the index saved, the folder deleted (or there was none)
    NotSaved,   // out of the tree, but the index could not be saved: the folder is kept
    FilesLeft,  // out of the tree and saved, but files of the folder could not be deleted
};
struct RemoveResult {
    RemoveOutcome outcome = RemoveOutcome::Removed;
    QString folder;  // the node's folder
};
// Removes a category or book: takes the node out of the tree, saves through `save`, and
// only then deletes the node's folder with everything in it. A saved index never names
// pages that are already gone, and a failed save deletes nothing.
RemoveResult RemoveNodeSavedFirst(BookTree& tree, BookNode* node, const std::function<bool()>& save);

// Whether the folders a book's pages live in are there.
enum class BookFolderState {
    Present,
    LibraryMissing,     // the library root is missing or unusable (an unmounted disk)
    BookFolderMissing,  // the book's folder or its "Source" folder is missing
};
struct MissingSourcesResult {
    int removed = 0;                               // page records dropped
    BookFolderState folder = BookFolderState::Present;
    QString missingFolder;                         // the folder that is not there
};
// Removes the pages of `book` whose source image no longer exists (deleted outside the
// program); the other pages keep their order. Only when the library root and the book's
// "Source" folder are there: a missing folder means an unmounted disk or a renamed
// folder, not deleted pages, and then every record is kept. A book without pages is
// not looked at (a new book has no "Source" folder until its first page).
MissingSourcesResult DropPagesWithMissingSources(BookTree& tree, BookNode* book);

}  // namespace qm
