#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "library/tree/book_node.h"

namespace pugi {
class xml_document;
}

namespace qm {

// The tree of categories, books and chapters with the pages of each book, stored as
// nested `Node` elements inside the settings file. Used on the UI thread only; the
// caller saves after a change.
class BookTree {
public:
    // `outputDir` gives the library root folder (the setting OutputDir) when asked.
    explicit BookTree(std::function<QString()> outputDir = {});
    ~BookTree();
    BookTree(const BookTree&) = delete;
    BookTree& operator=(const BookTree&) = delete;

    void SetOutputDirSource(std::function<QString()> outputDir) { m_outputDir = std::move(outputDir); }

    BookNode* Root() const { return m_root.get(); }
    const QString& FilePath() const { return m_filePath; }

    // Reads the tree from the file; an unreadable file or one without a root leaves the
    // tree empty. The path is remembered for saving.
    void LoadTree(const QString& path);
    // The same from an already parsed document.
    void LoadTreeFrom(const pugi::xml_document& doc, const QString& path);

    // Writes the tree into the file it was loaded from; false (nothing written) when the
    // file cannot be opened or there is no root.
    bool SaveTree();
    // Replaces the tree's elements in `doc` by the current tree; false without a root.
    bool WriteTreeInto(pugi::xml_document& doc) const;

    // Makes a node under `parent` (the root when there is none) and creates its folder;
    // a book also gets its fixed subfolders. Folder errors are ignored. Returns null,
    // creating nothing, when `name` is not a name for a new node (IsNewNodeName).
    BookNode* CreateNode(const QString& name, int type, BookNode* parent, const QString& createTime);
    // The same without touching the disk.
    BookNode* AddNode(const QString& name, int type, BookNode* parent, const QString& createTime);
    // Removes `node` (deleting its folder first when `deleteFiles`) and destroys it with
    // its children and pages. For the root, deletes the files below the root folder but
    // keeps the folders, and empties the tree. False when a file could not be deleted;
    // the node is removed from the tree anyway.
    bool RemoveNode(BookNode* node, BookNode* parent, bool deleteFiles);
    // Replaces the name when the new name is a name for a new node (IsNewNodeName); the
    // caller moves the folder.
    bool RenameNode(BookNode* node, const QString& newName);

    // OutputDir with a trailing '/', then each node name from the root down, each with '/'.
    QString NodeFolderPath(const BookNode* node) const;
    // NodeFolderPath(node) + "Source/" + the file name part of `file`.
    QString SourcePathFor(const BookNode* node, const QString& file) const;
    // True when the library root is usable (IsUsableLibraryRoot) and every name from the
    // root down to `node` is a safe folder name, so that the node's folder lies inside
    // the library root. Folder operations need this.
    bool IsFolderSafe(const BookNode* node) const;

    // Appends a page record whose path is SourcePathFor(book, file).
    PageRecord* AddImage(const QString& file, BookNode* book, const QString& bookName, bool paperType, bool seal,
                         bool flag3, int scanPaperType, int colorMode, int itemType, int shenFenZhengType);
    // Inserts a page record with exactly `path` at `position` (clamped to the end).
    PageRecord* InsertImage(const QString& path, BookNode* book, int position, const QString& bookName,
                            bool paperType, bool seal, bool flag3, int scanPaperType, int colorMode, int itemType,
                            int shenFenZhengType);
    // Takes the record at `position` out of the book; null when out of range.
    std::unique_ptr<PageRecord> RemoveImageAt(BookNode* book, int position);

    // Pages of a book, children of a category, 0 otherwise.
    int ItemCount(const BookNode* node) const;
    // Number of root children that are categories, and the name of the root's i-th child.
    int CategoryCount() const;
    QString CategoryName(int index) const;

    // The node whose createTime equals `createTime`, or null.
    BookNode* FindByCreateTime(const QString& createTime) const;

    // Removes every tree element from the file (used when the library root changes).
    bool ClearTreeInFile();

private:
    QString OutputDir() const { return m_outputDir ? m_outputDir() : QString(); }

    std::function<QString()> m_outputDir;
    std::unique_ptr<BookNode> m_root;
    QString m_filePath;
};

}  // namespace qm
