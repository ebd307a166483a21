// Reading and writing the book tree as nested `Node` elements of the settings file.
#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

#include "library/tree/book_tree.h"
#include "library/tree/config_file.h"
#include "library/tree/node_names.h"

namespace qm {
namespace {

int IntAttribute(const pugi::xml_node& element, const char* name) {
    return TextToInt(element.attribute(name).value());
}

// The attributes of a page element, told apart cheaply: a library holds many thousands.
enum class PageAttribute { Other, Name, PaperType, Seal, ScanPaperType, ColorMode, ItemType, ShenFenZhengType };

PageAttribute ClassifyPageAttribute(const char* n) {
    switch (n[0]) {
    case 'n': return std::strcmp(n, "name") ? PageAttribute::Other : PageAttribute::Name;
    case 'P': return std::strcmp(n, "PaperType") ? PageAttribute::Other : PageAttribute::PaperType;
    case 'C': return std::strcmp(n, "ColorMode") ? PageAttribute::Other : PageAttribute::ColorMode;
    case 'I': return std::strcmp(n, "ItemType") ? PageAttribute::Other : PageAttribute::ItemType;
    case 'S':
        if (!std::strcmp(n, "Seal")) return PageAttribute::Seal;
        if (!std::strcmp(n, "ScanPaperType")) return PageAttribute::ScanPaperType;
        if (!std::strcmp(n, "ShenFenZhengType")) return PageAttribute::ShenFenZhengType;
        return PageAttribute::Other;
    default: return PageAttribute::Other;
    }
}

std::unique_ptr<PageRecord> ReadPage(const pugi::xml_node& element, const BookNode* book, int id) {
    auto page = std::make_unique<PageRecord>();
    page->id = id;  // ids are 0..n-1 in document order
    page->bookName = book->name;
    // A stored number or flag that is missing reads as 0.
    page->PaperType = false;
    page->ColorMode = 0;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* value = a.value();
        switch (ClassifyPageAttribute(a.name())) {
        case PageAttribute::Name:
            // One decode per page: the base name is cut from the decoded path.
            page->path = FromXml(value);
            page->baseName = PathBaseName(page->path);
            break;
        case PageAttribute::PaperType: page->PaperType = TextToInt(value) != 0; break;
        case PageAttribute::Seal: page->Seal = TextToInt(value) != 0; break;
        case PageAttribute::ScanPaperType: page->ScanPaperType = TextToInt(value); break;
        case PageAttribute::ColorMode: page->ColorMode = TextToInt(value); break;
        case PageAttribute::ItemType: page->ItemType = TextToInt(value); break;
        case PageAttribute::ShenFenZhengType: page->ShenFenZhengType = TextToInt(value); break;
        case PageAttribute::Other: break;
        }
    }
    return page;
}

void LoadChildren(const pugi::xml_node& element, BookNode* node) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const int type = IntAttribute(child, "type");
        if (type == NodeIgnored) continue;
        if (type == NodePage) {
            node->pages.push_back(ReadPage(child, node, static_cast<int>(node->pages.size())));
            continue;
        }
        auto sub = std::make_unique<BookNode>();
        sub->parent = node;
        sub->name = FromXml(child.attribute("name").value());
        sub->type = type;
        sub->createTime = FromXml(child.attribute("createTime").value());
        LoadChildren(child, sub.get());
        node->children.push_back(std::move(sub));
    }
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
