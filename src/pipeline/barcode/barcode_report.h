#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace qm {

class BookNode;
class BookTree;

// The barcode report: every code found on the ticked pages of a book, listed with the
// time of recognition, the code's text and the page's source image in a tab-separated
// UTF-8 text file that carries the extension ".xls" so that spreadsheets open it.

// Result codes of the report.
enum BarcodeReportResult : int {
    BarcodeOk = 0,
    BarcodeNoNode = 1,
    BarcodeNotBook = 2,
    BarcodeNoNodeAgain = 3,
    BarcodeNotBookAgain = 4,
    BarcodeNoPageList = 5,
    BarcodeNoPages = 6,
    BarcodeNoCode = 7,
    BarcodeFailed = 8,  // the work ended by an error, for example a report that cannot be written
    BarcodeInitFailed = 9,
};

inline constexpr int kBarcodeDataMaxBytes = 1023;

struct BarcodeReportRow {
    QString time;     // "[yyyy-MM-dd hh:mm:ss]"
    QByteArray data;  // the code's text in UTF-8, at most 1023 bytes
    QString path;     // the page's source image
};

// "[%04d-%02d-%02d %02d:%02d:%02d]" of a local time.
QString BarcodeReportTime(const QDateTime& time);
// The text as UTF-8, cut to at most `maxBytes` bytes without splitting a character;
// tabs and line breaks become spaces so that a code cannot break the table.
QByteArray BarcodeDataField(const QString& text, int maxBytes = kBarcodeDataMaxBytes);
// The chosen report name with ".xls" appended unless ".xls" occurs anywhere in it.
QString WithReportExtension(const QString& chosen);
// The header line and one numbered line per row.
QByteArray FormatBarcodeReport(const std::vector<BarcodeReportRow>& rows);
// Writes the report atomically (a temporary file renamed into place); false with
// `error` set when it cannot be written, and then no file is left behind.
bool WriteBarcodeReport(const QString& path, const std::vector<BarcodeReportRow>& rows, QString* error);

// The codes on one image file. `readable` is false when the file could not be read.
struct ImageCodes {
    bool readable = false;
    QStringList codes;
};
ImageCodes RecogniseBarcodes(const QString& imagePath);

// What the report reads, collected on the user-interface thread: the checks of the
// selected node and the source images of the ticked pages in book order.
struct BarcodeInput {
    int result = BarcodeOk;  // a check that failed, else BarcodeOk
    QStringList sourcePaths;
};
BarcodeInput CollectBarcodeInput(const BookTree& tree, const BookNode* selected);

struct BarcodeRun {
    int threads = 2;
    const std::atomic<bool>* cancel = nullptr;
    // Pages read so far and the number of pages; called from the worker threads.
    std::function<void(int done, int total)> progress;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};
struct BarcodeOutcome {
    int result = BarcodeOk;
    std::vector<BarcodeReportRow> rows;
    QString error;
};
// Reads the codes of the pages on `run.threads` threads and, when any was found, writes
// the report. Rows follow the page order and, within a page, the recogniser's order.
BarcodeOutcome ProcessBarcodeRecognition(const BarcodeInput& input, const QString& reportPath,
                                         const BarcodeRun& run = {});

}  // namespace qm
