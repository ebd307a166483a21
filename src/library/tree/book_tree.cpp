/*
 * Keeps the book tree in memory and ties it to the settings file and to the library folders. A
 * node stores no folder path: it is worked out on demand from the output folder and the names up
 * the parent chain, so a rename or a changed setting moves the paths of the whole subtree at once.
 * Creating and deleting folders first passes the check on the library root and those names. The
 * tree owns its nodes, and the raw pointers handed out die when their node is removed or the root
 * is replaced.
 */
#include "library/tree/book_tree.h"

#include <QDir>
#include <algorithm>
#include <pugixml.hpp>

#include "library/paths/book_folders.h"
#include "core/settings/config_file.h"
#include "core/settings/xml_text.h"
#include "library/tree/folder_ops.h"
#include "library/paths/page_paths.h"
#include "library/tree/node_names.h"

namespace qm {
namespace {

// An empty path stays empty, since a lone '/' would name the file system's root.
QString WithSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(u'/')) path += u'/';
    return path;
}

}  // namespace

BookTree::BookTree(std::function<QString()> outputDir) : m_outputDir(std::move(outputDir)) {}

BookTree::~BookTree() = default;

void BookTree::LoadTree(const QString& path) {
    // Cleared and remembered before the file is opened, so a failed load leaves an empty tree that
    // SaveTree refuses to write.
    m_root.reset();
    m_filePath = path;
    pugi::xml_document doc;
    if (LoadConfigDocument(path, doc) == ConfigLoadStatus::Ok) LoadTreeFrom(doc, path);
}

bool BookTree::SaveTree() {
    if (!m_root) return false;
    pugi::xml_document doc;
    // The file is read afresh, because the tree shares it with other settings: only the `Node`
    // elements below the top are replaced, the rest goes back as just read.
    if (LoadConfigDocument(m_filePath, doc) != ConfigLoadStatus::Ok) return false;
    WriteTreeInto(doc);
    MakeDocumentWellFormed(doc);
    return SaveConfigDocument(m_filePath, doc);
}

// The tree in memory stays as it is, so a later SaveTree would write the elements back.
bool BookTree::ClearTreeInFile() {
    if (!m_root) return false;
    pugi::xml_document doc;
    if (LoadConfigDocument(m_filePath, doc) != ConfigLoadStatus::Ok) return false;
    pugi::xml_node top = doc.document_element();
    while (pugi::xml_node node = top.child("Node")) top.remove_child(node);
    MakeDocumentWellFormed(doc);
    return SaveConfigDocument(m_filePath, doc);
}

BookNode* BookTree::AddNode(const QString& name, int type, BookNode* parent, const QString& createTime) {
    if (!IsNewNodeName(name)) return nullptr;
    auto node = std::make_unique<BookNode>();
    node->name = name;
    node->type = type;
    node->createTime = createTime;
    node->parent = parent;
    // Taken before the move, which leaves `node` null.
    BookNode* made = node.get();
    if (parent) {
        parent->children.push_back(std::move(node));
    } else {
        // Frees any earlier root with its whole subtree.
        m_root = std::move(node);
    }
    return made;
}

BookNode* BookTree::CreateNode(const QString& name, int type, BookNode* parent, const QString& createTime) {
    BookNode* node = AddNode(name, type, parent, createTime);
    // A node whose folder fails the check is still returned and stays in the tree; just the disk
    // is left alone.
    if (!node || !IsFolderSafe(node)) return node;
    const QString folder = NodeFolderPath(node);
    QDir().mkpath(folder);
    if (type == NodeBook) CreateBookFolders(folder);
    return node;
}

bool BookTree::RemoveNode(BookNode* node, BookNode* parent, bool deleteFiles) {
    if (!node) return false;
    bool deleted = true;
    if (!parent) {
        if (deleteFiles && IsFolderSafe(node)) deleted = DeleteFolderContents(NodeFolderPath(node), false);
        if (node == m_root.get()) m_root.reset();
        return deleted;
    }
    // The folder must go first: its path is built from the node's name and parents, and the erase
    // below frees the node.
    if (deleteFiles && IsFolderSafe(node)) deleted = DeleteFolderContents(NodeFolderPath(node), true);
    // The node itself goes, even when a sibling carries the same name.
    const int index = parent->IndexOfChild(node);
    if (index >= 0) parent->children.erase(parent->children.begin() + index);
    return deleted;
}

bool BookTree::RenameNode(BookNode* node, const QString& newName) {
    if (!node || !IsNewNodeName(newName)) return false;
    // Folder paths below this node change here, so a caller that moves the folder needs the old
    // path beforehand. `nameBytes` may stay: the writer ignores it once it no longer matches the
    // name.
    node->name = newName;
    return true;
}

// The chain is gathered from the node upwards and joined in reverse: output folder "D:/Lib" with
// root "Books" and book "Art" gives "D:/Lib/Books/Art/". A null node gives the output folder as it
// is, with no slash added.
QString BookTree::NodeFolderPath(const BookNode* node) const {
    QString path = OutputDir();
    if (!node) return path;
    std::vector<const BookNode*> chain;
    for (const BookNode* n = node; n; n = n->parent) chain.push_back(n);
    path = WithSlash(path);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += (*it)->name + u'/';
    return path;
}

QString BookTree::SourcePathFor(const BookNode* node, const QString& file) const {
    return NodeFolderPath(node) + QStringLiteral("Source/") + PathFileName(file);
}

bool BookTree::IsFolderSafe(const BookNode* node) const {
    if (!IsUsableLibraryRoot(OutputDir())) return false;
    for (const BookNode* n = node; n; n = n->parent) {
        if (!IsSafeNodeName(n->name)) return false;
    }
    return true;
}

PageRecord* BookTree::InsertImage(const QString& path, BookNode* book, int position, const QString& bookName,
                                  bool paperType, bool seal, bool flag3, int scanPaperType, int colorMode,
                                  int itemType, int shenFenZhengType) {
    if (!book) return nullptr;
    auto page = std::make_unique<PageRecord>();
    page->id = book->NextPageId();
    page->path = path;
    page->bookName = bookName;
    page->PaperType = paperType;
    page->Seal = seal;
    page->flag3 = flag3;
    page->ScanPaperType = scanPaperType;
    page->ColorMode = colorMode;
    page->ItemType = itemType;
    page->ShenFenZhengType = shenFenZhengType;
    PageRecord* made = page.get();
    // With 3 pages, position 9 becomes 3 (append) and -1 becomes 0 (front).
    const auto at = std::clamp(position, 0, static_cast<int>(book->pages.size()));
    book->pages.insert(book->pages.begin() + at, std::move(page));
    return made;
}

PageRecord* BookTree::AddImage(const QString& file, BookNode* book, const QString& bookName, bool paperType,
                               bool seal, bool flag3, int scanPaperType, int colorMode, int itemType,
                               int shenFenZhengType) {
    // Checked here as well, because the page count is read from `book` before InsertImage can test
    // it.
    if (!book) return nullptr;
    return InsertImage(SourcePathFor(book, file), book, static_cast<int>(book->pages.size()), bookName, paperType,
                       seal, flag3, scanPaperType, colorMode, itemType, shenFenZhengType);
}

std::unique_ptr<PageRecord> BookTree::RemoveImageAt(BookNode* book, int position) {
    if (!book || position < 0 || position >= static_cast<int>(book->pages.size())) return nullptr;
    // Ownership passes to the caller; the erase then drops the emptied slot. Later pages move up
    // one position but keep their ids.
    std::unique_ptr<PageRecord> page = std::move(book->pages[static_cast<size_t>(position)]);
    book->pages.erase(book->pages.begin() + position);
    return page;
}

int BookTree::ItemCount(const BookNode* node) const {
    if (!node) return 0;
    if (node->type == NodeBook) return static_cast<int>(node->pages.size());
    if (node->type == NodeCategory) return static_cast<int>(node->children.size());
    return 0;
}

int BookTree::CategoryCount() const {
    if (!m_root) return 0;
    return static_cast<int>(std::count_if(m_root->children.begin(), m_root->children.end(),
                                          [](const auto& child) { return child->type == NodeCategory; }));
}

QString BookTree::CategoryName(int index) const {
    if (!m_root || index < 0 || index >= CategoryCount() || index >= static_cast<int>(m_root->children.size()))
        return {};
    return m_root->children[static_cast<size_t>(index)]->name;
}

BookNode* BookTree::FindByCreateTime(const QString& createTime) const {
    std::vector<BookNode*> stack;
    if (m_root) stack.push_back(m_root.get());
    while (!stack.empty()) {
        BookNode* node = stack.back();
        stack.pop_back();
        if (node->createTime == createTime) return node;
        // Pushed in reverse so that the first child is popped first: the search runs in document
        // order, and of several equal times the first one wins.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

}  // namespace qm
