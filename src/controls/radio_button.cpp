/*
 * Draws radio buttons and check boxes from five state pictures. CurrentPicture picks one from the
 * disabled, checked and hovered states, IndicatorRect places it, and the text is laid out from
 * that rectangle. The check box changes just the click behaviour, while the aligned variant puts
 * its text over the picture.
 */
#include "controls/radio_button.h"

#include <QPainter>

namespace qm {

namespace {
constexpr int kTextGap = 4;  // between the indicator and the text
}

FRadioButton::FRadioButton(QWidget* parent) : FButtonBase(parent) {
    SetRadio(true);
    setAutoExclusive(true);
}

void FRadioButton::SetPictures(const QString& unchecked, const QString& checked, const QString& uncheckedHover,
                               const QString& checkedHover, const QString& disabled) {
    // The order must match the Picture enum, whose values index this array.
    m_pictures = {LoadPicture(unchecked), LoadPicture(checked), LoadPicture(uncheckedHover),
                  LoadPicture(checkedHover), LoadPicture(disabled)};
    updateGeometry();
    update();
}

int FRadioButton::CurrentPicture() const {
    // Disabled is tested first, so a disabled button looks the same checked or not.
    if (IsDisabled()) return PicDisabled;
    if (isChecked()) return IsHovered() ? PicCheckedHover : PicChecked;
    return IsHovered() ? PicUncheckedHover : PicUnchecked;
}

QRect FRadioButton::IndicatorRect(const QRect& rect) const {
    const QSize size = m_pictures[size_t(CurrentPicture())].deviceIndependentSize().toSize();
    return {rect.left(), rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height()};
}

QSize FRadioButton::sizeHint() const {
    // The unchecked picture stands for all states, so hovering or checking does not change the
    // hint. A 16-pixel picture with 50 pixels of text asks for 16 + 4 + 50 = 70.
    const QSize indicator = m_pictures[PicUnchecked].deviceIndependentSize().toSize();
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : kTextGap + metrics.horizontalAdvance(text());
    return {indicator.width() + textWidth, std::max(indicator.height(), metrics.height())};
}

void FRadioButton::DrawIndicator(QPainter& painter, const QRect& rect) const {
    const QPixmap& picture = m_pictures[size_t(CurrentPicture())];
    if (picture.isNull()) return;
    painter.drawPixmap(IndicatorRect(rect), picture);
}

void FRadioButton::DrawControl(QPainter& painter, const QRect& rect) {
    DrawIndicator(painter, rect);
    if (text().isEmpty()) return;
    QRect textRect = rect;
    // QRect::right() is the last pixel inside, hence the + 1: a 16-pixel picture at 0 ends at 15
    // and the text starts at 20.
    textRect.setLeft(IndicatorRect(rect).right() + 1 + kTextGap);
    painter.setFont(font());
    painter.setPen(Qt::white);
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

FCheckBox::FCheckBox(QWidget* parent) : FRadioButton(parent) {
    // The base constructor has already turned both settings on, so both must be turned off here.
    SetRadio(false);
    setAutoExclusive(false);
}

void FRadioButton_WithTextAlign::SetTextMargins(int left, int top, int right, int bottom) {
    m_margins = QMargins(left, top, right, bottom);
    update();
}

QRect FRadioButton_WithTextAlign::TextRect(const QRect& rect) const {
    // Margins count from the picture's edges, not the control's: a 100 by 40 picture with margins
    // 10, 5, 10, 5 leaves 80 by 30.
    return IndicatorRect(rect).marginsRemoved(m_margins);
}

void FRadioButton_WithTextAlign::DrawControl(QPainter& painter, const QRect& rect) {
    DrawIndicator(painter, rect);
    DrawAlignedText(painter, TextRect(rect), text());
}

}  // namespace qm
