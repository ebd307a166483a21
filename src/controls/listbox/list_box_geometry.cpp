/*
 * Derives the row rectangles and scroll offsets of a vertical list from a few sizes. Content() is
 * the base, RowRect shifts it by the scroll offset, and the check box, thumbnail, icon and label
 * rectangles follow from the row. Nothing is cached, so a changed field takes effect on the next
 * call.
 */
#include "controls/listbox/list_box_geometry.h"

#include <algorithm>

namespace qm {

bool ListBoxGeometry::ScrollBarShown() const {
    // The height is worked out here rather than taken from Content(), which calls this method and
    // would recurse without end.
    const int contentHeight = client.height() - 2 * marginV;
    return TotalHeight() > contentHeight;
}

QRect ListBoxGeometry::Content() const {
    QRect content(marginH, marginV, client.width() - 2 * marginH, client.height() - 2 * marginV);
    if (ScrollBarShown()) content.setRight(content.right() - scrollBarWidth);
    return content;
}

int ListBoxGeometry::MaxOffset() const { return std::max(0, TotalHeight() - Content().height()); }

int ListBoxGeometry::ClampOffset(int value) const { return std::clamp(value, 0, MaxOffset()); }

QRect ListBoxGeometry::RowRect(int row) const {
    const QRect content = Content();
    return QRect(content.left(), content.top() + row * rowHeight - offset, content.width(), rowHeight);
}

QRect ListBoxGeometry::CheckRect(int row) const {
    if (checkBox.isEmpty()) return {};
    const QRect r = RowRect(row);
    return QRect(r.left() + 1, r.top() + (rowHeight - checkBox.height()) / 2, checkBox.width(), checkBox.height());
}

QRect ListBoxGeometry::ThumbnailRect(int row) const {
    const QRect r = RowRect(row);
    const QRect c = CheckRect(row);
    // The check box's right edge counts from the list's left edge, 0 without one.
    const int checkRight = c.isEmpty() ? 0 : c.left() + c.width() - Content().left();
    const int left = r.left() + checkRight + 4;
    // The 28 pixels hold a gap of 3, the icon of 20 and 5 to spare. For a row from x 3 with width
    // 194 and no check box, thumbnails span 7 to 168 and the icon 172 to 191.
    int right = r.left() + r.width() - 28;
    if (ScrollBarShown()) right -= 8;
    return QRect(QPoint(left, r.top() + 20), QPoint(right - 1, r.top() + r.height() - 1));
}

QRect ListBoxGeometry::DeleteRect(int row) const {
    const QRect r = RowRect(row);
    const QRect t = ThumbnailRect(row);
    return QRect(t.left() + t.width() + 3, r.top() + (rowHeight - deleteIconHeight) / 2, 20, deleteIconHeight);
}

QRect ListBoxGeometry::LabelRect(int row) const {
    QRect r = RowRect(row);
    if (thumbnails) r.setHeight(20);
    return r;
}

int ListBoxGeometry::RowAt(QPoint point) const {
    const QRect content = Content();
    if (count == 0 || rowHeight <= 0 || !content.contains(point)) return -1;
    // With an offset of 150 and rows of 100, a point 60 below the content's top gives 210 / 100,
    // row 2.
    const int row = (point.y() - content.top() + offset) / rowHeight;
    return row < count ? row : -1;
}

int ListBoxGeometry::EnsureVisibleOffset(int row) const {
    if (row < 0 || row >= count || rowHeight <= 0) return -1;
    const int maxOffset = MaxOffset();
    if (row == count - 1) return TotalHeight() > Content().height() ? maxOffset : -1;
    if (row == 0) return 0;
    const int first = FirstVisibleRow();
    const int fits = Content().height() / rowHeight;
    // The offset is proportional to the row, not the row's own top. With 10 rows and a maximum of
    // 750, row 5 gives 375.
    if (first >= row || row >= first + fits) return int(row * (maxOffset / count));
    return -1;
}

int ListBoxGeometry::RevealOffset(int row) const {
    if (row < 0 || row >= count) return -1;
    const QRect content = Content();
    const QRect r = RowRect(row);
    // Row 1 of height 100 at offset 150 starts 50 above the content, so the offset becomes 100.
    if (r.top() < content.top()) return ClampOffset(offset - (content.top() - r.top()));
    if (r.bottom() > content.bottom()) return ClampOffset(offset + (r.bottom() - content.bottom()));
    return -1;
}

}  // namespace qm
