#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Folder names inside a book folder.
inline constexpr char kSourceFolder[] = "Source";
inline constexpr char kProcessedFolder[] = "Processed";
inline constexpr char kThumbnailFolder[] = "PXThumbnail";
inline constexpr char kLaserSourceFolder[] = "LaserSource";

// True when `outputDir` (the setting OutputDir) can be the library root here: an
// absolute path of this system. Empty or relative values, and paths of another system
// ("C:\Users\...", "\\server\share" from a file written on Windows), would make the
// library resolve against whatever folder the program was started in.
bool IsUsableLibraryRoot(const QString& outputDir);

// The four fixed folders of a book in creation order: "Source", "Source/PXThumbnail",
// "Processed", "Processed/PXThumbnail". Empty for an empty book folder.
QStringList BookFixedFolders(const QString& bookFolder);

// Creates the fixed folders of a book with all missing parents (the book tree calls this
// when it creates a book). Failures do not stop the others; returns true when all four
// exist afterwards.
bool CreateBookFolders(const QString& bookFolder);

// The laser-line picture of a book's most recent laser capture:
// "Source/LaserSource/LaserSource.jpg". Its folder is made by the writer when needed.
QString LaserSourceFilePath(const QString& bookFolder);

// Creates `folder` with all missing parents; true when it exists afterwards.
bool EnsureFolder(const QString& folder);

// "~TempFile.jpg" in the folder of `imagePath`: the PDF export's per-page working file.
QString PdfTempImagePath(const QString& imagePath);

}  // namespace qm
