/*
 * Formats the names of captures and exports from a time or a running number passed in, and
 * JoinPath puts them into a folder. Only NewCaptureFilePath looks at the disk and keeps state.
 * That state is one last issued time behind one mutex, shared by all folders and threads of the
 * process.
 */
#include "library/paths/file_names.h"

#include <QFileInfo>

#include <mutex>

#include "library/paths/page_paths.h"

namespace qm {

QString CaptureFileName(const QDateTime& t) {
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d_%03d.jpg", d.year(), d.month(), d.day(), c.hour(), c.minute(),
                             c.second(), c.msec());
}

QString NewCaptureFilePath(const QString& sourceFolder, const QDateTime& localTime) {
    static std::mutex mutex;
    static QDateTime lastIssued;
    std::lock_guard lock(mutex);
    QDateTime t = localTime;
    // A second call for 12:00:00.005 moves on to .006. After the clock is set back, names carry on
    // from the last issued time.
    if (lastIssued.isValid() && t <= lastIssued) t = lastIssued.addMSecs(1);
    QString path = JoinPath(sourceFolder, CaptureFileName(t));
    while (QFileInfo::exists(path)) {
        t = t.addMSecs(1);
        path = JoinPath(sourceFolder, CaptureFileName(t));
    }
    // Storing the time finally used, not localTime, also covers names whose file is not written
    // yet.
    lastIssued = t;
    return path;
}

QString ExportTimeStamp(const QDateTime& t) {
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::asprintf("[%04d-%02d-%02d %02d-%02d-%02d]", d.year(), d.month(), d.day(), c.hour(), c.minute(),
                             c.second());
}

namespace {
QString dotExtension(const QString& extension) {
    // Both "jpg" and ".jpg" end up as ".jpg"; empty stays empty.
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.'))) return extension;
    return QLatin1Char('.') + extension;
}
}  // namespace

QString ExportPageFileName(const QString& prefix, int position, const QString& sideSuffix, const QString& extension) {
    // The width is a minimum: 12 gives "0012", while 12345 keeps its five digits.
    return prefix + QString::asprintf("%04d", position) + sideSuffix + dotExtension(extension);
}

QString ExportCounterFilePath(const QString& folder, const QString& prefix, int counter, const QString& extension) {
    return JoinPath(folder, prefix + QString::asprintf("%03d", counter) + dotExtension(extension));
}

QString ExportSplitFolder(const QString& exportFolder) {
    // The trailing slash stays in the result, and JoinPath adds no second one when a file name
    // follows.
    return JoinPath(exportFolder, QStringLiteral("ProcessedSplit/"));
}

QString PdfExportFilePath(const QString& exportFolder, bool split, const QDateTime& localTime) {
    const QString kind = split ? QStringLiteral("Processed_") : QStringLiteral("Source_");
    return JoinPath(exportFolder, kind + ExportTimeStamp(localTime) + QStringLiteral(".pdf"));
}

QString MultiTiffExportFilePath(const QString& folder, const QDateTime& localTime) {
    return JoinPath(folder, QStringLiteral("ExportMultiTiff-") + ExportTimeStamp(localTime) + QStringLiteral(".tiff"));
}

QString OcrPageNumber(int number) { return QString::asprintf("%03d", number); }

}  // namespace qm
