// Reading and writing the book tree as nested `Node` elements of the settings file.
#include <algorithm>
#include <pugixml.hpp>

#include "library/tree/book_tree.h"
#include "core/settings/config_file.h"
#include "core/settings/xml_text.h"
#include "library/tree/node_names.h"

namespace qm {
namespace {

int IntAttribute(const pugi::xml_node& element, const char* name) {
    return TextToInt(element.attribute(name).value());
}

// The attributes a stored node can carry, told apart cheaply: a library holds many
// thousands of page elements, each read in a single pass over its attributes.
enum class NodeAttribute {
    Other, Name, NameEscaped, Type, CreateTime, PaperType, Seal, ScanPaperType, ColorMode, ItemType, ShenFenZhengType
};

// A name or path that XML cannot hold as it is (control characters, non-characters,
// bytes that are not UTF-8) is written with U+FFFD in their place, and its exact bytes
// go percent-encoded into this attribute beside it, so that it reads back unchanged
// and still names its folder.
constexpr char kNameEscaped[] = "nameEscaped";

// Inline comparison with a short literal: cheaper than a library call for the few
// characters of an attribute name; it stops at the first difference.
inline bool Is(const char* name, const char* literal) {
    for (; *literal; ++name, ++literal)
        if (*name != *literal) return false;
    return *name == 0;
}

NodeAttribute ClassifyAttribute(const char* n) {
    switch (n[0]) {
    case 'n':
        if (Is(n, "name")) return NodeAttribute::Name;
        return Is(n, kNameEscaped) ? NodeAttribute::NameEscaped : NodeAttribute::Other;
    case 't': return Is(n, "type") ? NodeAttribute::Type : NodeAttribute::Other;
    case 'c': return Is(n, "createTime") ? NodeAttribute::CreateTime : NodeAttribute::Other;
    case 'P': return Is(n, "PaperType") ? NodeAttribute::PaperType : NodeAttribute::Other;
    case 'C': return Is(n, "ColorMode") ? NodeAttribute::ColorMode : NodeAttribute::Other;
    case 'I': return Is(n, "ItemType") ? NodeAttribute::ItemType : NodeAttribute::Other;
    case 'S':
        if (Is(n, "Seal")) return NodeAttribute::Seal;
        if (Is(n, "ScanPaperType")) return NodeAttribute::ScanPaperType;
        if (Is(n, "ShenFenZhengType")) return NodeAttribute::ShenFenZhengType;
        return NodeAttribute::Other;
    default: return NodeAttribute::Other;
    }
}

// A stored number: nearly always one digit, read here without the general conversion.
inline int StoredInt(const char* text) {
    if (text[0] >= '0' && text[0] <= '9' && text[1] == 0) return text[0] - '0';
    return TextToInt(text);
}

// The raw attribute values of one element; the first occurrence of a name counts, as
// with a lookup by name. A stored number or flag that is missing reads as 0.
struct StoredNode {
    const char* name = "";
    const char* nameEscaped = "";
    const char* createTime = "";
    int type = 0;
    int PaperType = 0, Seal = 0, ScanPaperType = 0, ColorMode = 0, ItemType = 0, ShenFenZhengType = 0;
    std::vector<StoredAttribute> others;
};

bool HasOther(const std::vector<StoredAttribute>& others, const char* name) {
    for (const StoredAttribute& a : others)
        if (a.name == name) return true;
    return false;
}

StoredNode ReadAttributes(const pugi::xml_node& element) {
    StoredNode n;
    unsigned seen = 0;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const NodeAttribute kind = ClassifyAttribute(a.name());
        if (kind == NodeAttribute::Other) {
            // Kept for the next save; a repeated or unusable name would break the file.
            if (IsWellFormedXmlText(a.name()) && !HasOther(n.others, a.name()))
                n.others.push_back({a.name(), a.value()});
            continue;
        }
        const unsigned bit = 1u << static_cast<unsigned>(kind);
        if (seen & bit) continue;
        seen |= bit;
        const char* value = a.value();
        switch (kind) {
        case NodeAttribute::Name: n.name = value; break;
        case NodeAttribute::NameEscaped: n.nameEscaped = value; break;
        case NodeAttribute::Type: n.type = StoredInt(value); break;
        case NodeAttribute::CreateTime: n.createTime = value; break;
        case NodeAttribute::PaperType: n.PaperType = StoredInt(value); break;
        case NodeAttribute::Seal: n.Seal = StoredInt(value); break;
        case NodeAttribute::ScanPaperType: n.ScanPaperType = StoredInt(value); break;
        case NodeAttribute::ColorMode: n.ColorMode = StoredInt(value); break;
        case NodeAttribute::ItemType: n.ItemType = StoredInt(value); break;
        case NodeAttribute::ShenFenZhengType: n.ShenFenZhengType = StoredInt(value); break;
        case NodeAttribute::Other: break;
        }
    }
    return n;
}

// The stored name (or page path) of an element. Its exact bytes come from the escaped
// form when that still matches the plain one (another tool may have renamed the node
// and left the escaped form stale). `bytes` receives them when they are not UTF-8, which
// a QString cannot hold.
QString ReadStoredName(const StoredNode& stored, std::string& bytes) {
    std::string exact;
    if (stored.nameEscaped[0]) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(stored.nameEscaped));
        exact.assign(decoded.constData(), static_cast<size_t>(decoded.size()));
        if (WellFormedXmlText(exact) != stored.name) exact = stored.name;
    } else {
        exact = stored.name;
    }
    if (!IsValidUtf8(exact)) bytes = exact;
    return QString::fromStdString(exact);
}

// Writes `text` as attribute `name` of `element`, with the escaped form beside it when
// XML cannot hold it as it is. `bytes` are the exact stored bytes of a text that was
// not UTF-8; they are used while the text is still the one read from them.
void WriteStoredName(pugi::xml_node& element, const char* name, const QString& text, const std::string& bytes) {
    const std::string exact =
        !bytes.empty() && QString::fromStdString(bytes) == text ? bytes : ToXml(text);
    if (IsWellFormedXmlText(exact)) {
        element.append_attribute(name).set_value(exact.c_str());
        return;
    }
    element.append_attribute(name).set_value(WellFormedXmlText(exact).c_str());
    const QByteArray escaped = QByteArray(exact.data(), static_cast<qsizetype>(exact.size())).toPercentEncoding();
    element.append_attribute(kNameEscaped).set_value(escaped.constData());
}

void WriteOthers(pugi::xml_node& element, const std::vector<StoredAttribute>& others) {
    for (const StoredAttribute& a : others) element.append_attribute(a.name.c_str()).set_value(a.value.c_str());
}

std::unique_ptr<PageRecord> MakePage(StoredNode& stored, const BookNode* book, int id) {
    auto page = std::make_unique<PageRecord>();
    page->id = id;  // ids are 0..n-1 in document order
    page->bookName = book->name;
    page->path = ReadStoredName(stored, page->pathBytes);
    page->PaperType = stored.PaperType != 0;
    page->Seal = stored.Seal != 0;
    page->ScanPaperType = stored.ScanPaperType;
    page->ColorMode = stored.ColorMode;
    page->ItemType = stored.ItemType;
    page->ShenFenZhengType = stored.ShenFenZhengType;
    page->otherAttributes = std::move(stored.others);
    return page;
}

std::unique_ptr<BookNode> MakeNode(StoredNode& stored, BookNode* parent) {
    auto node = std::make_unique<BookNode>();
    node->parent = parent;
    node->name = ReadStoredName(stored, node->nameBytes);
    node->type = stored.type;
    node->createTime = FromXml(stored.createTime);
    node->otherAttributes = std::move(stored.others);
    return node;
}

// Reads the elements below `element` into `node`: page elements become page records,
// other elements child nodes, both in document order. Iterative: a stored tree may nest
// deeper than the stack allows recursion.
void LoadChildren(const pugi::xml_node& element, BookNode* node) {
    struct Level {
        pugi::xml_node next;  // the next child element to read
        BookNode* node;       // the node it belongs to
    };
    std::vector<Level> stack{{element.first_child(), node}};
    while (!stack.empty()) {
        const pugi::xml_node child = stack.back().next;
        BookNode* const current = stack.back().node;
        if (!child) {
            stack.pop_back();
            continue;
        }
        stack.back().next = child.next_sibling();
        if (child.type() != pugi::node_element) continue;
        StoredNode stored = ReadAttributes(child);
        if (stored.type == NodeIgnored) continue;
        if (stored.type == NodePage) {
            current->pages.push_back(MakePage(stored, current, static_cast<int>(current->pages.size())));
            continue;
        }
        current->children.push_back(MakeNode(stored, current));
        stack.push_back({child.first_child(), current->children.back().get()});
    }
}

void SetIntAttribute(pugi::xml_node& element, const char* name, int value) {
    element.append_attribute(name).set_value(value);
}

// Adds the element of `node` with its page elements under `parentElement`; a null
// element for the kinds that are never stored.
pugi::xml_node WriteNodeElement(pugi::xml_node& parentElement, const BookNode& node) {
    if (node.type == NodeIgnored || node.type == NodePage) return {};
    pugi::xml_node element = parentElement.append_child("Node");
    WriteStoredName(element, "name", node.name, node.nameBytes);
    SetIntAttribute(element, "type", node.type);
    element.append_attribute("createTime").set_value(ToXml(node.createTime).c_str());
    WriteOthers(element, node.otherAttributes);
    for (const auto& page : node.pages) {
        pugi::xml_node p = element.append_child("Node");
        WriteStoredName(p, "name", page->path, page->pathBytes);
        SetIntAttribute(p, "type", NodePage);
        SetIntAttribute(p, "Seal", page->Seal ? 1 : 0);
        SetIntAttribute(p, "PaperType", page->PaperType ? 1 : 0);
        SetIntAttribute(p, "ScanPaperType", page->ScanPaperType);
        SetIntAttribute(p, "ColorMode", page->ColorMode);
        SetIntAttribute(p, "ItemType", page->ItemType);
        SetIntAttribute(p, "ShenFenZhengType", page->ShenFenZhengType);
        WriteOthers(p, page->otherAttributes);
    }
    return element;
}

// Writes `root` and everything below it, depth first, without recursion.
void WriteTree(pugi::xml_node& top, const BookNode& root) {
    struct Level {
        pugi::xml_node element;
        const BookNode* node;
        size_t nextChild;
    };
    std::vector<Level> stack;
    if (pugi::xml_node element = WriteNodeElement(top, root)) stack.push_back({element, &root, 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.nextChild >= level.node->children.size()) {
            stack.pop_back();
            continue;
        }
        const BookNode& child = *level.node->children[level.nextChild++];
        pugi::xml_node parentElement = level.element;
        if (pugi::xml_node element = WriteNodeElement(parentElement, child)) stack.push_back({element, &child, 0});
    }
}

}  // namespace

void BookTree::LoadTreeFrom(const pugi::xml_document& doc, const QString& path) {
    m_root.reset();
    m_filePath = path;
    const pugi::xml_node top = doc.document_element();
    for (pugi::xml_node element = top.child("Node"); element; element = element.next_sibling("Node")) {
        if (IntAttribute(element, "type") != NodeRoot) continue;
        StoredNode stored = ReadAttributes(element);
        m_root = MakeNode(stored, nullptr);
        m_root->type = NodeRoot;
        LoadChildren(element, m_root.get());
        return;
    }
}

bool BookTree::WriteTreeInto(pugi::xml_document& doc) const {
    if (!m_root) return false;
    pugi::xml_node top = doc.document_element();
    for (pugi::xml_node node = top.child("Node"); node;) {
        pugi::xml_node next = node.next_sibling("Node");
        top.remove_child(node);
        node = next;
    }
    WriteTree(top, *m_root);
    return true;
}

}  // namespace qm
