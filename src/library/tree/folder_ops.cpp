/*
 * Empties a folder depth first with one recursive function: what a subfolder holds goes before the
 * subfolder itself, because rmdir takes only an empty folder.
 */
#include "library/tree/folder_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm {

bool DeleteFolderContents(const QString& folderPath, bool removeFolders) {
    // The loop stops at one character, so "a//" becomes "a" while "/" stays "/".
    QString folder = folderPath;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
    if (folder.isEmpty()) return true;
    QDir dir(folder);
    if (!dir.exists()) return false;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link; its target lies elsewhere and is left alone.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!DeleteFolderContents(entry.filePath(), removeFolders)) return false;
        } else if (!QFile::remove(entry.filePath())) {
            return false;
        }
    }
    if (removeFolders) return QDir().rmdir(folder);
    return true;
}

}  // namespace qm
