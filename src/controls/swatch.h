#pragma once

#include "controls/button_base.h"

namespace qm {

// A colour swatch. The colour fills the control less a 1-pixel ring; while hovered or
// selected the ring is filled with a highlight, so the chosen swatch stands out.
class FClr : public FButtonBase {
    Q_OBJECT
public:
    explicit FClr(QWidget* parent = nullptr);

    void SetColor(const QColor& color);
    void SetSelected(bool selected);
    QColor Color() const { return m_color; }
    bool IsSelected() const { return m_bSelected; }
    bool IsHighlighted() const { return IsHovered() || m_bSelected; }

    static QColor HighlightColor() { return {235, 235, 235}; }

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;
    // The ring (highlighted) or nothing, and the rectangle left for the content.
    QRect DrawFrame(QPainter& painter, const QRect& rect) const;

private:
    QColor m_color{255, 0, 0};
    bool m_bSelected = false;
};

// A shape swatch: the swatch frame of FClr with a filled ellipse (shape 1) or a filled
// rectangle (any other shape) in the colour, 4 pixels further in, on a dark ground.
class FXinZhuang : public FClr {
    Q_OBJECT
public:
    enum Shape : int { ShapeRectangle = 0, ShapeEllipse = 1 };

    explicit FXinZhuang(QWidget* parent = nullptr);
    void SetShape(int shape);
    int GetShape() const { return m_nShape; }
    // The rectangle of the shape inside `rect`.
    static QRect ShapeRect(const QRect& rect) { return rect.adjusted(5, 5, -5, -5); }

    static QColor GroundColor() { return {60, 62, 67}; }

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;

private:
    int m_nShape = ShapeEllipse;
};

}  // namespace qm
