#pragma once

#include "controls/scroll_bar_geometry.h"

#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace qm {

// The picture-strip scroll bar of the page list. Its skin is one bitmap cut into 5
// columns (first arrow, second arrow, thumb, track, grip) and 4 rows (normal, hovered,
// pressed, unused). Every change of position is reported to the owner (the parent
// unless set): a vertical bar posts message 1124 with the new position in wParam; a
// horizontal bar emits horizontalScroll, the toolkit's form of a horizontal scroll.
class FScrollBar : public QWidget {
    Q_OBJECT
public:
    FScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Loads the skin bitmap; a file that cannot be read returns false and keeps the
    // previous skin.
    bool LoadSkin(const QString& path);
    bool HasSkin() const { return !m_skin.isNull(); }
    QSize CellSize() const { return m_cell; }

    void SetRange(int minimum, int maximum);
    void SetPage(int page);
    // Sets the position (clamped) and returns the previous one. Reports nothing: the
    // owner that sets it knows.
    int SetPos(int position);
    int GetPos() const { return m_state.position; }
    const ScrollState& State() const { return m_state; }

    void SetOwner(QObject* owner) { m_owner = owner; }
    Qt::Orientation Orientation() const { return m_orientation; }

    ScrollLayout Layout() const;
    // The hit part at a point of the bar's window.
    int HitPart(const QPoint& point) const;
    int HotPart() const { return m_hotPart; }
    int PressedPart() const { return m_pressedPart; }

    QSize sizeHint() const override;

signals:
    void horizontalScroll(int position);
    void positionChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int along(const QPoint& point) const { return m_orientation == Qt::Vertical ? point.y() : point.x(); }
    int barLength() const { return m_orientation == Qt::Vertical ? height() : width(); }
    void moveTo(int position);
    void drawCell(QPainter& painter, const QPixmap& skin, int column, int row, const QRect& target) const;
    void drawThumb(QPainter& painter, int row, const QRect& thumb) const;
    int rowOf(int part) const;

    Qt::Orientation m_orientation;
    ScrollState m_state;
    QPixmap m_skin;
    QPixmap m_gripSkin;  // the skin with white made transparent, for the grip
    QSize m_cell;
    QPointer<QObject> m_owner;

    int m_hotPart = PartNone;
    int m_pressedPart = PartNone;
    int m_dragStartPos = 0;
    int m_dragStartAlong = 0;
    QPoint m_pointer;
    QBasicTimer m_repeat;  // timer 10001 of the bar
};

}  // namespace qm
