#pragma once

#include <QString>

namespace qm {

// Copies source over target through a temporary file in the target's folder that is
// renamed into place when complete; creates the folder when missing. False (target
// untouched) when the source cannot be read or the copy cannot be written.
bool CopyFileReplacing(const QString& source, const QString& target);

}  // namespace qm
