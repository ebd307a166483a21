#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

namespace qm {

// Lets the operator move a frameless window by dragging it with the left button. It
// watches the window's own mouse events (and those its children pass up); `inDragArea`
// limits where a drag may start, in window coordinates (anywhere when empty).
class WindowDrag : public QObject {
public:
    explicit WindowDrag(QWidget* window, std::function<bool(QPoint)> inDragArea = {});

    bool dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<bool(QPoint)> m_inDragArea;
    QPoint m_offset;  // from the window's frame corner to the pointer, in screen pixels
    bool m_dragging = false;
};

}  // namespace qm
