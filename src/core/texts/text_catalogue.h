#pragma once

#include <span>

namespace qm {

// One entry of the user-interface text table: its name (section, key) and the word the
// program shows before any language file is loaded. All three are UTF-8.
struct TextEntry {
    const char* section;
    const char* key;
    const char* builtIn;
};

// The fixed set of entries of the text table, in table order: 429 entries in 12
// sections. Language files and the table are checked against this list.
std::span<const TextEntry> TextCatalogue();

}  // namespace qm
