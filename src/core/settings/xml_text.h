#pragma once

#include <string>
#include <string_view>

namespace pugi {
class xml_document;
}

namespace qm {

// Config.xml must stay well-formed XML 1.0 whatever names and values it holds: a value
// read from a damaged or hand-edited file can carry control characters (&#1;),
// non-characters (&#xFFFE;) or bytes that are not UTF-8, which the XML library reads
// and would write back as they are.

// True when `c` may appear in an XML 1.0 document.
bool IsXmlChar(char32_t c);

// True when `text` is valid UTF-8 (shortest forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// True when `text` is valid UTF-8 made only of XML characters.
bool IsWellFormedXmlText(std::string_view text);

// `text` with every byte sequence that is not UTF-8 and every character XML does not
// allow replaced by U+FFFD; clean text comes back unchanged.
std::string WellFormedXmlText(std::string_view text);

// Makes every name, attribute value, text, comment and instruction of `doc` well-formed
// (as WellFormedXmlText); the structure is untouched. Returns how many strings changed.
int MakeDocumentWellFormed(pugi::xml_document& doc);

// The indentation step for writing `doc`: two blanks, or none when the document nests
// so deeply that one step per level would blow the file up (the lines are kept).
const char* ConfigIndent(const pugi::xml_document& doc);

}  // namespace qm
