#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "library/paths/page_paths.h"

namespace qm {

struct AppSettings;
class BookNode;
class BookTree;

// One page of a book as an export needs it, copied from its page record so the job's
// worker never reads the live tree.
struct ExportPage {
    QString pagePath;  // the record's source image path (only its name is used)
    bool split = true; // PaperType: the page has a left and a right half
    bool ticked = false;
};

// A book's folder and pages at the moment the export starts.
struct ExportBook {
    QString bookFolder;  // the book's folder, ending with '/'
    QString name;
    std::vector<ExportPage> pages;

    // The pages that take part, in book order: all, or the ticked ones.
    std::vector<ExportPage> TakingPart(bool allPages) const;
    int TickedCount() const;

    QString SourcePath(const ExportPage& page) const;
    QString ProcessedPath(const ExportPage& page, PageSide side) const;
};

ExportBook SnapshotBook(const BookTree& tree, const BookNode& book);

// The export settings read once when the job starts.
struct ExportOptions {
    int exportType = 1;            // 0 images, 1 PDF, 2 OCR
    bool sourceCheck = false;      // ImageType_SourceCheck
    bool splitCheck = true;        // SplitCheck
    int imageFormat = 0;           // Image: 0 jpg, 1 png, 2 bmp, 3 tif, 4 multi-page TIFF
    QString exportDirectory;       // ExportDirectory
    QString imageNamePrefix = QStringLiteral("Image");
    int pdfQuality = 6;            // PDFQuality: the deflate level of losslessly stored pictures
    int ocrSaveType = 0;           // OcrSaveType: 0 Word, 1 Excel, 2 text, 3 searchable PDF
    int jpegQuality = 95;          // ImageQuality: used only where a page must become a JPEG
    QString ocrLanguage;           // the language string of the export dialog
    QString multiTiffFile;         // the multi-page TIFF's path; empty: a generated name

    static ExportOptions FromSettings(const AppSettings& settings, const QString& ocrLanguage);
};

// "[%04d-%02d-%02d %02d-%02d-%02d]" of a local time.
QString ExportStamp(const QDateTime& time);

// `folder` with a trailing '/'.
QString WithSlash(const QString& folder);

// Page numbers from 1 as "1-3,7": the 0-based indexes in the order given (duplicates
// kept once). Nothing, with `error` set, for text that is not such a list or names a
// page beyond `pageCount`.
std::optional<std::vector<int>> ParsePageList(const QString& text, int pageCount, QString* error = nullptr);

// Finds a book by its names from the root, "Category/Book" or "Category/Book/Chapter".
BookNode* FindBookByPath(const BookTree& tree, const QString& path);

}  // namespace qm
