#pragma once

// Where a picture goes on a printed sheet: the paper table of the print dialog, the
// sheet in printer pixels and the placement of the picture for a scaling mode and an
// alignment. Used for the dialog's preview and for the printed page alike.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>

namespace qm {

struct PrintPaper {
    int itemData;       // the list item's data
    const char* text;   // the list item's text
    int widthMm, heightMm;  // portrait
};

// A3, A4, A5, B4, B5 in list order.
const std::array<PrintPaper, 5>& PrintPapers();
// The row of the default paper (A4).
inline constexpr int kDefaultPrintPaperRow = 1;

enum PrintScaling : int { PrintImageSize = 0, PrintFit = 1, PrintFill = 2 };
enum PrintAlign : int { PrintAlignStart = 0, PrintAlignCentre = 1, PrintAlignEnd = 2 };

struct PrintChoice {
    int paperRow = kDefaultPrintPaperRow;
    bool landscape = false;
    int horizontal = PrintAlignCentre;
    int vertical = PrintAlignCentre;
    int scaling = PrintFit;
};

// The paper in printer pixels: millimetres times the printer's pixels per millimetre
// (its dots per inch / 25.4), truncated. Landscape swaps the sides.
QSize PagePixels(const PrintPaper& paper, bool landscape, double dpiX, double dpiY);

struct PrintPlacement {
    QRectF page;    // the sheet inside the target, white in the preview
    QRectF drawn;   // where the picture is drawn
    QRect source;   // the part of the picture that is drawn
    bool Empty() const { return drawn.isEmpty() || source.isEmpty(); }
};

// The placement of an `image` sized picture on a sheet of `pagePixels` printer pixels,
// drawn into `target` (the preview's area, or the sheet itself when printing). The
// sheet is the largest rectangle of its aspect in the target, centred. Fit keeps the
// picture's aspect inside the sheet; fill stretches it over the sheet; image size prints
// one picture pixel per printer pixel, cutting off what does not fit (from the top left).
// The alignment then moves the picture to an edge of the sheet. Empty for an empty
// picture or sheet (no printer).
PrintPlacement LayoutImage(const QRectF& target, QSize image, QSize pagePixels, const PrintChoice& choice);

// Batch print: the picture fitted into `area` keeping its aspect, centred; a picture
// smaller than the area both ways keeps its own size (in area units), centred.
QRectF FitOnSheet(QSize image, const QRectF& area);

}  // namespace qm
