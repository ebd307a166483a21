#pragma once

#include <QDateTime>
#include <QString>

#include "core/base/stored_number.h"

namespace qm {

// A node name becomes a folder name below the library root. A name that is empty,
// contains a path separator (or a NUL) or is "." or ".." could reach outside the root
// and is refused.
bool IsSafeNodeName(const QString& name);

// True when `name` holds a character that has no place in a name: a control character
// (C0, DEL, C1), a non-character such as U+FFFE, a lone surrogate, or U+FFFD (the mark
// of text that was not UTF-8). XML cannot store most of them, and a name with them
// would not match its folder after a round trip.
bool HasUnstorableCharacters(const QString& name);

// A name the program accepts for a node it makes or renames: safe as a folder name and
// free of unstorable characters. Names read from the settings file are only held to
// IsSafeNodeName, so that a library written elsewhere stays usable.
bool IsNewNodeName(const QString& name);

// The identity text of a node: local time "%04d-%02d-%02d %02d:%02d:%02d_%03d".
QString MakeCreateTime(const QDateTime& localTime);

}  // namespace qm
