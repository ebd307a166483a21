#pragma once

#include <QString>

namespace qm {

// Which processed half of a page a path names. Whole is the unsplit form (no suffix).
enum class PageSide { Whole, Left, Right };

// The two page folders inside a book folder.
enum class PageFolderKind { Source, Processed };

// File names of stored paths. Both '/' and '\' separate folders: page records of a
// library moved from Windows carry paths like "C:\Books\Source\a.jpg", and the
// program's own file names never contain a backslash.

// The file name part of a path, after the last separator.
QString PathFileName(const QString& path);

// The file name of a path without folder and extension ("a/b/c.jpg" -> "c").
QString PathBaseName(const QString& path);

// The name parts of a page file: base name B and extension E ("" or starting with '.').
// The extension is taken from the file name only, so a dot in a folder name never
// counts.
struct PageFileName {
    QString base;
    QString extension;
};

PageFileName SplitPageFileName(const QString& pagePath);

// "" for Whole, "_left", "_right".
QString PageSideSuffix(PageSide side);

// `folder` joined with `name`, a '/' added between them when the folder has none.
QString JoinPath(const QString& folder, const QString& name);

// The path rules. `bookFolder` is the folder of the page's book (the tree's node folder
// path); `pagePath` is the page record's stored path, of which only the base name and
// extension are used, so pages are found in the book's current folder even after it was
// renamed. An empty page path or book folder gives an empty text.

// "Source/" B E
QString PageSourcePath(const QString& bookFolder, const QString& pagePath);
// "Source/" B "_left"|"_right" E: the copies of the processed halves beside the source.
QString PageSourceHalfPath(const QString& bookFolder, const QString& pagePath, PageSide side);
// "Processed/" B "_left"|"_right" E, or B E for the unsplit form.
QString PageProcessedPath(const QString& bookFolder, const QString& pagePath, PageSide side);
// The page list's generic form: from Source B E, or the source half of `side` when
// `sourceHalf` is set; from Processed the processed file of `side`.
QString PageFilePath(const QString& bookFolder, const QString& pagePath, PageFolderKind from, PageSide side,
                     bool sourceHalf);
// "Source/PXThumbnail/" B E, or "Processed/PXThumbnail/" B "_left"|"_right" E (B E for
// the unsplit form).
QString PageThumbnailPath(const QString& bookFolder, const QString& pagePath, PageFolderKind from, PageSide side);

}  // namespace qm
