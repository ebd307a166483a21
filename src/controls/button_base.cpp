/*
 * Turns mouse, key and focus events into the flags and check state that a subclass draws from.
 * Left press and release are handled here without calling QAbstractButton: the press changes the
 * check state and opens the menu, the release emits the click, and a release outside keeps the
 * changed check state without a click. Enter goes through click() instead. Painting lays the
 * borrowed background first and then calls the subclass's DrawControl.
 */
#include "controls/button_base.h"

#include "controls/mem_dc.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace qm {

Qt::Alignment AlignmentOfCode(int code) {
    switch (code) {
    case AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case AlignCentreTop: return Qt::AlignHCenter | Qt::AlignTop;
    case AlignCentreBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    default: return Qt::AlignCenter;
    }
}

FButtonBase::FButtonBase(QWidget* parent) : QAbstractButton(parent) {
    // setChecked has no effect on a button that is not checkable, and nextCheckState relies on it.
    setCheckable(true);
    // Hover is set in mouseMoveEvent, which without tracking arrives only while a mouse button is
    // held.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

FButtonBase::~FButtonBase() = default;

void FButtonBase::hideEvent(QHideEvent* event) {
    // A hidden control gets no leave or release; without this it would come back
    // looking hovered or pressed.
    m_bHover = m_bPressed = false;
    QAbstractButton::hideEvent(event);
}

void FButtonBase::SetText(const QString& text) {
    setText(text);
    update();
}

void FButtonBase::SetTextFont(const QString& face, int pointSize, bool bold) {
    m_fontFace = face;
    m_nFontSize = pointSize;
    m_bBold = bold;
    update();
}

void FButtonBase::SetTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void FButtonBase::SetAlign(int code) {
    m_nAlign = code;
    update();
}

void FButtonBase::SetPlacement(int placement) {
    m_nPlacement = placement;
    update();
}

void FButtonBase::SetDisabled(bool disabled) {
    // Kept beside Qt's enabled flag: after a plain setEnabled(true), IsDisabled stays true until
    // SetDisabled(false) clears this.
    m_bDisabled = disabled;
    setEnabled(!disabled);
    update();
}

QFont FButtonBase::TextFont() const {
    QFont font(m_fontFace);
    font.setPointSize(m_nFontSize);
    font.setBold(m_bBold);
    return font;
}

void FButtonBase::DrawAlignedText(QPainter& painter, const QRect& rect, const QString& text) const {
    if (text.isEmpty()) return;
    painter.setFont(TextFont());
    painter.setPen(m_textColor);
    painter.drawText(rect, int(AlignmentOfCode(m_nAlign)) | Qt::TextSingleLine, text);
}

void FButtonBase::paintEvent(QPaintEvent*) {
    FMemDC buffer(this, rect());
    QPainter& painter = buffer.painter();
    PaintBorrowedBackground(painter, this);
    DrawControl(painter, rect());
}

void FButtonBase::mouseMoveEvent(QMouseEvent* event) {
    // Repaints only when hovering begins, not on each move.
    if (!m_bHover) {
        m_bHover = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void FButtonBase::leaveEvent(QEvent* event) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FButtonBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_bPressed = true;
    nextCheckState();
    update();
    // popup returns at once. bottomLeft is the last row inside the control, 23 for a height of 24,
    // so one more pixel puts the menu just below.
    if (m_menu) m_menu->popup(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
}

void FButtonBase::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed flag is gone if the control was hidden or disabled during the press; such a
    // release makes no click.
    if (event->button() != Qt::LeftButton || !m_bPressed) {
        event->ignore();
        return;
    }
    m_bPressed = false;
    update();
    if (!rect().contains(event->position().toPoint())) return;
    emit clicked(isChecked());
    // A click emitted by hand bypasses QAbstractButton's own path, which is what tells a
    // button group; tell it here, so groups work with the mouse as with click().
    if (QButtonGroup* buttons = group()) {
        emit buttons->buttonClicked(this);
        emit buttons->idClicked(buttons->id(this));
    }
}

void FButtonBase::nextCheckState() {
    if (m_bRadio) {
        if (!isChecked()) setChecked(true);
    } else {
        setChecked(!isChecked());
    }
}

void FButtonBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() runs nextCheckState and emits clicked itself, and does nothing while the control
        // is disabled.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FButtonBase::focusInEvent(QFocusEvent* event) {
    m_bFocus = true;
    update();
    QAbstractButton::focusInEvent(event);
}

void FButtonBase::focusOutEvent(QFocusEvent* event) {
    m_bFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void FButtonBase::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled control gets no mouse release, so the flag would stay set. EnabledChange also
        // comes when an ancestor is disabled.
        if (!isEnabled()) m_bPressed = false;
        update();
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace qm
