/*
 * Works out where the preview image lies in its window, and how boxes laid over it are hit,
 * dragged and cut out. PreviewView keeps the two sizes, the zoom and the resulting image
 * rectangle: a size change rebuilds the rectangle, zooming and panning alter it in place, and each
 * change ends in Clamp so that no avoidable gap opens. The box functions hold no state; the part
 * that HitTest returns is what DragBox takes. Their right and bottom edges are left + width and
 * top + height, one past what QRect::right() and bottom() give.
 */
#include "pipeline/capture/preview_geometry.h"

#include <algorithm>
#include <cmath>

namespace qm::capture {

QRectF FitRect(QSizeF window, QSizeF frame)
{
    if (window.isEmpty() || frame.isEmpty()) return {};
    // The smaller ratio wins so that both sides fit: an 800 x 600 window and a 1600 x 900 frame
    // give min(0.5, 0.67) = 0.5, so 800 x 450 with 75 pixels free above and below.
    const double scale = std::min(window.width() / frame.width(), window.height() / frame.height());
    const QSizeF size(frame.width() * scale, frame.height() * scale);
    return QRectF(QPointF((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size);
}

void PreviewView::SetWindowSize(QSizeF window)
{
    m_window = window;
    // Rebuilding from the fitted size drops any earlier pan. With no frame yet the fit is empty,
    // and the image rectangle stays empty until SetFrameSize supplies one.
    const QRectF fit = FitRect(m_window, m_frame);
    const QSizeF size = fit.size() * m_zoom;
    m_image = QRectF(QPointF((m_window.width() - size.width()) / 2, (m_window.height() - size.height()) / 2), size);
    Clamp();
}

void PreviewView::SetFrameSize(QSizeF frame)
{
    // An unchanged size must return here, or setting the same size for every frame would undo the
    // user's pan.
    if (frame == m_frame) return;
    m_frame = frame;
    SetWindowSize(m_window);
}

bool PreviewView::SetZoom(double zoom, QPointF anchor)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Without an image there is nothing to anchor, but the zoom is still stored and applies at the
    // next SetWindowSize. The result is then false even if the value differs.
    if (zoom == m_zoom || m_image.isEmpty()) {
        m_zoom = zoom;
        return false;
    }
    // The frame point under the anchor, as a fraction of the image rectangle.
    const double u = (anchor.x() - m_image.left()) / m_image.width();
    const double v = (anchor.y() - m_image.top()) / m_image.height();
    // Sized from the fit rather than from the current rectangle, so rounding errors do not build
    // up over many zoom steps. Doubling an 800 x 600 image at (0, 0) about (200, 150) gives u = v
    // = 0.25, size 1600 x 1200 and a new corner at (-200, -150).
    const QSizeF size = FitRect(m_window, m_frame).size() * zoom;
    m_image = QRectF(QPointF(anchor.x() - u * size.width(), anchor.y() - v * size.height()), size);
    m_zoom = zoom;
    // May shift the anchored point: near an edge, closing a gap takes priority over keeping the
    // point in place.
    Clamp();
    return true;
}

bool PreviewView::ZoomAbout(QPointF anchor, double factor)
{
    return SetZoom(m_zoom * factor, anchor);
}

void PreviewView::Pan(QPointF delta)
{
    if (m_image.width() <= m_window.width()) delta.setX(0);
    if (m_image.height() <= m_window.height()) delta.setY(0);
    m_image.translate(delta);
    Clamp();
}

void PreviewView::Clamp()
{
    auto clampAxis = [](double start, double length, double window) {
        // Must come first: for an image shorter than the window the two edge rules below would
        // push it to one side instead of centring it.
        if (length <= window) return (window - length) / 2;
        if (start > 0) return 0.0;
        if (start + length < window) return window - length;
        return start;
    };
    m_image.moveLeft(clampAxis(m_image.left(), m_image.width(), m_window.width()));
    m_image.moveTop(clampAxis(m_image.top(), m_image.height(), m_window.height()));
}

QPointF PreviewView::WindowToFrame(QPointF p) const
{
    // Guards the divisions below. Points outside the image are not clamped and give coordinates
    // outside the frame.
    if (m_image.isEmpty()) return {};
    return QPointF((p.x() - m_image.left()) * m_frame.width() / m_image.width(),
                   (p.y() - m_image.top()) * m_frame.height() / m_image.height());
}

QPointF PreviewView::FrameToWindow(QPointF p) const
{
    if (m_frame.isEmpty()) return {};
    return QPointF(m_image.left() + p.x() * m_image.width() / m_frame.width(),
                   m_image.top() + p.y() * m_image.height() / m_frame.height());
}

QRect HandleRect(const QRect& box, int pointType)
{
    const QRect r = box.normalized();
    const int h = kTrackerHandle;
    // Halves the width instead of using QRect::center(), which works from the inclusive right edge
    // and can land one pixel lower.
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    QPoint centre;
    switch (pointType) {
    case kPointTopLeft: centre = r.topLeft(); break;
    case kPointTopRight: centre = QPoint(r.left() + r.width(), r.top()); break;
    case kPointBottomRight: centre = QPoint(r.left() + r.width(), r.top() + r.height()); break;
    case kPointBottomLeft: centre = QPoint(r.left(), r.top() + r.height()); break;
    case kPointTop: centre = QPoint(cx, r.top()); break;
    case kPointRight: centre = QPoint(r.left() + r.width(), cy); break;
    case kPointBottom: centre = QPoint(cx, r.top() + r.height()); break;
    case kPointLeft: centre = QPoint(r.left(), cy); break;
    default: return {};
    }
    // An 8 pixel handle covers 4 pixels before its centre and 4 from it on: a centre at x = 100
    // gives columns 96 to 103.
    return QRect(centre.x() - h / 2, centre.y() - h / 2, h, h);
}

int HitTest(const QRect& box, QPoint p)
{
    if (box.isNull()) return kPointNone;
    // Handles go before the inside test because they overlap the box, and corners (2 to 5) before
    // edges (6 to 9), so on a tiny box a corner wins where handles overlap.
    for (int type = kPointTopLeft; type <= kPointLeft; ++type)
        if (HandleRect(box, type).contains(p)) return type;
    return box.normalized().contains(p) ? kPointInside : kPointNone;
}

QRect DragBox(const QRect& start, int pointType, QPoint delta, const QRect& bounds)
{
    QRect r = start.normalized();
    if (pointType == kPointInside) {
        r.translate(delta);
        if (!bounds.isEmpty()) {
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp does not allow. A box wider than the bounds is thus held at their left
            // edge.
            r.moveLeft(std::clamp(r.left(), bounds.left(), std::max(bounds.left(), bounds.left() + bounds.width() - r.width())));
            r.moveTop(std::clamp(r.top(), bounds.top(), std::max(bounds.top(), bounds.top() + bounds.height() - r.height())));
        }
        return r;
    }
    int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    const bool moveLeft = pointType == kPointTopLeft || pointType == kPointBottomLeft || pointType == kPointLeft;
    const bool moveRight = pointType == kPointTopRight || pointType == kPointBottomRight || pointType == kPointRight;
    const bool moveTop = pointType == kPointTopLeft || pointType == kPointTopRight || pointType == kPointTop;
    const bool moveBottom = pointType == kPointBottomLeft || pointType == kPointBottomRight || pointType == kPointBottom;
    if (!(moveLeft || moveRight || moveTop || moveBottom)) return r;
    if (moveLeft) left += delta.x();
    if (moveRight) right += delta.x();
    if (moveTop) top += delta.y();
    if (moveBottom) bottom += delta.y();
    if (!bounds.isEmpty()) {
        const int bl = bounds.left(), bt = bounds.top(), br = bounds.left() + bounds.width(),
                  bb = bounds.top() + bounds.height();
        left = std::clamp(left, bl, br);
        right = std::clamp(right, bl, br);
        top = std::clamp(top, bt, bb);
        bottom = std::clamp(bottom, bt, bb);
    }
    // A handle dragged past the opposite edge turns the box over: with edges 10 and 50, moving the
    // left one by 60 gives 70, so the result runs from 50 to 70. Landing exactly on the opposite
    // edge gives a width of 0.
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QSize(std::abs(right - left), std::abs(bottom - top)));
}

DragTarget PickDragTarget(bool trackerShown, bool sealShown, QPoint p, const QRect& imageRect, const QRect& sealBox,
                          const QRect& tracker)
{
    if (!trackerShown && !sealShown) return DragTarget::None;
    // A box shown alone is picked wherever the press falls; position counts only when both are
    // shown.
    if (trackerShown != sealShown) return trackerShown ? DragTarget::Tracker : DragTarget::Seal;
    const bool inImage = imageRect.contains(p);
    const bool inSeal = sealBox.normalized().contains(p);
    if (inImage && !inSeal) return DragTarget::Tracker;
    if (!inImage && inSeal) return DragTarget::Seal;
    if (!inImage && !inSeal) return DragTarget::None;
    return tracker.normalized().contains(p) ? DragTarget::Tracker : DragTarget::Seal;
}

QRect DefaultTracker(const QRect& imageRect)
{
    return imageRect.adjusted(50, 50, -50, -50);
}

bool TrackerLargeEnough(const QRect& tracker)
{
    const QRect r = tracker.normalized();
    // 10 + 2 * 4 = 18, so a side of 18 passes and 17 does not.
    const int least = kTrackerMinInner + 2 * kTrackerMargin;
    return r.width() >= least && r.height() >= least;
}

QRect TrackerCutInStill(const QRect& tracker, const QRectF& imageRect, QSize still)
{
    if (imageRect.isEmpty() || still.isEmpty()) return {};
    const QRectF part = QRectF(tracker.normalized()).intersected(imageRect);
    if (part.isEmpty()) return {};
    const double sx = still.width() / imageRect.width();
    const double sy = still.height() / imageRect.height();
    // The edges are rounded, not the size, so a cut that reaches the image's edge also reaches the
    // still's edge.
    const int left = int(std::lround((part.left() - imageRect.left()) * sx));
    const int top = int(std::lround((part.top() - imageRect.top()) * sy));
    const int right = int(std::lround((part.right() - imageRect.left()) * sx));
    const int bottom = int(std::lround((part.bottom() - imageRect.top()) * sy));
    // This QRect constructor takes the last pixel inside, hence the - 1: edges 500 and 1500 give a
    // width of 1000. A sliver whose edges round to the same value comes out empty.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), still));
}

}  // namespace qm::capture
