/*
 * Shows one picture, sized and placed by its logical size, so pixel density does not change the
 * layout.
 */
#include "controls/picture_ctrl.h"

#include <QPainter>

namespace qm {

FPictureCtrl::FPictureCtrl(QWidget* parent) : FButtonBase(parent) { setFocusPolicy(Qt::NoFocus); }

void FPictureCtrl::SetPicture(const QString& path) {
    m_picture = LoadPicture(path);
    // sizeHint follows the picture, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QRect FPictureCtrl::PictureRect(const QRect& rect) const {
    const QSize size = m_picture.deviceIndependentSize().toSize();
    if (Placement() != PlacementFit) return rect;
    // Being too large in one direction is enough: 64 by 32 in a 48 by 48 control is fitted, 32 by
    // 32 is not.
    if (size.width() > rect.width() || size.height() > rect.height()) return FitRect(size, rect);
    return {rect.topLeft(), size};
}

QSize FPictureCtrl::sizeHint() const {
    if (!m_picture.isNull()) return m_picture.deviceIndependentSize().toSize();
    return FButtonBase::sizeHint();
}

void FPictureCtrl::DrawControl(QPainter& painter, const QRect& rect) {
    if (m_picture.isNull()) return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(PictureRect(rect), m_picture);
}

}  // namespace qm
