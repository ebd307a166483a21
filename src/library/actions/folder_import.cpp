/*
 * Turns a flat folder of pictures into a new book in three stages: list the folder, check that it
 * can become a child of the selected node, then hand its files over one by one. The import loop
 * reaches the tree and the page pipeline only through hooks, so it holds no state beyond its
 * result. Storing a page is a separate function that re-encodes one picture into the book's folder
 * and then records it in the tree.
 */
#include "library/actions/folder_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "library/actions/node_naming.h"
#include "library/paths/book_folders.h"
#include "library/paths/file_names.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "library/tree/node_names.h"

namespace qm {

ImportFolderListing ListImportFolder(const QString& path) {
    ImportFolderListing listing;
    listing.path = path;
    const QFileInfo info(path);
    listing.name = QDir(info.absoluteFilePath()).dirName();
    // A path that names a plain file also counts as not existing here; the name above is filled in
    // either way.
    listing.exists = info.isDir();
    if (!listing.exists) return listing;
    const QDir dir(path);
    // QDir::Hidden is left out, so names beginning with "." are skipped.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // On systems where a leading dot does not make a file hidden, the filter lets such names
        // through, so they are tested here as well.
        if (entry.fileName().startsWith(u'.')) continue;
        if (entry.isDir())
            listing.hasSubfolders = true;
        else
            listing.files << entry.absoluteFilePath();
    }
    return listing;
}

// The first failing check decides the answer: a folder with a subfolder and a taken name gives
// EmptyOrSubfolders. The selection is tested for null before its children are searched.
ImportCheck CheckFolderImport(const ImportFolderListing& listing, const BookNode* selected) {
    if (!listing.exists) return ImportCheck::Missing;
    if (listing.files.isEmpty() || listing.hasSubfolders) return ImportCheck::EmptyOrSubfolders;
    if (listing.name == QLatin1String(kProcessedFolder)) return ImportCheck::ProcessedFolder;
    if (!selected) return ImportCheck::NothingSelected;
    if (HasChildNamed(selected, listing.name)) return ImportCheck::NameTaken;
    if (!IsNewNodeName(listing.name)) return ImportCheck::UnsafeName;
    return ImportCheck::Ok;
}

FolderImportResult RunFolderImport(const ImportFolderListing& listing, const FolderImportHooks& hooks,
                                   const std::atomic<bool>& stop) {
    FolderImportResult result;
    // The child is made before the stop flag is first read, so a stop set early still leaves a
    // new, empty node in the result. Without the hook, or when it returns null, the loop ends at
    // its first file with nothing listed as failed.
    result.node = hooks.addChild ? hooks.addChild(listing.name) : nullptr;
    const int total = int(listing.files.size());
    int done = 0;
    for (const QString& file : listing.files) {
        if (stop.load()) {
            result.stopped = true;
            break;
        }
        // Only a book takes pages: a folder imported under the root became a category.
        if (!result.node || result.node->type != NodeBook) break;
        if (hooks.beforeFile) hooks.beforeFile();
        if (hooks.appendPage && hooks.appendPage(file, result.node))
            ++result.imported;
        else
            result.failed << file;
        // Failed files count as handled too: with three files and the second refused, progress
        // gets 1, 2 and 3 of 3, while imported ends at 2.
        if (hooks.progress) hooks.progress(++done, total);
    }
    return result;
}

bool StoreImportedPage(BookTree& tree, BookNode* book, const QString& file, int jpegQuality) {
    if (!book || book->type != NodeBook || !tree.IsFolderSafe(book)) return false;
    if (!QFileInfo(file).isFile()) return false;
    // Any supported image, whatever its name says; its resolution goes with it.
    codec::CodecError error;
    const auto image = codec::ReadImageFile(QFile::encodeName(file).toStdString(), error, {}, codec::TypeFrom::Content);
    if (!image) return false;
    // The whole JPEG is encoded in memory before the disk is touched, so a refused picture leaves
    // no folder or file behind. The quality is clamped: 0 becomes 1 and 250 becomes 100.
    std::vector<std::uint8_t> jpeg;
    if (!codec::EncodeImage(codec::ImageFileType::Jpeg, image->pixels, image->dpiX, image->dpiY,
                            std::clamp(jpegQuality, 1, 100), jpeg, error))
        return false;
    const QString bookFolder = tree.NodeFolderPath(book);
    const QString sourceFolder = JoinPath(bookFolder, QLatin1String(kSourceFolder));
    if (!CreateBookFolders(bookFolder)) return false;
    const QString sourcePath = NewCaptureFilePath(sourceFolder);
    // The file is written before the page is recorded, so a failed write leaves no record pointing
    // at a missing file.
    if (!WriteFileAtomically(QFile::encodeName(sourcePath).toStdString(), jpeg)) return false;
    tree.AddImage(sourcePath, book, book->name, false, false, false, 2, 1, 0, 1);
    return true;
}

}  // namespace qm
