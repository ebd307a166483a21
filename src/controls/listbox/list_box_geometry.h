#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace qm {

// Where the page list control draws and hit-tests its rows. Rows are stacked from the
// top of the content rectangle, one row height each; the scroll offset shifts them up.
// Pure arithmetic, shared by painting, hit testing and scrolling.
struct ListBoxGeometry {
    QSize client;
    int rowHeight = 20;
    int marginH = 3;
    int marginV = 3;
    int scrollBarWidth = 13;
    int count = 0;   // rows
    int offset = 0;  // scroll offset in pixels
    QSize checkBox;  // the check-box picture; empty when no check boxes are drawn
    int deleteIconHeight = 0;
    bool thumbnails = true;

    // The scroll bar is shown when the rows are taller than the content area.
    bool ScrollBarShown() const;
    // The client rectangle inset by the margins, without the scroll-bar strip.
    QRect Content() const;
    int TotalHeight() const { return count * rowHeight; }
    int MaxOffset() const;
    int ClampOffset(int value) const;
    int FirstVisibleRow() const { return rowHeight > 0 ? offset / rowHeight : 0; }
    // Rows drawn from the first visible one (two more than fit, as rows are cut).
    int VisibleRowCount() const { return rowHeight > 0 ? Content().height() / rowHeight + 2 : 0; }
    int DrawOffset() const { return rowHeight > 0 ? offset % rowHeight : 0; }

    // The rectangles of a row, in widget coordinates at the current offset: the row R,
    // the check box C, the thumbnail area T, the delete icon D and the label L.
    QRect RowRect(int row) const;
    QRect CheckRect(int row) const;
    QRect ThumbnailRect(int row) const;
    QRect DeleteRect(int row) const;
    QRect LabelRect(int row) const;

    // The row under a point of the widget, or -1 (outside the content, below the last
    // row, or no rows).
    int RowAt(QPoint point) const;
    // The offset that brings `row` into view by the page list's rule, or -1 when the
    // offset stays.
    int EnsureVisibleOffset(int row) const;
    // For a clicked row cut by an edge of the content: the offset that shows it whole,
    // or -1 when it is whole already.
    int RevealOffset(int row) const;
};

}  // namespace qm
