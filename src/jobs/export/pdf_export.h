#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "jobs/export/export_book.h"

namespace qm {

class JobContext;

struct PdfExportOutcome {
    QString sourcePath;   // the source document, empty when none was written
    QString splitPath;    // the split document (processed halves), empty when none
    bool cancelled = false;
    QStringList problems; // pictures that could not be used and documents that failed
    bool failed = false;  // a document could not be written
};

// Where the documents go. With ExportDirectory set (the file chosen in the save dialog)
// both would go to that one file; so when both are written the source document goes
// beside it as "Source_<chosen name>". Without it they get generated names in `folder`.
struct PdfDocumentPaths {
    QString source;
    QString split;
};
PdfDocumentPaths PdfExportPaths(const ExportOptions& options, const QDateTime& now);

// ExportPdfFromList: the source document (when ImageType_SourceCheck) from the pages'
// source pictures, then the split document (when SplitCheck) from their processed
// halves, left then right, for all pages or the ticked ones.
PdfExportOutcome ExportPdfFromList(const ExportBook& book, const ExportOptions& options, bool allPages,
                                   JobContext& job, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace qm
