#pragma once

#include <QString>

namespace qm {

// Decimal text to integer as every stored value is read: leading blanks, an optional
// sign and the digits that follow; anything else (or nothing) reads as 0. Values beyond
// the int range stop at its limit.
int TextToInt(const QString& text);
int TextToInt(const char* utf8);

}  // namespace qm
