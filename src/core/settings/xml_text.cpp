/*
 * Checks and repairs text so that it can stand in an XML 1.0 file, and chooses the indentation for
 * saving. The string functions all step through their input with DecodeUtf8, which reports bad
 * bytes as length 0, and IsXmlChar then judges the decoded character. MakeDocumentWellFormed
 * applies them to a whole document, while ConfigIndent only measures its depth. Both walk the tree
 * with a loop in place of recursion, so deep nesting cannot exhaust the stack.
 */
#include "core/settings/xml_text.h"

#include <pugixml.hpp>

namespace qm {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr int kMaxIndentedDepth = 64;

// Decodes one UTF-8 character at `text[i]`; returns its length, 0 when the bytes there
// are not a valid, shortest-form sequence (surrogates are refused too).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& c) {
    // Plain char may be signed, which would turn bytes from 0x80 up into negative numbers and
    // upset the comparisons.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    size_t length = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    // The lead byte gives the length and the top bits, and `min` is the smallest value that needs
    // this length. For C3 A9, c starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte with no lead byte, or a byte from 0xF8 up.
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a truncated sequence.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the minimum of 0x80, and is refused as an overlong form.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// A string of the document made well-formed in place through its setter.
template <typename Set>
bool Clean(const char* value, Set set) {
    // The setter runs only when something must change, so the result can be added to the count.
    if (IsWellFormedXmlText(value)) return false;
    set(WellFormedXmlText(value).c_str());
    return true;
}

}  // namespace

bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, i, c);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

bool IsWellFormedXmlText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // Control characters must not take this shortcut, because IsXmlChar allows only tab, line
        // feed and carriage return among them.
        if (b >= 0x20 && b < 0x80) {  // the common case: printable ASCII
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, i, c);
        if (length == 0 || !IsXmlChar(c)) return false;
        i += length;
    }
    return true;
}

// A sequence cut off after E2 82 gives two replacements, one per byte, whereas U+FFFE, which
// decodes properly but is not allowed, gives one for its three bytes.
std::string WellFormedXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, i, c);
        if (length == 0) {
            out += kReplacement;  // one replacement per stray byte
            ++i;
        } else if (!IsXmlChar(c)) {
            out += kReplacement;
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

int MakeDocumentWellFormed(pugi::xml_document& doc) {
    int changed = 0;
    // Document order without recursion: a nested file may be arbitrarily deep.
    for (pugi::xml_node node = doc.first_child(); node;) {
        changed += Clean(node.name(), [&](const char* v) { node.set_name(v); });
        changed += Clean(node.value(), [&](const char* v) { node.set_value(v); });
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            changed += Clean(a.name(), [&](const char* v) { a.set_name(v); });
            changed += Clean(a.value(), [&](const char* v) { a.set_value(v); });
        }
        // Children come before siblings. From a node with neither, the walk climbs to the nearest
        // ancestor that has a next sibling; past the document node the handle is null and the loop
        // ends.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return changed;
}

const char* ConfigIndent(const pugi::xml_document& doc) {
    int depth = 0;
    for (pugi::xml_node node = doc.first_child(); node;) {
        if (node.first_child()) {
            node = node.first_child();
            // Top-level nodes have depth 0, so depth 64 is still indented and 65 ends the walk at
            // once.
            if (++depth > kMaxIndentedDepth) return "";
            continue;
        }
        // Each climb undoes one descent; depth falls below zero only when the walk leaves the
        // tree.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node) node = node.next_sibling();
    }
    return "  ";
}

}  // namespace qm
