/*
 * Works out sizes and rectangles for printing and draws nothing itself. PagePixels turns a paper
 * and the printer's resolution into a sheet in pixels; LayoutImage fits that sheet into a target
 * and then puts the picture on it. LayoutImage goes in a fixed order: a centred fit first, then a
 * scaling mode that may replace it, then the alignment, which moves the result without resizing
 * it. FitOnSheet serves the batch print and knows no sheet or alignment. Both placements use
 * CentredIn, which divides by the picture's or sheet's sides, so they turn empty sizes away first.
 */
#include "jobs/batch/print_layout.h"

#include <algorithm>

namespace qm {

// The row and itemData are not interchangeable: B4 is row 3 but carries 4.
const std::array<PrintPaper, 5>& PrintPapers() {
    static const std::array<PrintPaper, 5> papers{{
        {0, "A3 (297mm\u00d7420mm)", 297, 420},
        {1, "A4 (210mm\u00d7297mm)", 210, 297},
        {2, "A5 (148mm\u00d7210mm)", 148, 210},
        {4, "B4 (250mm\u00d7353mm)", 250, 353},
        {5, "B5 (176mm\u00d7250mm)", 176, 250},
    }};
    return papers;
}

// A4 portrait at 600 x 600 dpi gives 210 * 6000 / 254 = 4960.6, so 4960, by 7015.
QSize PagePixels(const PrintPaper& paper, bool landscape, double dpiX, double dpiY) {
    const int widthMm = landscape ? paper.heightMm : paper.widthMm;
    const int heightMm = landscape ? paper.widthMm : paper.heightMm;
    // Pixels per millimetre as dots per inch * 10 / 254.
    return QSize(int(widthMm * dpiX * 10.0 / 254.0), int(heightMm * dpiY * 10.0 / 254.0));
}

namespace {

// The smaller ratio wins, so both sides fit. An aspect of 210 x 297 in an area of 400 x 297 has
// ratios 1.90 and 1, stays 210 x 297 and leaves 95 free on the left and right.
QRectF CentredIn(const QRectF& area, QSizeF aspect) {
    const double scale = std::min(area.width() / aspect.width(), area.height() / aspect.height());
    QRectF rect(0, 0, aspect.width() * scale, aspect.height() * scale);
    rect.moveCenter(area.center());
    return rect;
}

}  // namespace

PrintPlacement LayoutImage(const QRectF& target, QSize image, QSize pagePixels, const PrintChoice& choice) {
    PrintPlacement placement;
    if (image.isEmpty() || pagePixels.isEmpty() || target.isEmpty()) return placement;
    const double pw = pagePixels.width(), ph = pagePixels.height();
    // Target units per printer pixel; image size mode needs it to show true print size in a
    // smaller preview.
    const double scale = std::min(target.height() / ph, target.width() / pw);
    placement.page = CentredIn(target, QSizeF(pw, ph));
    placement.drawn = CentredIn(placement.page, QSizeF(image));
    placement.source = QRect(QPoint(0, 0), image);

    if (choice.scaling == PrintFill) {
        placement.drawn = placement.page;
    } else if (choice.scaling == PrintImageSize) {
        if (image.width() < pw && image.height() < ph) {
            placement.drawn = QRectF(0, 0, image.width() * scale, image.height() * scale);
            placement.drawn.moveCenter(target.center());
        } else {
            // A side as long as the sheet's or longer comes here. A 6000 x 3000 picture on a 4960
            // x 7015 sheet keeps its left 4960 columns and all 3000 rows.
            placement.source = QRect(0, 0, std::min(image.width(), int(pw)), std::min(image.height(), int(ph)));
            QRectF drawn(0, 0, placement.source.width() * scale, placement.source.height() * scale);
            drawn.moveCenter(target.center());
            drawn.moveLeft(std::max(drawn.left(), placement.page.left()));
            drawn.moveTop(std::max(drawn.top(), placement.page.top()));
            placement.drawn = drawn;
        }
    }

    // Centre needs no branch because the rectangle is already centred. After a fill, drawn equals
    // the sheet, so alignment changes nothing.
    if (choice.horizontal == PrintAlignStart) placement.drawn.moveLeft(placement.page.left());
    else if (choice.horizontal == PrintAlignEnd) placement.drawn.moveRight(placement.page.right());
    if (choice.vertical == PrintAlignStart) placement.drawn.moveTop(placement.page.top());
    else if (choice.vertical == PrintAlignEnd) placement.drawn.moveBottom(placement.page.bottom());
    return placement;
}

// Being smaller one way is not enough to keep the size: 800 x 600 in an area of 1000 x 500 is
// scaled by 500 / 600 to about 667 x 500.
QRectF FitOnSheet(QSize image, const QRectF& area) {
    if (image.isEmpty() || area.isEmpty()) return {};
    if (image.width() < area.width() && image.height() < area.height()) {
        QRectF rect(QPointF(0, 0), QSizeF(image));
        rect.moveCenter(area.center());
        return rect;
    }
    return CentredIn(area, QSizeF(image));
}

}  // namespace qm
