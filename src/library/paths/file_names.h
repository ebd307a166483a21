#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

// Capture names: the local time of saving as "%04d%02d%02d_%02d%02d%02d_%03d.jpg".
QString CaptureFileName(const QDateTime& localTime);

// A path for a new capture in `sourceFolder` named by `localTime`. Two captures within
// one millisecond must not overwrite each other: the time moves on by a millisecond
// while the name was already handed out by this process or a file of that name exists.
// Nothing is written.
QString NewCaptureFilePath(const QString& sourceFolder, const QDateTime& localTime = QDateTime::currentDateTime());

// Export names.
// "[%04d-%02d-%02d %02d-%02d-%02d]" of the local time.
QString ExportTimeStamp(const QDateTime& localTime);
// An exported page: prefix, the page's position counted from 1 as "%04d", "_left" or
// "_right" for a split page (empty `sideSuffix` otherwise), then "." and the extension
// (no dot when the extension is empty). Prefix "Image", position 1, "jpg" gives
// "Image0001.jpg".
QString ExportPageFileName(const QString& prefix, int position, const QString& sideSuffix, const QString& extension);
// The image export's running file names: folder, prefix, counter as "%03d", "." and the
// extension.
QString ExportCounterFilePath(const QString& folder, const QString& prefix, int counter, const QString& extension);
// The folder of split page exports: "ProcessedSplit/" inside the export folder.
QString ExportSplitFolder(const QString& exportFolder);
// PDF documents: "Source_" or "Processed_" (split), the stamp and ".pdf" in the folder.
QString PdfExportFilePath(const QString& exportFolder, bool split, const QDateTime& localTime);
// Multi-page TIFF: "ExportMultiTiff-", the stamp and ".tiff" in the folder.
QString MultiTiffExportFilePath(const QString& folder, const QDateTime& localTime);
// OCR exports number pages "%03d".
QString OcrPageNumber(int number);

}  // namespace qm
