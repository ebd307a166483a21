/*
 * Implements three mouse modes for a page view: a draggable frame, a pen and the dots of page
 * curves. Press() starts the mode's own action or falls back to PageViewMode, and Move() and
 * Release() act on the state it left. The frame and the pen marks are kept in picture pixels and
 * the curve dots in full-size pixels, so screen points are converted on the way in and Paint()
 * converts back. Finished marks and dot edits are reported through commit_ and changed_.
 */
#include "editing/ui/view_modes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pipeline/capture/preview_geometry.h"

namespace qm {
namespace {

using capture::DragBox;
using capture::HandleRect;
using capture::HitTest;
using capture::kPointLeft;
using capture::kPointNone;
using capture::kPointTopLeft;

// How close, in screen pixels, a click must come to a dot to pick it.
constexpr double kDotPickPixels = 9.0;
constexpr double kDotRadius = 5.0;

// Projects p onto the line through a and b and clamps the foot to the segment. For a = (0, 0), b =
// (10, 0), p = (13, 4), t is 1.3, becomes 1, and the distance to (10, 0) is 5. When a equals b, t
// is 0 and the distance is the one to that point.
double SegmentDistance(cv::Point2f p, cv::Point2f a, cv::Point2f b) {
    const cv::Point2f ab = b - a;
    const double length2 = ab.dot(ab);
    double t = length2 > 0 ? (p - a).dot(ab) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const cv::Point2f nearest(float(a.x + t * ab.x), float(a.y + t * ab.y));
    return cv::norm(p - nearest);
}

// Distance from `p` to a polyline; a single dot counts as a point, no dots as far away.
double PolylineDistance(cv::Point2f p, const std::vector<cv::Point2f>& line) {
    if (line.empty()) return std::numeric_limits<double>::max();
    if (line.size() == 1) return cv::norm(p - line.front());
    double best = std::numeric_limits<double>::max();
    for (size_t i = 1; i < line.size(); ++i) best = std::min(best, SegmentDistance(p, line[i - 1], line[i]));
    return best;
}

}  // namespace

// ---------------------------------------------------------------------------------
// RectTrackerMode

RectTrackerMode::RectTrackerMode(QColor colour, bool shadeOutside) : colour_(colour), shade_(shadeOutside) {}

void RectTrackerMode::Reset(PageView& view) {
    const QImage& picture = view.Picture();
    if (picture.isNull()) {
        frame_ = QRectF();
        return;
    }
    const QRectF whole(0, 0, picture.width(), picture.height());
    // Takes a tenth off at the four sides: a 1000 x 800 picture gives a frame from (100, 80)
    // measuring 800 x 640.
    frame_ = whole.adjusted(whole.width() / 10, whole.height() / 10, -whole.width() / 10, -whole.height() / 10);
}

void RectTrackerMode::Press(PageView& view, QPoint point) {
    pointType_ = shown_ && !frame_.isEmpty() ? HitTest(view.FromPicture(frame_).toRect(), point) : kPointNone;
    if (pointType_ == kPointNone) {
        PageViewMode::Press(view, point);
        return;
    }
    // Move() works from this start, not from the last position, so rounding to whole screen pixels
    // doesn't add up during a drag.
    start_ = point;
    startBox_ = view.FromPicture(frame_).toRect();
}

void RectTrackerMode::Move(PageView& view, QPoint point) {
    if (pointType_ == kPointNone) {
        PageViewMode::Move(view, point);
        return;
    }
    const QRect bounds = view.Zoom().PictureRect().toAlignedRect().intersected(view.rect());
    const QRect box = DragBox(startBox_, pointType_, point - start_, bounds);
    // QRect::bottomRight() is the last pixel inside: a box at 10 with width 100 gives 109, and
    // adding 1 gives the true edge 110. Without it the frame would come out a screen pixel short.
    frame_ = QRectF(view.ToPicture(box.topLeft()), view.ToPicture(box.bottomRight() + QPoint(1, 1)));
    const QImage& picture = view.Picture();
    frame_ = frame_.intersected(QRectF(0, 0, picture.width(), picture.height()));
    view.update();
}

void RectTrackerMode::Release(PageView& view, QPoint point) {
    if (pointType_ == kPointNone) PageViewMode::Release(view, point);
    pointType_ = kPointNone;
}

void RectTrackerMode::Paint(PageView& view, QPainter& painter) {
    if (!shown_ || frame_.isEmpty()) return;
    const QRect box = view.FromPicture(frame_).toRect();
    painter.save();
    if (shade_) {
        QPainterPath outside;
        outside.addRect(view.Zoom().PictureRect());
        QPainterPath inside;
        inside.addRect(box);
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 120));
    }
    painter.setPen(QPen(colour_, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour_);
    for (int type = kPointTopLeft; type <= kPointLeft; ++type) painter.drawRect(HandleRect(box, type));
    painter.restore();
}

// ---------------------------------------------------------------------------------
// PenMode

void PaintPenStroke(QPainter& painter, const PenStroke& mark) {
    if (mark.points.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mark.colour, mark.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (mark.shape == PenBrush) {
        // A polyline needs two points, so a stroke just begun is drawn as a dot, which the round
        // cap gives the pen's width.
        if (mark.points.size() == 1) painter.drawPoint(mark.points.front());
        else painter.drawPolyline(mark.points.constData(), int(mark.points.size()));
    } else if (mark.points.size() >= 2) {
        const QRectF box = QRectF(mark.points.front(), mark.points.back()).normalized();
        if (mark.shape == PenEllipse) painter.drawEllipse(box);
        else painter.drawRect(box);
    }
    painter.restore();
}

void PenMode::SetTool(int shape, int width, QColor colour) {
    shape_ = shape;
    width_ = std::clamp(width, 1, 29);
    colour_ = colour;
}

void PenMode::Press(PageView& view, QPoint point) {
    if (shape_ == PenHand || view.Picture().isNull()) {
        PageViewMode::Press(view, point);
        return;
    }
    drawing_ = true;
    current_ = PenStroke{shape_, width_, colour_, {view.ToPicture(point)}};
    // A box shape holds two points, the fixed corner and the moving one; Move() overwrites the
    // second, while a brush stroke grows by a point per move.
    if (shape_ != PenBrush) current_.points.append(current_.points.front());
    view.update();
}

void PenMode::Move(PageView& view, QPoint point) {
    if (!drawing_) {
        PageViewMode::Move(view, point);
        return;
    }
    const QPointF at = view.ToPicture(point);
    if (shape_ == PenBrush) current_.points.append(at);
    else current_.points.back() = at;
    view.update();
}

void PenMode::Release(PageView& view, QPoint point) {
    if (!drawing_) {
        PageViewMode::Release(view, point);
        return;
    }
    // Takes in the final point, and must come before drawing_ goes false, since Move() would
    // otherwise pass it to PageViewMode.
    Move(view, point);
    drawing_ = false;
    const PenStroke mark = std::move(current_);
    current_ = PenStroke{};
    // A rectangle or ellipse without width or height is dropped, so a plain click commits nothing;
    // a brush click is kept as a dot.
    const bool empty = mark.shape != PenBrush && QRectF(mark.points.front(), mark.points.back()).normalized().isEmpty();
    if (!empty && commit_) commit_(mark);
    view.update();
}

void PenMode::Paint(PageView& view, QPainter& painter) {
    if (!drawing_ || view.Picture().isNull()) return;
    // The mark is in picture pixels: draw it through the picture's placement on screen.
    const QRectF shown = view.Zoom().PictureRect();
    painter.save();
    // The painter carries the scale, so pen widths shrink with the picture: 2000 pixels shown 500
    // wide scale by 0.25, and a width of 8 appears as 2.
    painter.translate(shown.topLeft());
    painter.scale(shown.width() / view.Picture().width(), shown.height() / view.Picture().height());
    PaintPenStroke(painter, current_);
    painter.restore();
}

// ---------------------------------------------------------------------------------
// CurveDotsMode

cv::Point2f CurveDotsMode::ToSource(const PageView& view, QPoint point) {
    const QPointF p = view.ToPicture(point);
    // The view may hold a reduced picture while the dots use full-size pixels: full width 4000
    // over picture width 1000 gives 4, so x = 250 becomes 1000. The width's ratio serves both
    // axes, which needs equal proportions.
    const double scale = view.Picture().isNull() ? 1.0 : double(view.FullSize().width()) / view.Picture().width();
    return {float(p.x() * scale), float(p.y() * scale)};
}

QPointF CurveDotsMode::FromSource(const PageView& view, cv::Point2f point) {
    const double scale = view.FullSize().width() > 0 ? double(view.Picture().width()) / view.FullSize().width() : 1.0;
    return view.FromPicture(QPointF(point.x * scale, point.y * scale));
}

float CurveDotsMode::PickRadius(const PageView& view) {
    const QRectF shown = view.Zoom().PictureRect();
    if (shown.width() <= 0) return float(kDotPickPixels);
    // Turns the 9 screen pixels into full-size ones: a page 4000 wide shown 800 wide gives 9 *
    // 4000 / 800 = 45, so the reach on screen doesn't depend on the zoom.
    return float(kDotPickPixels * view.FullSize().width() / shown.width());
}

CurveKind CurveDotsMode::NearestCurve(const CurveDots& dots, cv::Point2f at) {
    CurveKind best = CurveKind::Top;
    double bestDistance = std::numeric_limits<double>::max();
    for (CurveKind kind : {CurveKind::Top, CurveKind::Bottom, CurveKind::Gutter}) {
        if (kind == CurveKind::Gutter && !dots.Split()) continue;
        const double distance = PolylineDistance(at, dots.Curve(kind));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = kind;
        }
    }
    if (bestDistance == std::numeric_limits<double>::max()) {
        // No dots yet: the upper half starts the top edge, the lower half the bottom.
        const auto& top = dots.Curve(CurveKind::Top);
        best = top.empty() ? CurveKind::Top : CurveKind::Bottom;
    }
    return best;
}

void CurveDotsMode::Press(PageView& view, QPoint point) {
    if (view.Picture().isNull() || tool_ == Tool::Hand) {
        PageViewMode::Press(view, point);
        return;
    }
    const cv::Point2f at = ToSource(view, point);
    switch (tool_) {
    case Tool::Add:
        dots_->AddDot(NearestCurve(*dots_, at), at);
        break;
    case Tool::Remove:
        if (auto dot = dots_->NearestDot(at, PickRadius(view))) dots_->RemoveDot(*dot);
        else return;
        break;
    case Tool::Move:
        // Just takes hold of the dot; changed_ waits for Release(), so a drag is reported at its
        // end and not on the way. With no dot in reach, dragged_ is empty and the moves are
        // ignored.
        dragged_ = dots_->NearestDot(at, PickRadius(view));
        return;
    case Tool::Hand: break;
    }
    if (changed_) changed_();
    view.update();
}

void CurveDotsMode::Move(PageView& view, QPoint point) {
    if (tool_ == Tool::Hand) {
        PageViewMode::Move(view, point);
        return;
    }
    if (!dragged_) return;
    const QSize full = view.FullSize();
    cv::Point2f to = ToSource(view, point);
    to.x = std::clamp(to.x, 0.0f, float(full.width() - 1));
    to.y = std::clamp(to.y, 0.0f, float(full.height() - 1));
    // MoveDot() may give the dot another index; keeping the returned one lets the next move
    // address it. A negative index ends the drag.
    const int index = dots_->MoveDot(*dragged_, to);
    if (index < 0) dragged_.reset();
    else dragged_->index = index;
    view.update();
}

void CurveDotsMode::Release(PageView& view, QPoint point) {
    if (tool_ == Tool::Hand) {
        PageViewMode::Release(view, point);
        return;
    }
    if (dragged_) {
        dragged_.reset();
        if (changed_) changed_();
    }
}

void CurveDotsMode::Paint(PageView& view, QPainter& painter) {
    if (view.Picture().isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Indexed by the kind's value, so the colours have to stay in the order of CurveKind.
    const QColor colours[] = {QColor(255, 70, 70), QColor(70, 140, 255), QColor(60, 220, 90)};
    for (CurveKind kind : {CurveKind::Top, CurveKind::Bottom, CurveKind::Gutter}) {
        const auto& curve = dots_->Curve(kind);
        if (curve.empty()) continue;
        const QColor colour = colours[int(kind)];
        QPolygonF line;
        // The points are in screen coordinates, so line width and dot size stay the same whatever
        // the zoom.
        for (const cv::Point2f& dot : curve) line << FromSource(view, dot);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(colour);
        for (const QPointF& dot : line) painter.drawEllipse(dot, kDotRadius, kDotRadius);
    }
    painter.restore();
}

}  // namespace qm
