#include "library/tree/book_node.h"

#include "library/tree/node_names.h"

#include <algorithm>

namespace qm {

QString PageRecord::baseName() const { return PathBaseName(path); }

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
