#pragma once

#include <string>
#include <vector>

#include "page_text.h"

namespace lexotor {

// Each writer makes one complete file at `path`; false with `error` set on failure.

// UTF-8 text, the pages separated by a form feed (as Tesseract's own text output).
bool WriteText(const std::string& path, const std::vector<PageText>& pages, std::string& error);

// A Word document in Office Open XML (zipped with libzip): one paragraph per
// recognised paragraph with its line breaks, a page break between pages.
bool WriteDocx(const std::string& path, const std::vector<PageText>& pages, const std::string& title,
               std::string& error);

// An Excel workbook (libxlsxwriter): one sheet per page, one row per text line, a
// line's cells in the columns the page's layout shows.
bool WriteXlsx(const std::string& path, const std::vector<PageText>& pages, std::string& error);

// Text made safe for XML: markup characters escaped, control characters dropped.
std::string XmlText(const std::string& text);

}  // namespace lexotor
