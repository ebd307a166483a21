#pragma once

// The mouse side of the views' editing modes: a frame with eight handles (crop, smart
// fill), drawing with the pen, and the curve dots of the source view. Marks are kept in
// pixels of the picture the view draws (its screen-sized working copy), so they stay on
// the page while the view zooms and pans; the editor scales them to the full page.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <functional>
#include <optional>

#include "imaging/engine/curve_dots.h"
#include "pipeline/ui/page_view.h"

namespace qm {

// A movable, resizable frame over the picture: drag inside to move it, drag one of the
// eight handles to resize it; a press outside pans the picture.
class RectTrackerMode : public PageViewMode {
public:
    // `shadeOutside`: darken what lies outside the frame (what a crop removes).
    RectTrackerMode(QColor colour, bool shadeOutside);

    void Press(PageView& view, QPoint point) override;
    void Move(PageView& view, QPoint point) override;
    void Release(PageView& view, QPoint point) override;
    void Paint(PageView& view, QPainter& painter) override;
    // Rebuilds the frame: the picture inset by a tenth on each side.
    void Reset(PageView& view) override;

    // The frame in pixels of the view's picture; empty without a picture.
    QRectF Frame() const { return frame_; }
    void SetFrame(const QRectF& frame) { frame_ = frame; }
    bool Shown() const { return shown_; }
    void SetShown(bool shown) { shown_ = shown; }

private:
    QColor colour_;
    bool shade_;
    bool shown_ = true;
    QRectF frame_;
    int pointType_ = 0;  // the part dragged (preview_geometry's point types); 0 pans
    QPoint start_;
    QRect startBox_;
};

// Pen shapes: 4 free brush, 5 rectangle, 6 ellipse; 0 the hand (pans).
enum PenTool : int { PenHand = 0, PenBrush = 4, PenRectangle = 5, PenEllipse = 6 };

// One drawn mark in pixels of the view's picture. A brush mark is its polyline; a
// rectangle or an ellipse is given by two opposite corners. `width` is the line width
// in pixels of the view's picture.
struct PenStroke {
    int shape = PenRectangle;
    int width = 1;
    QColor colour;
    QVector<QPointF> points;
};

// Draws `mark` with `painter` whose coordinates are the mark's (used for the preview
// of a mark being drawn).
void PaintPenStroke(QPainter& painter, const PenStroke& mark);

class PenMode : public PageViewMode {
public:
    explicit PenMode(std::function<void(const PenStroke&)> commit) : commit_(std::move(commit)) {}

    void SetTool(int shape, int width, QColor colour);
    int Shape() const { return shape_; }

    void Press(PageView& view, QPoint point) override;
    void Move(PageView& view, QPoint point) override;
    void Release(PageView& view, QPoint point) override;
    void Paint(PageView& view, QPainter& painter) override;

private:
    std::function<void(const PenStroke&)> commit_;
    int shape_ = PenRectangle;
    int width_ = 29;
    QColor colour_ = Qt::black;
    bool drawing_ = false;
    PenStroke current_;
};

// The curve dots of the source view, in pixels of the full source image.
class CurveDotsMode : public PageViewMode {
public:
    enum class Tool { Hand, Add, Remove, Move };

    // `dots` is owned by the caller and outlives the mode; `changed` runs after every
    // edit of the dots.
    CurveDotsMode(CurveDots* dots, std::function<void()> changed) : dots_(dots), changed_(std::move(changed)) {}

    void SetTool(Tool tool) { tool_ = tool; }
    Tool CurrentTool() const { return tool_; }

    void Press(PageView& view, QPoint point) override;
    void Move(PageView& view, QPoint point) override;
    void Release(PageView& view, QPoint point) override;
    void Paint(PageView& view, QPainter& painter) override;

    // The curve a new dot at `at` (source pixels) belongs to: the nearest of the top
    // and bottom edges, or the gutter of a split page when that is nearer.
    static CurveKind NearestCurve(const CurveDots& dots, cv::Point2f at);

private:
    // Between view coordinates and source-image pixels.
    static cv::Point2f ToSource(const PageView& view, QPoint point);
    static QPointF FromSource(const PageView& view, cv::Point2f point);
    // The pick radius: a few screen pixels, in source pixels.
    static float PickRadius(const PageView& view);

    CurveDots* dots_;
    std::function<void()> changed_;
    Tool tool_ = Tool::Hand;
    std::optional<CurveDotRef> dragged_;
};

}  // namespace qm
