#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace qm {

class BookNode;
class BookTree;

// What a folder offered for import holds: its visible files in name order and whether it
// has visible subfolders (names beginning with "." are skipped).
struct ImportFolderListing {
    QString path;
    QString name;  // the folder's own name
    bool exists = false;
    bool hasSubfolders = false;
    QStringList files;  // full paths
};
ImportFolderListing ListImportFolder(const QString& path);

enum class ImportCheck {
    Ok,
    Missing,             // the path does not exist
    EmptyOrSubfolders,   // nothing to import, or the folder is not flat
    ProcessedFolder,     // a book's own "Processed" folder: ignored silently
    NothingSelected,     // no node to import into
    NameTaken,           // a child of the selected node already has the folder's name
    UnsafeName,          // the folder's name cannot be a node name
};
// Whether the listed folder can become a new child of `selected`.
ImportCheck CheckFolderImport(const ImportFolderListing& listing, const BookNode* selected);

// The import of one folder as a new book: the caller makes the book, then each file is
// handed over in listing order until the stop flag is set. The flag is written by the
// user-interface thread and read between files.
struct FolderImportHooks {
    // Makes and selects the child node for the folder; null when it could not be made.
    std::function<BookNode*(const QString& folderName)> addChild;
    // Runs before each file (capture settings for an imported page).
    std::function<void()> beforeFile;
    // Hands one file to the page pipeline; false when it could not be taken.
    std::function<bool(const QString& file, BookNode* book)> appendPage;
    // After each file: files handled so far (from 1) and the number of files.
    std::function<void(int done, int total)> progress;
};

struct FolderImportResult {
    BookNode* node = nullptr;  // the node made for the folder
    int imported = 0;
    QStringList failed;  // files that could not be read as images
    bool stopped = false;  // the stop flag ended the import early
};
FolderImportResult RunFolderImport(const ImportFolderListing& listing, const FolderImportHooks& hooks,
                                   const std::atomic<bool>& stop);

// An imported picture becomes a page: reads `file` through the image codec (any
// supported format whatever its name; a file that is not one, or is damaged or above
// the pixel budget, is refused), writes it atomically as a JPEG of `jpegQuality` with the
// file's resolution under a new capture name into the book's "Source" folder, and records
// it as a kept-source colour page. Its processed page, number and thumbnail are made by
// the page pipeline when the page list opens the book (a page without its processed
// files is finished there, as after a crash).
bool StoreImportedPage(BookTree& tree, BookNode* book, const QString& file, int jpegQuality);

}  // namespace qm
