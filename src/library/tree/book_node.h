#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace qm {

enum NodeType : int {
    NodeIgnored = -1,
    NodeRoot = 0,
    NodeCategory = 1,
    NodeBook = 2,  // a book, or a book inside a book (a chapter)
    NodePage = 3,  // page records live in the book's page list, never as tree nodes
};

// An attribute of a stored node or page that this program does not use, kept as read
// (UTF-8) so that a save writes it back: other tools may have put it there.
struct StoredAttribute {
    std::string name;
    std::string value;
};

// One page of a book: its source image path and how it was captured.
struct PageRecord {
    int id = 0;            // unique inside the book; reassigned on load
    QString path;          // full path of the source image (stored as `name`)
    QString bookName;      // name of the owning book when the record was made
    bool PaperType = true; // split flag: a double page with a left and a right half
    bool Seal = false;     // a seal was composed into the page
    bool flag3 = false;    // not stored
    int ScanPaperType = 0; // 0 double page, 1 single page, 2 keep source
    int ColorMode = 1;     // 1 colour, 2 grey, 3 black and white, 5 white-paper seal, 6 background removed
    int ItemType = 0;
    int ShenFenZhengType = 0;

    // Display data of the page list; never stored.
    int displayHeight = 20;
    QString displayText1;
    QString displayText2;
    QPoint displayPoints[4];
    QString fontFace = QStringLiteral("tahoma");
    int fontSize = 9;
    bool ticked = false;
    bool current = false;
    bool hovered = false;

    // Stored data this program does not interpret, written back as found.
    std::vector<StoredAttribute> otherAttributes;
    std::string pathBytes;  // the stored path's bytes when they were not UTF-8; else empty

    // The file name of `path` without folder and extension. Derived on demand rather
    // than stored: a record's path never changes after it is made, and a library load
    // then makes one string per page instead of two.
    QString baseName() const;
};

// A node of the book tree: the root, a category or a book. Owns its children and pages.
class BookNode {
public:
    BookNode() = default;
    // Frees the subtree without recursion: a stored tree may nest very deeply.
    ~BookNode();
    BookNode(const BookNode&) = delete;
    BookNode& operator=(const BookNode&) = delete;

    BookNode* parent = nullptr;
    std::vector<std::unique_ptr<BookNode>> children;
    std::vector<std::unique_ptr<PageRecord>> pages;
    int type = NodeIgnored;
    QString name;
    QString createTime;  // identity of the node
    int scrollPosition = 0;  // the page list's last scroll offset for this book; not stored
    // Stored data this program does not interpret, written back as found.
    std::vector<StoredAttribute> otherAttributes;
    std::string nameBytes;  // the stored name's bytes when they were not UTF-8; else empty

    // The id a new page record of this book gets: one more than the largest, 0 first.
    int NextPageId() const;
    // The index of `child` among the children, or -1.
    int IndexOfChild(const BookNode* child) const;
};

}  // namespace qm
