#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <optional>

class QPaintDevice;

namespace qm {

// An off-screen drawing buffer for one paint. Drawing goes into a pixmap of the
// rectangle's size (the whole target when the rectangle is empty), with the painter's
// origin moved so that callers draw in target coordinates; when the buffer ends it is
// copied to the target in one go. A printer is drawn on directly: it has no screen to
// flicker and needs its full resolution.
class FMemDC {
public:
    // `copyIn` starts the buffer with the target's current pixels where the target can
    // be read (a pixmap or an image); a widget's buffer starts transparent, so the
    // parent shows through whatever is not drawn.
    FMemDC(QPaintDevice* target, QRect rect = {}, bool copyOut = true, bool copyIn = false);
    ~FMemDC();

    FMemDC(const FMemDC&) = delete;
    FMemDC& operator=(const FMemDC&) = delete;

    QPainter& painter() { return m_painter; }
    bool drawsDirectly() const { return m_direct; }
    const QRect& rect() const { return m_rect; }
    // Leaves the buffer without copying it to the target.
    void setCopyOut(bool copyOut) { m_copyOut = copyOut; }

private:
    QPaintDevice* m_target;
    QRect m_rect;
    bool m_copyOut;
    bool m_direct = false;
    QPixmap m_buffer;
    QPainter m_painter;
};

}  // namespace qm
