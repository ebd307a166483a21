/*
 * Builds the paths of a book's fixed folders and working pictures as plain strings, and leaves the
 * disk to EnsureFolder, which CreateBookFolders runs over the list from BookFixedFolders.
 */
#include "library/paths/book_folders.h"

#include <QDir>
#include <QFileInfo>

#include "library/paths/page_paths.h"

namespace qm {

bool IsUsableLibraryRoot(const QString& outputDir) { return outputDir.startsWith(QLatin1Char('/')); }

QStringList BookFixedFolders(const QString& bookFolder) {
    if (bookFolder.isEmpty()) return {};
    const QString source = JoinPath(bookFolder, QString::fromLatin1(kSourceFolder));
    const QString processed = JoinPath(bookFolder, QString::fromLatin1(kProcessedFolder));
    const QString thumbs = QString::fromLatin1(kThumbnailFolder);
    return {source, JoinPath(source, thumbs), processed, JoinPath(processed, thumbs)};
}

bool CreateBookFolders(const QString& bookFolder) {
    const QStringList folders = BookFixedFolders(bookFolder);
    bool all = !folders.isEmpty();
    // EnsureFolder stands left of && so that it still runs after an earlier folder has failed.
    for (const QString& folder : folders) all = EnsureFolder(folder) && all;
    return all;
}

QString LaserSourceFilePath(const QString& bookFolder) {
    if (bookFolder.isEmpty()) return {};
    const QString source = JoinPath(bookFolder, QString::fromLatin1(kSourceFolder));
    return JoinPath(JoinPath(source, QString::fromLatin1(kLaserSourceFolder)), QStringLiteral("LaserSource.jpg"));
}

bool EnsureFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    // The result of mkpath is not used: isDir decides, so a regular file already holding the name
    // gives false.
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

QString PdfTempImagePath(const QString& imagePath) {
    // The slash is kept, so "/a.jpg" gives "/~TempFile.jpg"; a bare file name gives a relative
    // path.
    const qsizetype slash = imagePath.lastIndexOf(QLatin1Char('/'));
    return JoinPath(slash < 0 ? QString() : imagePath.left(slash + 1), QStringLiteral("~TempFile.jpg"));
}

}  // namespace qm
