#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qm {

class JobContext;

struct PdfWriteOptions {
    // PDFQuality: the deflate level for pictures stored losslessly (PNG, BMP, TIFF
    // pages); 0 stores them uncompressed. JPEG pages are never compressed again.
    int compressLevel = 6;
    // Progress "%d/%d": the denominator, and whether every tried picture counts (the
    // source document) or only those added (the split document).
    int progressTotal = 0;
    bool countTried = false;
    // Pictures whose file does not exist are skipped without a word (a page that was
    // not split has no right half); otherwise a missing file is reported.
    bool missingIsNormal = false;
};

struct PdfWriteOutcome {
    QString path;          // the document written; empty when none
    int pages = 0;
    bool cancelled = false;
    QStringList problems;  // pictures that could not be used, "<file>: <why>"
    QString error;         // why the document itself could not be written
};

// The size of a page, in points, for a picture of width × height drawn at the common
// width `targetWidth`: the picture scaled to that width (height truncated to whole
// pixels) at 96 pixels per inch, the resolution a freshly made bitmap has. Pages beyond
// PDF's 200-inch limit are scaled down to fit.
QSizeF PdfPageSize(int targetWidth, int width, int height);

// Writes an image-only PDF, one page per picture, to `path` (through a temporary file
// renamed when complete). The first pass reads each picture's header for the average
// width; the second adds the pages: a JPEG picture as its own bytes (DCTDecode), the
// others losslessly. Cancelling stops either pass; the pages added so far are still
// written as a complete document. Creator and Author are "Pagorix".
PdfWriteOutcome WriteImagePdf(const QStringList& pictures, const QString& path, const PdfWriteOptions& options,
                              JobContext& job);

}  // namespace qm
