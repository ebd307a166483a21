/*
 * Turns the ticked pages of a book into a numbered table of the codes found on them.
 * CollectBarcodeInput reduces the selection to a list of image paths, so the worker threads of
 * ProcessBarcodeRecognition need no access to the tree. The workers draw page numbers from a
 * shared counter and put their rows into a slot per page. Once all threads have ended, the slots
 * are joined in page order and written in one go.
 */
#include "pipeline/barcode/barcode_report.h"


#include <algorithm>
#include <mutex>

#include "core/base/atomic_file.h"
#include "core/base/parallel_work.h"
#include "imaging/log/qm_log.h"
#include "imaging/qm/qm.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"

namespace qm {

QString BarcodeReportTime(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("[%04d-%02d-%02d %02d:%02d:%02d]", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QByteArray BarcodeDataField(const QString& text, int maxBytes) {
    QString clean = text;
    for (QChar& c : clean)
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    QByteArray utf8 = clean.toUtf8();
    if (utf8.size() <= maxBytes) return utf8;
    // The byte at `end` is the first one dropped. With a limit of 4, "aéé" (61 C3 A9 C3 A9) has a
    // continuation byte at 4, so `end` falls to 3 and "aé" remains.
    qsizetype end = maxBytes;
    // Step back over continuation bytes so that the cut falls between characters.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    utf8.truncate(end);
    return utf8;
}

QString WithReportExtension(const QString& chosen) {
    // An empty name stays empty instead of becoming a bare ".xls". The search is case-sensitive
    // and not tied to the end: "a.xlsx" is kept, "a.XLS" becomes "a.XLS.xls".
    if (chosen.isEmpty() || chosen.contains(QLatin1String(".xls"))) return chosen;
    return chosen + QStringLiteral(".xls");
}

QByteArray FormatBarcodeReport(const std::vector<BarcodeReportRow>& rows) {
    QByteArray out("Num\tTime\tBarcode Info\tImage Path\n");
    int number = 1;
    for (const BarcodeReportRow& row : rows) {
        out += QByteArray::number(number++) + '\t' + row.time.toUtf8() + '\t' + row.data + '\t' + row.path.toUtf8() +
               '\n';
    }
    return out;
}

bool WriteBarcodeReport(const QString& path, const std::vector<BarcodeReportRow>& rows, QString* error) {
    // Every write and the sync are checked; only a complete report replaces an older one.
    return WriteFileAtomically(path, FormatBarcodeReport(rows), error);
}

ImageCodes RecogniseBarcodes(const QString& imagePath) {
    ImageCodes out;
    QMIMAGE image = qmLoadImage(imagePath, 0);
    if (!image || qmDiscernBarcode(image, 0) != QM_OK) {
        qmWriteInfo(2, "-----NULL == image 000------");
        // The image may have loaded although the recognition failed, so it is released on this
        // path too.
        if (image) qmReleaseImage(image);
        return out;
    }
    out.readable = true;
    const int count = qmGetBarcodeCount();
    for (int j = 0; j < count; ++j) {
        // The call without a buffer only asks for the length.
        const int length = qmGetBarcodeData(j, nullptr);
        if (length < 1) {
            qmWriteInfo(4, "Serial number%d:Failed to obtain barcode data", j);
            // The empty entry still becomes a report row, so a page whose codes all fail here does
            // not count as a page without codes.
            out.codes << QString();
            continue;
        }
        // One unit more than the text leaves room for a terminator; the resize below drops it
        // again.
        std::u16string text(size_t(length) + 1, u'\0');
        qmGetBarcodeData(j, text.data(), length + 1);
        text.resize(size_t(length));
        out.codes << QString::fromStdU16String(text);
    }
    qmReleaseImage(image);
    return out;
}

BarcodeInput CollectBarcodeInput(const BookTree& tree, const BookNode* selected) {
    BarcodeInput input;
    // The node is tested twice, as the report always has; the second pair of codes can
    // only differ when the selection changes in between, which the modal job prevents.
    for (int pass = 0; pass < 2; ++pass) {
        if (!selected) {
            input.result = pass == 0 ? BarcodeNoNode : BarcodeNoNodeAgain;
            return input;
        }
        if (selected->type != NodeBook) {
            input.result = pass == 0 ? BarcodeNotBook : BarcodeNotBookAgain;
            return input;
        }
    }
    if (selected->pages.empty()) {
        input.result = BarcodeNoPages;
        return input;
    }
    const QString folder = tree.NodeFolderPath(selected);
    for (const auto& page : selected->pages) {
        // When pages exist but none is ticked, the result stays BarcodeOk with an empty list, and
        // the processing ends with BarcodeNoCode.
        if (!page->ticked) continue;
        const QString path = PageSourcePath(folder, page->path);
        if (!path.isEmpty()) input.sourcePaths << path;
    }
    return input;
}

BarcodeOutcome ProcessBarcodeRecognition(const BarcodeInput& input, const QString& reportPath, const BarcodeRun& run) {
    BarcodeOutcome outcome;
    // This comes before the look at `input.result`, so a failed start of the recogniser is
    // reported even when the selection was wrong as well.
    if (qmInitBarcode() != QM_OK) {
        qmWriteInfo(2, "[%s][%s]", "CDlg_FileList::ProcessBarcodeRecognition", "Init Barcode Failed.");
        outcome.result = BarcodeInitFailed;
        return outcome;
    }
    if (input.result != BarcodeOk) {
        outcome.result = input.result;
        return outcome;
    }
    const int total = int(input.sourcePaths.size());
    // One slot per page: no two threads write to the same vector, so no lock is needed, and the
    // page order survives whichever thread finishes first.
    std::vector<std::vector<BarcodeReportRow>> perPage(static_cast<size_t>(total));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const auto work = [&] {
        for (int i = next.fetch_add(1); i < total; i = next.fetch_add(1)) {
            // Cancelling takes effect between pages. Rows gathered up to then are kept and still
            // go into the report below.
            if (run.cancel && run.cancel->load()) return;
            const QString& path = input.sourcePaths[i];
            const ImageCodes codes = RecogniseBarcodes(path);
            for (const QString& code : codes.codes)
                perPage[size_t(i)].push_back({BarcodeReportTime(run.clock()), BarcodeDataField(code), path});
            const int finished = done.fetch_add(1) + 1;
            if (run.progress) run.progress(finished, total);
        }
    };
    try {
        // The helpers are joined before an error of this thread's share is handled below.
        RunOnThreads(std::size_t(std::max(1, run.threads)), work);
        for (auto& rows : perPage)
            for (auto& row : rows) outcome.rows.push_back(std::move(row));
        // Nothing is written in this case, so an older report at the path stays as it was.
        if (outcome.rows.empty()) {
            outcome.result = BarcodeNoCode;
            return outcome;
        }
        if (!WriteBarcodeReport(reportPath, outcome.rows, &outcome.error)) outcome.result = BarcodeFailed;
    } catch (const std::exception& e) {
        outcome.result = BarcodeFailed;
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    return outcome;
}

}  // namespace qm
