#pragma once

#include <QDateTime>
#include <QString>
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

// Removes the pages of `book` whose source image no longer exists (deleted outside the
// program); the other pages keep their order. Returns how many were removed.
int DropPagesWithMissingSources(BookTree& tree, BookNode* book);

}  // namespace qm
