/*
 * Turns the folder the operator chose into the output path, looking at the disk but creating
 * nothing.
 */
#include "library/actions/output_folder.h"

#include <QFileInfo>

namespace qm {

QString OutputDirForChoice(const QString& chosen, const QString& languageMode, const QDateTime& now,
                           const QString& existingRootName) {
    if (chosen.isEmpty()) return {};
    QString path = chosen;
    if (!path.endsWith(u'/')) path += u'/';
    // Must come before the time-stamp test, which would otherwise send a library being located
    // into a new subfolder.
    if (!existingRootName.isEmpty() && QFileInfo(path + existingRootName).isDir()) return path;
    if (QFileInfo::exists(path + LibraryRootFolderName(languageMode)))
        path += now.toString(QStringLiteral("yyyy-MM-dd HHmmss")) + u'/';
    return path;
}

}  // namespace qm
