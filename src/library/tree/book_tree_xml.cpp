// Reading and writing the book tree as nested `Node` elements of the settings file.
#include <algorithm>
#include <pugixml.hpp>

#include "library/tree/book_tree.h"
#include "core/settings/config_file.h"
#include "library/tree/node_names.h"

namespace qm {
namespace {

int IntAttribute(const pugi::xml_node& element, const char* name) {
    return TextToInt(element.attribute(name).value());
}

// The attributes a stored node can carry, told apart cheaply: a library holds many
// thousands of page elements, each read in a single pass over its attributes.
enum class NodeAttribute { Other, Name, Type, CreateTime, PaperType, Seal, ScanPaperType, ColorMode, ItemType, ShenFenZhengType };

// Inline comparison with a short literal: cheaper than a library call for the few
// characters of an attribute name; it stops at the first difference.
inline bool Is(const char* name, const char* literal) {
    for (; *literal; ++name, ++literal)
        if (*name != *literal) return false;
    return *name == 0;
}

NodeAttribute ClassifyAttribute(const char* n) {
    switch (n[0]) {
    case 'n': return Is(n, "name") ? NodeAttribute::Name : NodeAttribute::Other;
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
    const char* createTime = "";
    int type = 0;
    int PaperType = 0, Seal = 0, ScanPaperType = 0, ColorMode = 0, ItemType = 0, ShenFenZhengType = 0;
};

StoredNode ReadAttributes(const pugi::xml_node& element) {
    StoredNode n;
    unsigned seen = 0;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const NodeAttribute kind = ClassifyAttribute(a.name());
        const unsigned bit = 1u << static_cast<unsigned>(kind);
        if (kind == NodeAttribute::Other || (seen & bit)) continue;
        seen |= bit;
        const char* value = a.value();
        switch (kind) {
        case NodeAttribute::Name: n.name = value; break;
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

std::unique_ptr<PageRecord> MakePage(const StoredNode& stored, const BookNode* book, int id) {
    auto page = std::make_unique<PageRecord>();
    page->id = id;  // ids are 0..n-1 in document order
    page->bookName = book->name;
    page->path = FromXml(stored.name);
    page->PaperType = stored.PaperType != 0;
    page->Seal = stored.Seal != 0;
    page->ScanPaperType = stored.ScanPaperType;
    page->ColorMode = stored.ColorMode;
    page->ItemType = stored.ItemType;
    page->ShenFenZhengType = stored.ShenFenZhengType;
    return page;
}

std::unique_ptr<BookNode> LoadNode(const pugi::xml_node& element, const StoredNode& stored, BookNode* parent);

// Reads the child elements of `element` into `node`: page elements become its page
// records, other elements its child nodes, both in document order.
void LoadChildren(const pugi::xml_node& element, BookNode* node) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const StoredNode stored = ReadAttributes(child);
        if (stored.type == NodeIgnored) continue;
        if (stored.type == NodePage) {
            node->pages.push_back(MakePage(stored, node, static_cast<int>(node->pages.size())));
            continue;
        }
        node->children.push_back(LoadNode(child, stored, node));
    }
}

std::unique_ptr<BookNode> LoadNode(const pugi::xml_node& element, const StoredNode& stored, BookNode* parent) {
    auto node = std::make_unique<BookNode>();
    node->parent = parent;
    node->name = FromXml(stored.name);
    node->type = stored.type;
    node->createTime = FromXml(stored.createTime);
    LoadChildren(element, node.get());
    return node;
}

void SetIntAttribute(pugi::xml_node& element, const char* name, int value) {
    element.append_attribute(name).set_value(value);
}

void WriteNode(pugi::xml_node& parentElement, const BookNode& node) {
    if (node.type == NodeIgnored || node.type == NodePage) return;
    pugi::xml_node element = parentElement.append_child("Node");
    element.append_attribute("name").set_value(ToXml(node.name).c_str());
    SetIntAttribute(element, "type", node.type);
    element.append_attribute("createTime").set_value(ToXml(node.createTime).c_str());
    for (const auto& page : node.pages) {
        pugi::xml_node p = element.append_child("Node");
        p.append_attribute("name").set_value(ToXml(page->path).c_str());
        SetIntAttribute(p, "type", NodePage);
        SetIntAttribute(p, "Seal", page->Seal ? 1 : 0);
        SetIntAttribute(p, "PaperType", page->PaperType ? 1 : 0);
        SetIntAttribute(p, "ScanPaperType", page->ScanPaperType);
        SetIntAttribute(p, "ColorMode", page->ColorMode);
        SetIntAttribute(p, "ItemType", page->ItemType);
        SetIntAttribute(p, "ShenFenZhengType", page->ShenFenZhengType);
    }
    for (const auto& child : node.children) WriteNode(element, *child);
}

}  // namespace

void BookTree::LoadTreeFrom(const pugi::xml_document& doc, const QString& path) {
    m_root.reset();
    m_filePath = path;
    const pugi::xml_node top = doc.document_element();
    for (pugi::xml_node element = top.child("Node"); element; element = element.next_sibling("Node")) {
        if (IntAttribute(element, "type") != NodeRoot) continue;
        m_root = std::make_unique<BookNode>();
        m_root->type = NodeRoot;
        m_root->name = FromXml(element.attribute("name").value());
        m_root->createTime = FromXml(element.attribute("createTime").value());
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
    WriteNode(top, *m_root);
    return true;
}

}  // namespace qm
