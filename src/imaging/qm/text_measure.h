// Width of a line of text as qmDrawText draws it, for laying out text.
#pragma once

#include <string>

namespace qm::detail {

// Advance width in pixels of UTF-8 text in the default font at pixelSize; -1 when no
// font is available.
int textAdvance(const std::string& utf8, int pixelSize);

}  // namespace qm::detail
