/*
 * Prints decoded pictures through a QPrinter, either one picture laid out by the operator's paper
 * choice or a list of files with one sheet each. Both paths decode a picture before the painter
 * begins, so an unreadable file does not start a document. Layout is computed in printer pixels
 * from the paper tables and the printer's resolution, not read back from the printer's page.
 */
#include "jobs/ui/print_pages.h"

#include <QFileInfo>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "pipeline/pages/image_decode.h"

namespace qm {
namespace {

// The cases must keep the order of PrintPapers(), because the same row also picks the measured
// size there. Row 1 and rows outside the cases, such as -1 or 9, give A4.
QPageSize PaperSize(int row) {
    switch (row) {
    case 0: return QPageSize(QPageSize::A3);
    case 2: return QPageSize(QPageSize::A5);
    case 3: return QPageSize(QPageSize::B4);
    case 4: return QPageSize(QPageSize::B5);
    default: return QPageSize(QPageSize::A4);
    }
}

// A row outside the table falls back to the default row, so the index stays in range.
const PrintPaper& PaperOf(const PrintChoice& choice) {
    const auto& papers = PrintPapers();
    return papers[size_t(choice.paperRow >= 0 && choice.paperRow < int(papers.size()) ? choice.paperRow
                                                                                         : kDefaultPrintPaperRow)];
}

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

QStringList PrinterNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // When there is no default printer, or it is not in the list, removeOne finds nothing and the
    // order stays as it was.
    if (names.removeOne(preferred)) names.prepend(preferred);
    return names;
}

void ApplyPaper(QPrinter& printer, const PrintChoice& choice) {
    // Full-page mode comes first because outside it QPageLayout refuses margins below the
    // printer's minimum, and the zero margins below would not take effect.
    printer.setFullPage(true);
    printer.setPageSize(PaperSize(choice.paperRow));
    printer.setPageOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSize SheetPixels(const QPrinter& printer, const PrintChoice& choice) {
    return PagePixels(PaperOf(choice), choice.landscape, printer.logicalDpiX(), printer.logicalDpiY());
}

bool PrintPicture(QPrinter& printer, const QString& file, const PrintChoice& choice, QString* error) {
    const DecodedImage picture = DecodeImageFile(file, 0);
    if (picture.image.isNull()) return Fail(error, picture.error.isEmpty() ? file : picture.error);
    ApplyPaper(printer, choice);
    printer.setDocName(QStringLiteral("My Printer"));
    const QSize sheet = SheetPixels(printer, choice);
    const PrintPlacement placement =
        LayoutImage(QRectF(QPointF(0, 0), QSizeF(sheet)), picture.image.size(), sheet, choice);
    QPainter painter;
    if (!painter.begin(&printer)) return Fail(error, QStringLiteral("the printer did not start the document"));
    // An empty placement still yields a sheet, with nothing drawn on it.
    if (!placement.Empty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(placement.drawn, picture.image, QRectF(placement.source));
    }
    return painter.end();
}

int PrintSheets(QPrinter& printer, const QStringList& files, QString* error) {
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("szPicturePrint"));
    // The printable area is an A4 portrait sheet from the top-left corner of the paper.
    const QSize area = PagePixels(PrintPapers()[kDefaultPrintPaperRow], false, printer.logicalDpiX(), printer.logicalDpiY());
    QPainter painter;
    int sheets = 0;
    // The count of sheets also tells whether the document has begun. With three files of which the
    // second is unreadable, the first calls begin, the second is skipped, the third calls newPage,
    // and the result is 2. If no file is readable, the painter never begins and the result is 0.
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile()) continue;
        const DecodedImage picture = DecodeImageFile(file, 0);
        if (picture.image.isNull()) continue;
        if (sheets == 0) {
            if (!painter.begin(&printer)) {
                Fail(error, QStringLiteral("the printer did not start the document"));
                return -1;
            }
        } else if (!printer.newPage()) {
            // A sheet that cannot be added ends the whole document.
            painter.end();
            // The failing sheet is numbered from 1: after two printed sheets the message names
            // sheet 3.
            Fail(error, QStringLiteral("the printer did not start sheet %1").arg(sheets + 1));
            return -1;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(FitOnSheet(picture.image.size(), QRectF(QPointF(0, 0), QSizeF(area))), picture.image);
        ++sheets;
    }
    // end() is called only when a sheet was drawn, since otherwise the painter was never begun.
    if (sheets > 0 && !painter.end()) {
        Fail(error, QStringLiteral("the printer did not finish the document"));
        return -1;
    }
    return sheets;
}

}  // namespace qm
