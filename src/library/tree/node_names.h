#pragma once

#include <QDateTime>
#include <QString>

#include "core/base/stored_number.h"

namespace qm {

// A node name becomes a folder name below the library root. A name that is empty,
// contains a path separator (or a NUL) or is "." or ".." could reach outside the root
// and is refused.
bool IsSafeNodeName(const QString& name);

// The identity text of a node: local time "%04d-%02d-%02d %02d:%02d:%02d_%03d".
QString MakeCreateTime(const QDateTime& localTime);

// The file name of a path without folder and extension ("a/b/c.jpg" -> "c").
QString PathBaseName(const QString& path);

// The file name part of a path, after the last separator.
QString PathFileName(const QString& path);

}  // namespace qm
