#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qm::skin {

// The line icons of the skin, drawn as vector paths on a 24 × 24 grid and scaled into
// any box, so every size stays sharp.
enum class Glyph {
    Camera, Home, SwitchViews, PanelShow, PanelHide, PagePrevious, PageNext, ZoomIn, ZoomOut, Fit, ActualSize,
    RotateLeft, RotateRight, RotateFree, SourceImage, Curve, Pen, Crop, Sliders, MoveArrows, Flatten, Wand,
    Undo, Redo, BookLeft, BookRight, Ocr, Print, Close, Minimise, Gear, Maximise, Restore, CheckAll, ListView,
    GridView, ToTop, Up, Down, ToBottom, AddFiles, Trash, Export, ExportAll, ExportPart, Cross, Focus, Eye,
    PageTurn, RecordDot, Stop, Exit, DoublePage, SinglePage, Deskew, Sparkle, Drop, Watermark, FillHole,
    Check, TriangleUp, TriangleDown, TriangleLeft, TriangleRight,
};

// Draws `glyph` in `color` into `box` (square boxes look best); `stroke` is the line
// width on the 24-unit grid.
void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color, qreal stroke = 1.8);

}  // namespace qm::skin
