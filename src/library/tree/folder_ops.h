#pragma once

#include <QString>

namespace qm {

// Deletes everything inside `folder` (a trailing separator is ignored; an empty path
// does nothing). Subfolders are entered; each file is deleted and the walk stops with
// failure at the first file that cannot be deleted. When `removeFolders` is set, the
// emptied folders, `folder` included, are removed too.
bool DeleteFolderContents(const QString& folder, bool removeFolders);

}  // namespace qm
