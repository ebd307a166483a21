#pragma once

#include <QDateTime>
#include <QString>

#include "core/texts/language_files.h"  // LibraryRootFolderName

namespace qm {

// The output folder kept after the operator chose `chosen`: the chosen folder with a
// trailing '/'; when it already holds a library root folder, a new subfolder named by the
// local time "yyyy-MM-dd HHmmss" inside it, so that an existing library is never mixed
// with the new one. When `existingRootName` is given (the library already has books and
// is being located) and the chosen folder holds a folder of that name, the chosen folder
// is the library's and is taken as it is.
QString OutputDirForChoice(const QString& chosen, const QString& languageMode, const QDateTime& now,
                           const QString& existingRootName = {});

}  // namespace qm
