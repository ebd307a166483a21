/*
 * Derives the paths of a page's files from the book folder and the page's own path. Of the page
 * path only the file name counts: pageFile splits it, puts the side suffix between base and
 * extension, and joins it to a folder of the book. The public page functions choose just folder
 * and suffix. Everything is string work, so no result says that a file exists.
 */
#include "library/paths/page_paths.h"

#include "library/paths/book_folders.h"

#include <algorithm>

namespace qm {
namespace {

QString kindFolder(PageFolderKind kind) {
    return kind == PageFolderKind::Source ? QString::fromLatin1(kSourceFolder) : QString::fromLatin1(kProcessedFolder);
}

// bookFolder/<folder>/B<suffix>E, empty when there is no page or book.
QString pageFile(const QString& bookFolder, const QString& folder, const QString& pagePath, const QString& suffix) {
    // Without this check an empty book folder would give a relative path and an empty page path
    // the name of a folder.
    if (bookFolder.isEmpty() || pagePath.isEmpty()) return {};
    const PageFileName name = SplitPageFileName(pagePath);
    return JoinPath(JoinPath(bookFolder, folder), name.base + suffix + name.extension);
}

}  // namespace

QString PathFileName(const QString& path) {
    // Both separators count, so "C:\a\b.jpg" gives "b.jpg". With neither, the maximum is -1 and
    // the whole path is returned.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString PathBaseName(const QString& path) {
    // One backward scan up to the last separator: a library load calls this per page.
    const QChar* const data = path.constData();
    qsizetype end = path.size(), i = path.size();
    bool dotSeen = false;
    for (; i > 0; --i) {
        const char16_t c = data[i - 1].unicode();
        if (c == u'/' || c == u'\\') break;
        // Only the last dot of the file name ends the base: "x.y/a.b.jpg" gives "a.b", and the dot
        // in the folder is never reached.
        if (c == u'.' && !dotSeen) {
            end = i - 1;
            dotSeen = true;
        }
    }
    return QString(data + i, end - i);
}

PageFileName SplitPageFileName(const QString& pagePath) {
    const QString file = PathFileName(pagePath);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {file, {}};
    // The extension keeps its dot, so base + suffix + extension needs no separator: "a.b.jpg"
    // splits into "a.b" and ".jpg".
    return {file.left(dot), file.mid(dot)};
}

QString PageSideSuffix(PageSide side) {
    switch (side) {
    case PageSide::Left: return QStringLiteral("_left");
    case PageSide::Right: return QStringLiteral("_right");
    case PageSide::Whole: break;
    }
    return {};
}

QString JoinPath(const QString& folder, const QString& name) {
    // An empty folder gives the name alone; adding a slash would turn a relative path into one
    // from the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString PageSourcePath(const QString& bookFolder, const QString& pagePath) {
    return pageFile(bookFolder, QString::fromLatin1(kSourceFolder), pagePath, {});
}

QString PageSourceHalfPath(const QString& bookFolder, const QString& pagePath, PageSide side) {
    return pageFile(bookFolder, QString::fromLatin1(kSourceFolder), pagePath, PageSideSuffix(side));
}

QString PageProcessedPath(const QString& bookFolder, const QString& pagePath, PageSide side) {
    return pageFile(bookFolder, QString::fromLatin1(kProcessedFolder), pagePath, PageSideSuffix(side));
}

QString PageFilePath(const QString& bookFolder, const QString& pagePath, PageFolderKind from, PageSide side,
                     bool sourceHalf) {
    if (from == PageFolderKind::Processed) return PageProcessedPath(bookFolder, pagePath, side);
    // A whole source page ignores side; only the half path carries the suffix.
    return sourceHalf ? PageSourceHalfPath(bookFolder, pagePath, side) : PageSourcePath(bookFolder, pagePath);
}

QString PageThumbnailPath(const QString& bookFolder, const QString& pagePath, PageFolderKind from, PageSide side) {
    const QString folder = JoinPath(kindFolder(from), QString::fromLatin1(kThumbnailFolder));
    // Source thumbnails have no side suffix, so both sides of a page share one path.
    const QString suffix = from == PageFolderKind::Processed ? PageSideSuffix(side) : QString();
    return pageFile(bookFolder, folder, pagePath, suffix);
}

}  // namespace qm
