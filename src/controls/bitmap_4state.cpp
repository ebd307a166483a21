/*
 * Holds one decoded picture for each of four states and paints the one the caller asks for; it
 * tracks no mouse state itself, so the owner passes the state to every draw.
 */
#include "controls/bitmap_4state.h"

#include <QPainter>

namespace qm {

void FBitmap_4State::SetPictures(const QString& normal, const QString& hover, const QString& down,
                                 const QString& disabled) {
    m_pictures = {LoadPicture(normal), LoadPicture(hover), LoadPicture(down), LoadPicture(disabled)};
}

const QPixmap& FBitmap_4State::Picture(int state) const {
    // Shared empty pixmap returned by reference for a state outside 0 to 3; Draw then paints
    // nothing.
    static const QPixmap none;
    if (state < Normal || state > Disabled) return none;
    return m_pictures[size_t(state)];
}

QSize FBitmap_4State::Size() const { return m_pictures[Normal].deviceIndependentSize().toSize(); }

void FBitmap_4State::Draw(QPainter& painter, const QRect& rect, int state, int placement) const {
    const QPixmap& picture = Picture(state);
    if (picture.isNull()) return;
    painter.drawPixmap(PlaceRect(picture.deviceIndependentSize().toSize(), rect, placement), picture);
}

}  // namespace qm
