#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include "core/texts/text_table.h"
#include "jobs/export/export_book.h"

namespace qm {

class JobContext;

// Everything the page-list export (job modes 7 and 11) needs, taken on the interface
// thread when the job is set up; the job itself then reads nothing live.
struct PageListExportSetup {
    bool haveBook = false;       // the current node is a book
    ExportBook book;
    ExportOptions options;
    UiTexts texts;
    QString languageMode;
    QString ocrHelper;           // the OCR helper program
    QString caption;             // MainDialog/Caption, the helper's first argument
    // Stores the chosen file or folder in ExportDirectory and saves the settings; the
    // job runs it on the interface thread through its operator.
    std::function<void(const QString& exportDirectory)> storeExportDirectory;
};

// The page-list export of the ticked pages (`allPages` false, mode 7) or of every page
// (mode 11): asks for the PDF file or the output folder, stores it, runs the export of
// ExportType (0 images, 1 PDF, 2 OCR), reports unusable files and offers to open the
// result.
void RunPageListExport(const PageListExportSetup& setup, bool allPages, JobContext& job,
                       const QDateTime& now = QDateTime::currentDateTime());

// The folder the export dialog offers from the stored ExportDirectory: after a PDF export
// that holds the chosen PDF file, whose folder is meant, not a folder of that name. Empty:
// `fallback`.
QString ExportFolderToOffer(const QString& storedExportDirectory, const QString& fallback);

// The OCR language string of this run (not stored in Config.xml): set by the export
// dialog's language list, empty until then.
QString SessionOcrLanguage();
void SetSessionOcrLanguage(const QString& languages);

}  // namespace qm
