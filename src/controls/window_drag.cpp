/*
 * Moves a window by filtering its mouse events: a left press stores the pointer's offset from the
 * frame corner, and later moves subtract it. The filter is the window's child and is destroyed
 * with it.
 */
#include "controls/window_drag.h"

#include <QMouseEvent>
#include <QWidget>

namespace qm {

WindowDrag::WindowDrag(QWidget* window, std::function<bool(QPoint)> inDragArea)
    : QObject(window), m_window(window), m_inDragArea(std::move(inDragArea)) {
    window->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // An empty function would throw if called, so it is tested first.
        if (mouse->button() == Qt::LeftButton && (!m_inDragArea || m_inDragArea(mouse->position().toPoint()))) {
            m_dragging = true;
            // With the corner at (500, 300), a press at (510, 310) stores (10, 10); moving to
            // (530, 320) puts the corner at (520, 310).
            m_offset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) m_window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_offset);
        break;
    // Releasing any button ends the drag.
    case QEvent::MouseButtonRelease: m_dragging = false; break;
    default: break;
    }
    return false;  // the window still sees every event
}

}  // namespace qm
