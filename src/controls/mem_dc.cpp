/*
 * Collects drawing in a pixmap and copies it to the target on destruction, except for printers,
 * which are painted directly.
 */
#include "controls/mem_dc.h"

#include <QImage>
#include <QPaintDevice>

namespace qm {
namespace {

bool isPrinter(const QPaintDevice* device) { return device->devType() == QInternal::Printer; }

}  // namespace

FMemDC::FMemDC(QPaintDevice* target, QRect rect, bool copyOut, bool copyIn)
    : m_target(target), m_rect(rect), m_copyOut(copyOut) {
    if (m_rect.isEmpty()) m_rect = QRect(0, 0, target->width(), target->height());
    if (isPrinter(target)) {
        m_direct = true;
        m_painter.begin(target);
        return;
    }
    const qreal ratio = target->devicePixelRatioF();
    // The pixmap is sized in device pixels: 100 by 50 at ratio 2 needs 200 by 100. Setting the
    // ratio on it lets callers keep logical coordinates.
    m_buffer = QPixmap((QSizeF(m_rect.size()) * ratio).toSize());
    m_buffer.setDevicePixelRatio(ratio);
    m_buffer.fill(Qt::transparent);
    m_painter.begin(&m_buffer);
    m_painter.translate(-m_rect.topLeft());
    if (!copyIn) return;
    if (target->devType() == QInternal::Pixmap) {
        m_painter.drawPixmap(m_rect, *static_cast<QPixmap*>(target), m_rect);
    } else if (target->devType() == QInternal::Image) {
        m_painter.drawImage(m_rect, *static_cast<QImage*>(target), m_rect);
    }
}

FMemDC::~FMemDC() {
    // Painting on the buffer has to end before the buffer is drawn onto the target.
    m_painter.end();
    if (m_direct || !m_copyOut) return;
    QPainter out(m_target);
    out.setCompositionMode(QPainter::CompositionMode_SourceOver);
    out.drawPixmap(m_rect.topLeft(), m_buffer);
}

}  // namespace qm
