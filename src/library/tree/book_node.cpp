#include "library/tree/book_node.h"

#include "library/paths/page_paths.h"
#include "library/tree/node_names.h"

#include <algorithm>

namespace qm {

QString PageRecord::baseName() const { return PathBaseName(path); }

BookNode::~BookNode() {
    // Children are moved onto one list and freed there after their own children were
    // taken off, so no destructor runs deeper than one level.
    std::vector<std::unique_ptr<BookNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<BookNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

int BookNode::NextPageId() const {
    int next = 0;
    for (const auto& page : pages) next = std::max(next, page->id + 1);
    return next;
}

int BookNode::IndexOfChild(const BookNode* child) const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace qm
