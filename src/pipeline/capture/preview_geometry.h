#pragma once

// Geometry of the live preview: where the frame is drawn (fitted, zoomed about a point,
// panned and clamped), the capture-region tracker with its handles, which box a mouse
// press picks, and the tracker's cut in still pixels. Window coordinates throughout.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace qm::capture {

inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 16.0;
inline constexpr double kWheelZoomStep = 1.2;

// The frame's rectangle in the window at zoom 1: as large as fits, aspect kept, centred.
QRectF FitRect(QSizeF window, QSizeF frame);

// The drawn frame: fitted, then zoomed and panned. An axis on which the frame is not
// larger than the window is centred; on a larger axis an edge that would leave a gap is
// pulled back.
class PreviewView {
public:
    // Both sizes keep the zoom; the frame is centred again.
    void SetWindowSize(QSizeF window);
    void SetFrameSize(QSizeF frame);

    QSizeF WindowSize() const { return m_window; }
    QSizeF FrameSize() const { return m_frame; }
    double Zoom() const { return m_zoom; }
    QRectF ImageRect() const { return m_image; }

    // Multiplies the zoom by `factor` within 1...16, keeping the frame point under
    // `anchor` in place. False when the zoom did not change.
    bool ZoomAbout(QPointF anchor, double factor);
    // Sets the zoom (clamped) about `anchor`.
    bool SetZoom(double zoom, QPointF anchor);
    // Moves the frame by `delta`; an axis on which it is not larger than the window
    // does not move.
    void Pan(QPointF delta);

    // Window point -> frame pixel and back.
    QPointF WindowToFrame(QPointF p) const;
    QPointF FrameToWindow(QPointF p) const;

private:
    void Clamp();
    QSizeF m_window;
    QSizeF m_frame;
    double m_zoom = 1.0;
    QRectF m_image;
};

// ---- Capture-region tracker and seal box ----------------------------------------------

// What a point hits on a box: 0 nothing, 1 inside (move), else a handle.
enum PointType : int {
    kPointNone = 0,
    kPointInside = 1,
    kPointTopLeft = 2,
    kPointTopRight = 3,
    kPointBottomRight = 4,
    kPointBottomLeft = 5,
    kPointTop = 6,
    kPointRight = 7,
    kPointBottom = 8,
    kPointLeft = 9,
};

// Side of the square handles drawn on the tracker's corners and edges.
inline constexpr int kTrackerHandle = 8;
// The margin the handles take on each side; a tracker narrower than 10 pixels plus
// both margins makes no still.
inline constexpr int kTrackerMargin = kTrackerHandle / 2;
inline constexpr int kTrackerMinInner = 10;

// The handle rectangles of a box, indexed by PointType (2...9).
QRect HandleRect(const QRect& box, int pointType);
int HitTest(const QRect& box, QPoint p);

// The box after dragging the part `pointType` by `delta` from `start`: inside moves
// it (kept within `bounds`), handles move their corner or edge (the box stays
// normalised and within `bounds`). kPointNone leaves it.
QRect DragBox(const QRect& start, int pointType, QPoint delta, const QRect& bounds);

enum class DragTarget { None, Tracker, Seal };
// Which box a left press picks. Neither shown: none (no panning either). One shown:
// that one. Both: inside the image and outside the seal box -> tracker; outside the
// image and inside the seal box -> seal; inside neither -> none; inside both -> the
// tracker when the point is in the tracker rectangle, else the seal box.
DragTarget PickDragTarget(bool trackerShown, bool sealShown, QPoint p, const QRect& imageRect, const QRect& sealBox,
                          const QRect& tracker);

// The tracker when none is stored: the image rectangle inset by 50 pixels.
QRect DefaultTracker(const QRect& imageRect);
bool TrackerLargeEnough(const QRect& tracker);

// The tracker's part of the frame in still pixels: the tracker (clipped to the image
// rectangle) scaled from the image rectangle to a still of `still` size. Empty when
// they do not overlap.
QRect TrackerCutInStill(const QRect& tracker, const QRectF& imageRect, QSize still);

}  // namespace qm::capture
