/*
 * Draws small line icons with QPainter. Each icon is described in a 24 by 24 grid with y pointing
 * down, and DrawGlyph maps that grid onto the requested box. The helpers at the top only build
 * paths in grid units; DrawGlyph picks the shapes for a glyph and paints them with one colour
 * through its three lambdas, which outline, fill or place a dot. Cases that change the pen or
 * brush put it back before later shapes depend on it, and the caller's painter state is restored
 * at the end.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm::skin {
namespace {

// Joins the points with straight segments and leaves the path open. A caller that wants a closed
// outline repeats the first point at the end or calls closeSubpath() on the result.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first) path.moveTo(p);
        else path.lineTo(p);
        first = false;
    }
    return path;
}

// A shaft with an open two-stroke head at `to`. `head` is measured both back along the shaft and
// out to each side, so the wings stand at 45 degrees. From (4, 8.5) to (20, 8.5) with head 4, u is
// (1, 0) and n is (0, 1), which puts the wing ends at (16, 12.5) and (16, 4.5). The two points
// must differ, because the length is a divisor.
QPainterPath arrow(QPointF from, QPointF to, qreal head = 4.0) {
    QPainterPath path = polyline({from, to});
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    const QPointF u = d / length, n(-u.y(), u.x());
    path.moveTo(to - u * head + n * head);
    path.lineTo(to);
    path.lineTo(to - u * head - n * head);
    return path;
}

// A circular arc on the circle (centre, radius) from `startDeg` sweeping `sweepDeg`
// (counter-clockwise positive, as QPainterPath), with an arrow head at its end.
QPainterPath arcArrow(QPointF centre, qreal radius, qreal startDeg, qreal sweepDeg) {
    QPainterPath path;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(circle, startDeg);
    path.arcTo(circle, startDeg, sweepDeg);
    const qreal end = (startDeg + sweepDeg) * M_PI / 180.0;
    // Qt measures arc angles counter-clockwise while y grows downwards, hence the minus on the
    // sine. This has to land exactly where arcTo ended, or the head would come loose from the arc.
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // Tangent in screen coordinates along the sweep direction.
    const qreal sign = sweepDeg >= 0 ? 1.0 : -1.0;
    // The derivative of the point above with respect to the angle, reversed for a clockwise sweep.
    // With a start of -60 and a sweep of 270 the arc ends at 210 degrees, at the lower left, and
    // the tangent is about (0.5, 0.87): down and to the right, the way the arc is travelling.
    const QPointF tangent(-std::sin(end) * sign, -std::cos(end) * sign);
    const QPointF normal(-tangent.y(), tangent.x());
    path.moveTo(tip - tangent * 3.6 + normal * 3.6);
    path.lineTo(tip);
    path.lineTo(tip - tangent * 3.6 - normal * 3.6);
    return path;
}

// Each tooth takes four steps: two points on the outer radius make its top, two on the inner
// radius make the gap, and the lines between them are the slanted flanks. Eight teeth give 32
// steps of 11.25 degrees. The hub is a separate ellipse whose radius stays 2.6 whatever the other
// sizes are.
QPainterPath gear(QPointF c, qreal outer, qreal inner, int teeth) {
    QPainterPath path;
    const int steps = teeth * 4;
    // The last step, i == steps, comes back to the first point, and since steps is a multiple of 4
    // it falls on the outer radius again.
    for (int i = 0; i <= steps; ++i) {
        const qreal a = 2 * M_PI * i / steps;
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    path.closeSubpath();
    path.addEllipse(c, 2.6, 2.6);
    return path;
}

QPainterPath rect(qreal x, qreal y, qreal w, qreal h, qreal radius = 1.5) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

QPainterPath circle(QPointF c, qreal r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

QPainterPath page(qreal x, qreal y, qreal w, qreal h) {
    // A sheet with a folded top-right corner.
    const qreal f = std::min(w, h) * 0.3;
    // The fold takes 30% of the shorter side: a 14 by 19 sheet at (5, 2.5) gets f = 4.2, so the
    // corner is cut from (14.8, 2.5) to (19, 6.7). The outline is closed before the fold lines
    // start a subpath of their own.
    QPainterPath path = polyline({{x, y}, {x + w - f, y}, {x + w, y + f}, {x + w, y + h}, {x, y + h}});
    path.closeSubpath();
    path.moveTo(x + w - f, y);
    path.lineTo(x + w - f, y + f);
    path.lineTo(x + w, y + f);
    return path;
}

// The halves mirror each other about the spine at x = 12 and share that edge, so they join without
// a gap when both are drawn. Repeating the first point closes the outline.
QPainterPath bookHalf(bool left) {
    return left ? polyline({{12, 7.5}, {3, 5.5}, {3, 18}, {12, 20}, {12, 7.5}})
                : polyline({{12, 7.5}, {21, 5.5}, {21, 18}, {12, 20}, {12, 7.5}});
}

}  // namespace

// `stroke` is in grid units, not pixels, because the pen is scaled with the shapes: a stroke of 2
// in a 48 pixel box comes out 4 pixels wide. A box that is not square stretches both the shapes
// and the line widths.
void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color, qreal stroke) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The translation has to come before the scale, otherwise the box offset would be scaled too.
    // For a 48 by 48 box at (100, 50), grid point (12, 12) lands on (124, 74).
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Open paths are filled as well when a brush is set, so outlines rely on there being none.
    painter.setBrush(Qt::NoBrush);
    const auto stroked = [&](const QPainterPath& path) { painter.drawPath(path); };
    // Keeps the current pen, so the shape grows by half a stroke on its outlined edges and gets
    // round corners. The inner save and restore bring back the empty brush for the next outline.
    const auto filled = [&](const QPainterPath& path) {
        painter.save();
        painter.setBrush(color);
        painter.drawPath(path);
        painter.restore();
    };
    // Drops the pen, so the radius is exact and does not depend on `stroke`.
    const auto dot = [&](QPointF c, qreal r) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, r, r);
        painter.restore();
    };

    // Cases leave with break rather than return so that the final restore is reached; a value
    // without a case draws nothing.
    switch (glyph) {
    case Glyph::Camera:
        stroked(rect(2.5, 7, 19, 13, 2.5));
        stroked(polyline({{8, 7}, {9.5, 4.2}, {14.5, 4.2}, {16, 7}}));
        stroked(circle({12, 13.4}, 3.8));
        dot({18.2, 9.8}, 1.0);
        break;
    case Glyph::Home:
        stroked(polyline({{2.5, 12}, {12, 3.5}, {21.5, 12}}));
        stroked(polyline({{5.5, 10}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 10}}));
        stroked(polyline({{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}}));
        break;
    case Glyph::SwitchViews:
        stroked(arrow({4, 8.5}, {20, 8.5}));
        stroked(arrow({20, 15.5}, {4, 15.5}));
        break;
    case Glyph::PanelShow:
    case Glyph::PanelHide: {
        stroked(rect(3, 4, 18, 16, 2));
        filled(rect(3, 4, 6, 16, 1.5));
        // Both glyphs share the frame and the filled strip; only the chevron differs, pointing
        // right for show and left for hide.
        const bool show = glyph == Glyph::PanelShow;
        stroked(show ? polyline({{13, 8.5}, {16.5, 12}, {13, 15.5}}) : polyline({{16.5, 8.5}, {13, 12}, {16.5, 15.5}}));
        break;
    }
    case Glyph::PagePrevious:
        stroked(polyline({{15, 4.5}, {7.5, 12}, {15, 19.5}}));
        break;
    case Glyph::PageNext:
        stroked(polyline({{9, 4.5}, {16.5, 12}, {9, 19.5}}));
        break;
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
        stroked(circle({10.5, 10.5}, 6.8));
        // The handle gets a heavier pen. It starts just outside the lens, whose edge lies at about
        // (15.3, 15.3) on the diagonal, and the normal pen must be back before the sign is drawn.
        painter.setPen(QPen(color, stroke * 1.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(15.6, 15.6), QPointF(21, 21));
        painter.setPen(pen);
        painter.drawLine(QPointF(7.3, 10.5), QPointF(13.7, 10.5));
        // The horizontal bar alone is the minus; zooming in adds the vertical one to make a plus.
        if (glyph == Glyph::ZoomIn) painter.drawLine(QPointF(10.5, 7.3), QPointF(10.5, 13.7));
        break;
    case Glyph::Fit:
        stroked(polyline({{3, 8}, {3, 3}, {8, 3}}));
        stroked(polyline({{16, 3}, {21, 3}, {21, 8}}));
        stroked(polyline({{21, 16}, {21, 21}, {16, 21}}));
        stroked(polyline({{8, 21}, {3, 21}, {3, 16}}));
        stroked(rect(8, 8, 8, 8, 1));
        break;
    case Glyph::ActualSize: {
        stroked(rect(2.5, 4, 19, 16, 2));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        // A pixel size set under the scaled painter acts in grid units, so the text keeps its
        // proportion to the frame: 9 becomes 18 pixels in a 48 pixel box.
        font.setPixelSize(9);
        painter.setFont(font);
        painter.drawText(QRectF(2.5, 4, 19, 16), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case Glyph::RotateLeft:
        stroked(arcArrow({12, 12.5}, 8, -60, 270));
        dot({12, 12.5}, 1.6);
        break;
    case Glyph::RotateRight:
        // The mirror image of the left version: an angle a becomes 180 - a, so the start -60 turns
        // into 240 and the end 210 into -30, with the sweep negated.
        stroked(arcArrow({12, 12.5}, 8, 240, -270));
        dot({12, 12.5}, 1.6);
        break;
    case Glyph::RotateFree:
        stroked(polyline({{3.5, 20}, {20.5, 20}}));
        stroked(polyline({{3.5, 20}, {15.5, 6}}));
        // The slanted line rises at about 49 degrees, so a sweep of 44 stops the arrow tip just
        // short of it.
        stroked(arcArrow({3.5, 20}, 10.5, 0, 44));
        break;
    case Glyph::SourceImage:
        stroked(rect(2.5, 4.5, 19, 15, 2));
        stroked(polyline({{5, 17}, {9.5, 11.5}, {13, 15}, {15.5, 12.5}, {19, 17}}));
        dot({15.8, 8.6}, 1.7);
        break;
    case Glyph::Curve: {
        QPainterPath path;
        path.moveTo(3.5, 17.5);
        path.cubicTo(7, 4, 17, 4, 20.5, 17.5);
        stroked(path);
        // The middle handle lies on the curve itself: at t = 0.5 the cubic gives x = (3.5 + 21 +
        // 51 + 20.5) / 8 = 12 and y = (17.5 + 12 + 12 + 17.5) / 8, about 7.4. Changing the control
        // points means moving this square too.
        for (QPointF p : {QPointF(3.5, 17.5), QPointF(12, 7.4), QPointF(20.5, 17.5)}) {
            painter.save();
            painter.setBrush(color);
            painter.drawRect(QRectF(p.x() - 1.8, p.y() - 1.8, 3.6, 3.6));
            painter.restore();
        }
        break;
    }
    case Glyph::Pen: {
        QPainterPath body = polyline({{4.5, 19.5}, {5.5, 15}, {15.5, 5}, {19, 8.5}, {9, 18.5}});
        body.closeSubpath();
        stroked(body);
        // Both cross lines end on the long sides of the body, the first marking off the tip and
        // the second a band near the other end.
        stroked(polyline({{5.5, 15}, {9, 18.5}}));
        stroked(polyline({{13.5, 7}, {17, 10.5}}));
        break;
    }
    case Glyph::Crop:
        // The two angles are the same shape with x and y swapped, and they cross at (7, 7) and
        // (17, 17).
        stroked(polyline({{7, 2.5}, {7, 17}, {21.5, 17}}));
        stroked(polyline({{2.5, 7}, {17, 7}, {17, 21.5}}));
        break;
    case Glyph::Sliders:
        // Each pair holds the y of a track and the x of its knob.
        for (auto [y, knob] : {std::pair{6.0, 15.0}, std::pair{12.0, 8.0}, std::pair{18.0, 13.0}}) {
            painter.drawLine(QPointF(3.5, y), QPointF(20.5, y));
            painter.save();
            painter.setBrush(color);
            painter.drawEllipse(QPointF(knob, y), 2.2, 2.2);
            painter.restore();
        }
        break;
    case Glyph::MoveArrows:
        stroked(arrow({12, 12}, {12, 2.8}, 3));
        stroked(arrow({12, 12}, {12, 21.2}, 3));
        stroked(arrow({12, 12}, {2.8, 12}, 3));
        stroked(arrow({12, 12}, {21.2, 12}, 3));
        break;
    case Glyph::Flatten: {
        QPainterPath curved;
        curved.moveTo(3, 8.5);
        curved.quadTo(7.5, 2.5, 12, 6);
        curved.quadTo(16.5, 2.5, 21, 8.5);
        stroked(curved);
        stroked(arrow({12, 9}, {12, 15.5}, 3));
        stroked(polyline({{3, 19}, {21, 19}}));
        stroked(polyline({{3, 17}, {3, 21}}));
        stroked(polyline({{21, 17}, {21, 21}}));
        break;
    }
    case Glyph::Wand:
        // As with the magnifier's handle, the thicker pen is for the stick only; the plus-shaped
        // sparks, given as centre and half length, use the normal one.
        painter.setPen(QPen(color, stroke * 1.3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 20), QPointF(14.5, 9.5));
        painter.setPen(pen);
        for (auto [x, y, r] : {std::tuple{18.0, 5.5, 2.6}, std::tuple{20.0, 12.5, 1.8}, std::tuple{12.0, 4.0, 1.8}}) {
            painter.drawLine(QPointF(x - r, y), QPointF(x + r, y));
            painter.drawLine(QPointF(x, y - r), QPointF(x, y + r));
        }
        break;
    case Glyph::Undo:
    case Glyph::Redo: {
        QPainterPath path;
        path.moveTo(4.5, 9.5);
        path.lineTo(14, 9.5);
        // The arc lies on a circle of radius 5 around (14, 14.5). Starting at 90 degrees and
        // sweeping -180 it runs clockwise from (14, 9.5), where the line above ended, to (14,
        // 19.5), where the next line begins.
        path.arcTo(QRectF(9, 9.5, 10, 10), 90, -180);
        path.lineTo(8, 19.5);
        path.moveTo(8.5, 5.5);
        path.lineTo(4.5, 9.5);
        path.lineTo(8.5, 13.5);
        // Maps x to 24 - x, so the arrow tip at (4.5, 9.5) moves to (19.5, 9.5). Redo therefore
        // follows any change made to the undo shape.
        if (glyph == Glyph::Redo) path = QTransform(-1, 0, 0, 1, 24, 0).map(path);
        stroked(path);
        break;
    }
    case Glyph::BookLeft:
    case Glyph::BookRight: {
        const bool left = glyph == Glyph::BookLeft;
        // The named side is filled and the other one only outlined.
        filled(bookHalf(left));
        stroked(bookHalf(!left));
        break;
    }
    case Glyph::Ocr: {
        stroked(polyline({{3, 8}, {3, 3}, {8, 3}}));
        stroked(polyline({{16, 3}, {21, 3}, {21, 8}}));
        stroked(polyline({{21, 16}, {21, 21}, {16, 21}}));
        stroked(polyline({{8, 21}, {3, 21}, {3, 16}}));
        painter.setPen(QPen(color, stroke * 1.15, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7.5, 7.5), QPointF(16.5, 7.5));
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 17));
        break;
    }
    case Glyph::Print:
        stroked(polyline({{7, 8}, {7, 3}, {17, 3}, {17, 8}}));
        stroked(rect(2.5, 8, 19, 9.5, 2));
        painter.save();
        painter.setBrush(QColor(0, 0, 0, 0));
        stroked(rect(7, 13.5, 10, 8, 0.6));
        painter.restore();
        dot({18.2, 10.8}, 1.0);
        break;
    case Glyph::Close:
    case Glyph::Cross:
        painter.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        painter.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case Glyph::Minimise:
        painter.drawLine(QPointF(6.5, 12.5), QPointF(17.5, 12.5));
        break;
    case Glyph::Gear:
        stroked(gear({12, 12}, 8.8, 6.6, 8));
        break;
    case Glyph::Maximise:
        stroked(rect(6, 6, 12, 12, 1));
        break;
    case Glyph::Restore:
        stroked(rect(5, 8.5, 10.5, 10.5, 1));
        // Only the visible part of the rear window is drawn: the line starts on the front window's
        // top edge at (8.5, 8.5) and ends on its right edge at (15.5, 15.5).
        stroked(polyline({{8.5, 8.5}, {8.5, 5}, {19, 5}, {19, 15.5}, {15.5, 15.5}}));
        break;
    case Glyph::CheckAll:
        stroked(rect(3.5, 3.5, 17, 17, 2.5));
        stroked(polyline({{7.5, 12.3}, {10.8, 15.5}, {16.8, 8.5}}));
        break;
    case Glyph::Check:
        stroked(polyline({{6, 12.5}, {10.2, 16.5}, {18, 7.5}}));
        break;
    case Glyph::ListView:
        for (qreal y : {6.0, 12.0, 18.0}) {
            dot({4.5, y}, 1.5);
            painter.drawLine(QPointF(8.5, y), QPointF(20.5, y));
        }
        break;
    case Glyph::GridView:
        // Cells of 7.5 starting at 3.5 and 13 leave a gap of 2 between them.
        for (qreal x : {3.5, 13.0})
            for (qreal y : {3.5, 13.0}) stroked(rect(x, y, 7.5, 7.5, 1.2));
        break;
    case Glyph::ToTop:
        painter.drawLine(QPointF(5, 4), QPointF(19, 4));
        stroked(arrow({12, 20.5}, {12, 8.5}, 5));
        break;
    case Glyph::Up:
        stroked(arrow({12, 20}, {12, 4.5}, 6));
        break;
    case Glyph::Down:
        stroked(arrow({12, 4}, {12, 19.5}, 6));
        break;
    case Glyph::ToBottom:
        painter.drawLine(QPointF(5, 20), QPointF(19, 20));
        stroked(arrow({12, 3.5}, {12, 15.5}, 5));
        break;
    case Glyph::AddFiles:
        stroked(polyline({{2.5, 19.5}, {2.5, 5}, {9, 5}, {11, 7.5}, {21.5, 7.5}, {21.5, 19.5}, {2.5, 19.5}}));
        painter.drawLine(QPointF(12, 10.5), QPointF(12, 17));
        painter.drawLine(QPointF(8.75, 13.75), QPointF(15.25, 13.75));
        break;
    case Glyph::Trash:
        painter.drawLine(QPointF(3.5, 6), QPointF(20.5, 6));
        stroked(polyline({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        stroked(polyline({{5.5, 6}, {6.8, 20.5}, {17.2, 20.5}, {18.5, 6}}));
        painter.drawLine(QPointF(10, 10), QPointF(10, 16.5));
        painter.drawLine(QPointF(14, 10), QPointF(14, 16.5));
        break;
    case Glyph::Export:
        stroked(polyline({{4, 13}, {4, 20.5}, {20, 20.5}, {20, 13}}));
        stroked(arrow({12, 16}, {12, 3.5}, 4.5));
        break;
    case Glyph::ExportAll:
        // Just the left and top edges of a sheet behind, so that no line of it runs through the
        // front page.
        stroked(polyline({{2.5, 17}, {2.5, 3}, {11.5, 3}}));
        stroked(page(5.5, 6, 10, 14.5));
        // The shaft starts at x = 15.5, the right edge of the page (5.5 + 10); the two must move
        // together.
        stroked(arrow({15.5, 14}, {22, 14}, 3));
        break;
    case Glyph::ExportPart:
        stroked(page(3.5, 3, 11, 17.5));
        stroked(arrow({14.5, 14}, {22, 14}, 3));
        break;
    case Glyph::Focus:
        stroked(polyline({{3, 8}, {3, 3}, {8, 3}}));
        stroked(polyline({{16, 3}, {21, 3}, {21, 8}}));
        stroked(polyline({{21, 16}, {21, 21}, {16, 21}}));
        stroked(polyline({{8, 21}, {3, 21}, {3, 16}}));
        stroked(circle({12, 12}, 4.5));
        dot({12, 12}, 1.3);
        break;
    case Glyph::Eye: {
        QPainterPath outline;
        outline.moveTo(2.5, 12);
        // A quadratic curve reaches only half way to its control point: this lid peaks at y = (12
        // + 5 + 12) / 4 = 7.25, which leaves room for the iris of radius 3.4.
        outline.quadTo(12, 2.5, 21.5, 12);
        outline.quadTo(12, 21.5, 2.5, 12);
        stroked(outline);
        stroked(circle({12, 12}, 3.4));
        dot({12, 12}, 1.3);
        break;
    }
    case Glyph::PageTurn: {
        stroked(polyline({{12, 5}, {3, 3.5}, {3, 18.5}, {12, 20}}));
        QPainterPath turning;
        turning.moveTo(12, 20);
        // This line is the spine, which the left page leaves open, so the edge is drawn once.
        turning.lineTo(12, 5);
        turning.quadTo(16, 2, 20.5, 5.5);
        turning.lineTo(20.5, 15);
        turning.quadTo(16, 13, 12, 20);
        stroked(turning);
        break;
    }
    case Glyph::RecordDot:
        stroked(circle({12, 12}, 8.5));
        dot({12, 12}, 5);
        break;
    case Glyph::Stop:
        filled(rect(6, 6, 12, 12, 2));
        break;
    case Glyph::Exit:
        stroked(polyline({{13, 4}, {4, 4}, {4, 20}, {13, 20}}));
        stroked(arrow({9.5, 12}, {21, 12}, 4));
        break;
    case Glyph::DoublePage:
        stroked(bookHalf(true));
        stroked(bookHalf(false));
        break;
    case Glyph::SinglePage:
        stroked(page(5, 2.5, 14, 19));
        painter.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        painter.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
        painter.drawLine(QPointF(8.5, 18), QPointF(13, 18));
        break;
    case Glyph::Deskew: {
        painter.save();
        // The dashed pen is confined to the upright reference square; the tilted sheet is drawn
        // solid after the restore.
        painter.setPen(QPen(color, stroke * 0.8, Qt::DashLine, Qt::RoundCap));
        painter.drawRect(QRectF(3, 3, 18, 18));
        painter.restore();
        QPainterPath tilted = polyline({{8.5, 5}, {20, 8.5}, {15.5, 19}, {4, 15.5}});
        tilted.closeSubpath();
        stroked(tilted);
        break;
    }
    case Glyph::Sparkle: {
        QPainterPath star;
        star.moveTo(11, 3);
        // The control points sit one unit diagonally from the centre (11, 11), which pulls the
        // sides inwards between tips 8 units out.
        star.quadTo(12, 10, 19, 11);
        star.quadTo(12, 12, 11, 19);
        star.quadTo(10, 12, 3, 11);
        star.quadTo(10, 10, 11, 3);
        stroked(star);
        painter.drawLine(QPointF(19, 16), QPointF(19, 21));
        painter.drawLine(QPointF(16.5, 18.5), QPointF(21.5, 18.5));
        break;
    }
    case Glyph::Drop: {
        QPainterPath drop;
        drop.moveTo(12, 3);
        drop.cubicTo(15, 8, 19, 11, 19, 14.5);
        // The box is a circle of radius 7 around (12, 14.5). The arc goes clockwise from (19,
        // 14.5) through the bottom to (5, 14.5), where the left side takes over.
        drop.arcTo(QRectF(5, 7.5, 14, 14), 0, -180);
        drop.cubicTo(5, 11, 9, 8, 12, 3);
        stroked(drop);
        QPainterPath half;
        half.moveTo(12, 21.5);
        // Follows the left half of the outline, from the bottom at 270 degrees to 180 and up the
        // same cubic to the tip; closing the path adds the straight edge at x = 12. Its numbers
        // must match those of the outline above.
        half.arcTo(QRectF(5, 7.5, 14, 14), 270, -90);
        half.cubicTo(5, 11, 9, 8, 12, 3);
        half.closeSubpath();
        filled(half);
        break;
    }
    case Glyph::Watermark:
        // A seal stamp: handle, neck, base and the mark it leaves.
        stroked(circle({12, 5.5}, 2.8));
        stroked(polyline({{10.3, 8}, {10.3, 12.5}}));
        stroked(polyline({{13.7, 8}, {13.7, 12.5}}));
        stroked(rect(4, 12.5, 16, 5, 1.2));
        painter.drawLine(QPointF(5, 20.8), QPointF(19, 20.8));
        break;
    case Glyph::FillHole:
        stroked(page(4, 2.5, 16, 19));
        painter.save();
        painter.setPen(QPen(color, stroke * 0.8, Qt::DotLine, Qt::RoundCap));
        painter.drawEllipse(QPointF(12, 13), 4, 4);
        painter.restore();
        dot({12, 13}, 2);
        break;
    case Glyph::TriangleUp:
        // The three points are left open: the fill closes the triangle by itself, but the pen does
        // not trace the base. The same holds for the other three directions.
        filled(polyline({{6, 15}, {12, 8.5}, {18, 15}}));
        break;
    case Glyph::TriangleDown:
        filled(polyline({{6, 9}, {12, 15.5}, {18, 9}}));
        break;
    case Glyph::TriangleLeft:
        filled(polyline({{15, 6}, {8.5, 12}, {15, 18}}));
        break;
    case Glyph::TriangleRight:
        filled(polyline({{9, 6}, {15.5, 12}, {9, 18}}));
        break;
    }
    // Pairs with the save at the top and undoes the transform, pen, brush, hint and font for the
    // caller.
    painter.restore();
}

}  // namespace qm::skin
