#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "jobs/export/export_book.h"

namespace qm {

class JobContext;

struct ImageExportOutcome {
    QString folder;        // where the files went
    QStringList written;   // files written, in order
    QString multiTiffPath; // the multi-page TIFF, empty when none
    bool cancelled = false;
    QStringList problems;  // "<file>: <why>" for halves that could not be read or written
};

// The output folder: ExportDirectory (with '/'). The split folder of SplitCheck and the
// folder used when SplitCheck is off are the same chosen folder: files never go to the
// process's working folder.
QString ImageExportFolder(const ExportOptions& options);
// The extension for Image 0..3 ("jpg" for other values).
QString ImageExportExtension(int imageFormat);
// "<folder>ExportMultiTiff-[stamp].tiff".
QString MultiTiffPath(const QString& folder, const QDateTime& now);

// ExportImagesFromList: the processed halves of the pages (all or the ticked ones) as
// single files "<prefix>%03d.<ext>", the counter growing by one per existing half over
// the whole export (a right half counts only when the page was split), or, for Image 4,
// as one multi-page TIFF of every existing left and right half. Each file keeps the
// page's resolution; a page already in the wanted format is copied as it is. Progress
// "%d/%d" per page. Files that cannot be read or written are listed in the outcome.
ImageExportOutcome ExportImagesFromList(const ExportBook& book, const ExportOptions& options, bool allPages,
                                        JobContext& job, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace qm
