/*
 * Draws a skinned scroll bar and turns mouse input into positions. A press on the thumb starts a
 * drag, while one on an arrow or the track steps at once and then on a repeat timer; both paths go
 * through moveTo, which clamps, repaints and reports. Hit tests and painting compute the layout
 * afresh from the same state and widget length, so what is drawn and what is hit agree. SetRange,
 * SetPage and SetPos change that state without reporting.
 */
#include "controls/scroll_bar.h"

#include "core/base/app_message.h"
#include "controls/mem_dc.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace qm {
namespace {

constexpr int kThumbCap = 5;

}  // namespace

FScrollBar::FScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_owner(parent) {
    // Qt sends move events with no button held only when tracking is on, and the hover look
    // depends on them.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool FScrollBar::LoadSkin(const QString& path) {
    QImage image = QImageReader(path).read();
    // Fewer than 5 by 4 pixels would give cells of zero width or height, so such a picture is
    // refused as well.
    if (image.isNull() || image.width() < 5 || image.height() < 4) return false;
    m_skin = QPixmap::fromImage(image);
    // Integer division: a 67 by 82 picture gives cells of 13 by 20, and the 2 columns and 2 rows
    // of pixels left over are not drawn.
    m_cell = QSize(image.width() / 5, image.height() / 4);
    // This format stores each pixel as one QRgb with alpha, which the loop's cast and the clearing
    // to transparent rely on.
    QImage grip = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < grip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grip.scanLine(y));
        for (int x = 0; x < grip.width(); ++x) {
            // The mask leaves alpha out of the comparison. Exact white alone is cleared; a
            // near-white pixel stays opaque.
            if ((line[x] & 0x00FFFFFF) == (white & 0x00FFFFFF)) line[x] = 0;
        }
    }
    m_gripSkin = QPixmap::fromImage(grip);
    updateGeometry();
    update();
    return true;
}

void FScrollBar::SetRange(int minimum, int maximum) {
    m_state.minimum = minimum;
    // A maximum below the minimum is raised to it: SetRange(10, 4) gives 10 to 10.
    m_state.maximum = std::max(minimum, maximum);
    // The new limits can move the position. This bypasses moveTo, so the owner must read GetPos if
    // it needs the result.
    m_state.position = ClampScrollPosition(m_state, m_state.position);
    update();
}

void FScrollBar::SetPage(int page) {
    m_state.page = std::max(0, page);
    m_state.position = ClampScrollPosition(m_state, m_state.position);
    update();
}

int FScrollBar::SetPos(int position) {
    const int previous = m_state.position;
    m_state.position = ClampScrollPosition(m_state, position);
    update();
    return previous;
}

ScrollLayout FScrollBar::Layout() const { return ComputeScrollLayout(barLength(), m_state); }

int FScrollBar::HitPart(const QPoint& point) const {
    return ScrollHitPart(Layout(), along(point), rect().contains(point));
}

QSize FScrollBar::sizeHint() const {
    const int thickness = m_cell.isValid() && !m_cell.isEmpty() ? m_cell.width() : 13;
    return m_orientation == Qt::Vertical ? QSize(thickness, 100) : QSize(100, m_cell.isEmpty() ? 13 : m_cell.height());
}

void FScrollBar::moveTo(int position) {
    position = ClampScrollPosition(m_state, position);
    // At either end a further step clamps to the same position and stops here, so repeat ticks
    // there send no reports.
    if (position == m_state.position) return;
    m_state.position = position;
    update();
    if (m_orientation == Qt::Vertical) {
        // The event queue owns the event and delivers it later, so the bar may have moved again by
        // then. The QPointer becomes null when the owner is destroyed.
        if (m_owner) QCoreApplication::postEvent(m_owner, new AppMessageEvent(MsgScrollOffset, quintptr(position), 0));
    } else {
        emit horizontalScroll(position);
    }
    emit positionChanged(position);
}

void FScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pointer = event->position().toPoint();
    m_pressedPart = HitPart(m_pointer);
    m_hotPart = m_pressedPart;
    if (m_pressedPart == PartThumb) {
        // A drag is measured from this fixed start rather than from one move to the next, so
        // rounding errors do not add up.
        m_dragStartPos = m_state.position;
        m_dragStartAlong = along(m_pointer);
    } else if (m_pressedPart != PartNone) {
        moveTo(ScrollStepPosition(m_state, m_pressedPart));
        m_repeat.start(kScrollRepeatMs, this);
    }
    update();
}

void FScrollBar::mouseMoveEvent(QMouseEvent* event) {
    m_pointer = event->position().toPoint();
    if (m_pressedPart == PartThumb) {
        moveTo(ScrollDragPosition(m_state, Layout(), m_dragStartPos, along(m_pointer) - m_dragStartAlong));
        return;
    }
    // A held part stays the hot one, so other parts do not light up as the pointer passes over
    // them.
    const int hot = m_pressedPart != PartNone ? m_pressedPart : HitPart(m_pointer);
    if (hot != m_hotPart) {
        m_hotPart = hot;
        update();
    }
}

void FScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_repeat.stop();
    m_pressedPart = PartNone;
    m_hotPart = HitPart(event->position().toPoint());
    update();
}

void FScrollBar::leaveEvent(QEvent*) {
    // A held part keeps its look when the pointer leaves; the release then finds the hot part
    // anew.
    if (m_pressedPart != PartNone) return;
    m_hotPart = PartNone;
    update();
}

void FScrollBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_repeat.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Repeats only while the pointer stays on the pressed part; once the thumb has
    // reached the pointer the part under it is the thumb and the bar stops.
    if (HitPart(m_pointer) == m_pressedPart) moveTo(ScrollStepPosition(m_state, m_pressedPart));
}

int FScrollBar::rowOf(int part) const {
    // Pressed is tested before hovered because a press makes the same part both.
    if (part == m_pressedPart && part != PartNone) return 2;
    if (part == m_hotPart && part != PartNone) return 1;
    return 0;
}

void FScrollBar::drawCell(QPainter& painter, const QPixmap& skin, int column, int row, const QRect& target) const {
    const QRect source(column * m_cell.width(), row * m_cell.height(), m_cell.width(), m_cell.height());
    painter.drawPixmap(target, skin, source);
}

// Draws the thumb in three slices so that its ends keep their shape and only the middle stretches.
// With a cell 20 high and a thumb 50 high, the caps take 5 pixels each and the 10 source rows
// between them fill 40. A thumb 8 high gets caps of 4 and no middle.
void FScrollBar::drawThumb(QPainter& painter, int row, const QRect& thumb) const {
    const int cw = m_cell.width(), ch = m_cell.height();
    const int sx = 2 * cw, sy = row * ch;
    if (m_orientation == Qt::Vertical) {
        const int cap = std::min(kThumbCap, thumb.height() / 2);
        painter.drawPixmap(QRect(thumb.left(), thumb.top(), thumb.width(), cap), m_skin, QRect(sx, sy, cw, cap));
        painter.drawPixmap(QRect(thumb.left(), thumb.top() + cap, thumb.width(), thumb.height() - 2 * cap), m_skin,
                           QRect(sx, sy + cap, cw, ch - 2 * cap));
        // QRect::bottom() is the last row inside, so the + 1 makes this cap end flush with the
        // thumb.
        painter.drawPixmap(QRect(thumb.left(), thumb.bottom() - cap + 1, thumb.width(), cap), m_skin,
                           QRect(sx, sy + ch - cap, cw, cap));
    } else {
        const int cap = std::min(kThumbCap, thumb.width() / 2);
        painter.drawPixmap(QRect(thumb.left(), thumb.top(), cap, thumb.height()), m_skin, QRect(sx, sy, cap, ch));
        painter.drawPixmap(QRect(thumb.left() + cap, thumb.top(), thumb.width() - 2 * cap, thumb.height()), m_skin,
                           QRect(sx + cap, sy, cw - 2 * cap, ch));
        painter.drawPixmap(QRect(thumb.right() - cap + 1, thumb.top(), cap, thumb.height()), m_skin,
                           QRect(sx + cw - cap, sy, cap, ch));
    }
}

void FScrollBar::paintEvent(QPaintEvent*) {
    FMemDC buffer(this, rect());
    QPainter& painter = buffer.painter();
    const ScrollLayout layout = Layout();
    const bool vertical = m_orientation == Qt::Vertical;
    const auto span = [&](int start, int length) {
        return vertical ? QRect(0, start, width(), length) : QRect(start, 0, length, height());
    };
    const QRect first = span(0, layout.trackStart);
    const QRect second = span(layout.secondArrowStart(), layout.barLength - layout.secondArrowStart());
    const QRect track = span(layout.trackStart, layout.trackLength);
    const QRect thumb = span(layout.thumbStart(), layout.thumbLength);

    if (m_skin.isNull()) {
        // No skin yet: a plain bar, so the control stays usable.
        painter.fillRect(rect(), QColor(60, 62, 67));
        painter.fillRect(thumb.adjusted(2, 0, -2, 0), QColor(120, 124, 131));
        return;
    }
    drawCell(painter, m_skin, 0, rowOf(PartFirstArrow), first);
    drawCell(painter, m_skin, 1, rowOf(PartSecondArrow), second);
    drawCell(painter, m_skin, 3, 0, track);
    // An empty track leaves no thumb, as on a bar with room for the arrows alone.
    if (layout.thumbLength <= 0) return;
    const int thumbRow = rowOf(PartThumb);
    drawThumb(painter, thumbRow, thumb);
    const QRect grip = QRect(QPoint(), m_cell);
    // The grip is drawn at cell size, not stretched, so a thumb shorter than a cell goes without:
    // with 20-pixel cells, a thumb of 19 has none.
    if ((vertical ? thumb.height() : thumb.width()) >= (vertical ? m_cell.height() : m_cell.width())) {
        QRect placed = grip;
        placed.moveCenter(thumb.center());
        drawCell(painter, m_gripSkin, 4, thumbRow, placed);
    }
}

}  // namespace qm
