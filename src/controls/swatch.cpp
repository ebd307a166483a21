/*
 * Paints swatches in layers: DrawFrame lays down the highlight when needed and returns the inner
 * rectangle, which the caller then fills. FXinZhuang reuses that frame with a dark ground and
 * draws its shape on top.
 */
#include "controls/swatch.h"

#include <QPainter>

namespace qm {

FClr::FClr(QWidget* parent) : FButtonBase(parent) { setFocusPolicy(Qt::NoFocus); }

void FClr::SetColor(const QColor& color) {
    m_color = color;
    update();
}

void FClr::SetSelected(bool selected) {
    m_bSelected = selected;
    update();
}

QRect FClr::DrawFrame(QPainter& painter, const QRect& rect) const {
    // This fills the whole rectangle; the content painted over it leaves only the ring visible.
    if (IsHighlighted()) painter.fillRect(rect, HighlightColor());
    return rect.adjusted(1, 1, -1, -1);
}

void FClr::DrawControl(QPainter& painter, const QRect& rect) {
    painter.fillRect(DrawFrame(painter, rect), m_color);
}

FXinZhuang::FXinZhuang(QWidget* parent) : FClr(parent) {}

void FXinZhuang::SetShape(int shape) {
    m_nShape = shape;
    update();
}

void FXinZhuang::DrawControl(QPainter& painter, const QRect& rect) {
    painter.fillRect(DrawFrame(painter, rect), GroundColor());
    // Measured from the full rectangle, not the framed one: 30 × 30 gives a 20 × 20 shape.
    const QRect shape = ShapeRect(rect);
    if (m_nShape == ShapeEllipse) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Color(), 1));
        painter.setBrush(Color());
        // The half-pixel inset keeps the 1-pixel outline inside the shape's rectangle.
        painter.drawEllipse(QRectF(shape).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        painter.fillRect(shape, Color());
    }
}

}  // namespace qm
