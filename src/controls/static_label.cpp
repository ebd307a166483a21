/*
 * Draws three kinds of text control on top of FButtonBase, which supplies the text and the
 * hovered, pressed and checked states. Setters for appearance store a value and request a repaint,
 * and DrawControl reads the stored values and the current state at paint time. FStatic uses its
 * own font, can wrap, and can open its text as a link. The other two draw one centred line through
 * drawCentredElided in a colour chosen by state.
 */
#include "controls/static_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace qm {
namespace {

void drawCentredElided(QPainter& painter, const QRect& rect, const QFont& font, const QColor& color,
                       const QString& text) {
    painter.setFont(font);
    painter.setPen(color);
    // The font has to be set before this, because the painter's metrics measure with its current
    // font. Text that fits is returned unchanged.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace

FStatic::FStatic(QWidget* parent) : FButtonBase(parent), m_font(QStringLiteral("tahoma")) {
    setText(QStringLiteral("FStatic"));
    setFocusPolicy(Qt::NoFocus);
    m_font.setPointSizeF(9);
}

void FStatic::SetLabelFont(const QString& face, double pointSize, bool bold, bool italic, bool underline) {
    // Starting from a new QFont drops the earlier attributes. A size of 0 or less is skipped,
    // which gives the default size of a new font, not the label's previous size.
    m_font = QFont(face);
    if (pointSize > 0) m_font.setPointSizeF(pointSize);
    m_font.setWeight(bold ? QFont::Black : QFont::Normal);
    m_font.setItalic(italic);
    m_font.setUnderline(underline);
    // sizeHint measures with m_font, so a layout must be told to ask again.
    updateGeometry();
    update();
}

void FStatic::SetLabelColor(const QColor& color) {
    m_color = color;
    update();
}

void FStatic::SetAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void FStatic::SetSingleLine(bool singleLine) {
    m_bSingleLine = singleLine;
    update();
}

void FStatic::SetLink(bool link) {
    m_bLink = link;
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A single line keeps only the horizontal part of the alignment: left and top becomes left and
// vertically centred. A wrapping label keeps both parts.
int FStatic::TextFlags() const {
    if (m_bSingleLine) {
        return int((m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter) | Qt::TextSingleLine;
    }
    return int(m_alignment) | Qt::TextWordWrap;
}

// The text is measured as one line even when the label wraps, with 2 spare pixels in each
// direction.
QSize FStatic::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 2};
}

void FStatic::DrawControl(QPainter& painter, const QRect& rect) {
    painter.setFont(m_font);
    painter.setPen(m_color);
    QString shown = text();
    if (m_bSingleLine) shown = painter.fontMetrics().elidedText(shown, Qt::ElideRight, rect.width());
    painter.drawText(rect, TextFlags(), shown);
}

void FStatic::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed state is read before the base class handles the release, since that handling may
    // clear it. Without it, a release could not be told from a click that began on this label.
    const bool wasPressed = IsPressed();
    FButtonBase::mouseReleaseEvent(event);
    if (!m_bLink || !wasPressed || event->button() != Qt::LeftButton) return;
    // The desktop's handler opens it; nothing runs through a shell and a failure shows
    // no error box.
    const QString target = text().trimmed();
    // fromUserInput also accepts text without a scheme, such as a bare host name or an absolute
    // file path. Blank text opens nothing.
    if (!target.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

FStatic_ColorMode::FStatic_ColorMode(QWidget* parent)
    : FButtonBase(parent),
      m_colors{QColor(128, 128, 128), QColor(0, 255, 0), QColor(0, 0, 0), QColor(0, 255, 0)} {
    SetRadio(true);
    setFocusPolicy(Qt::NoFocus);
}

void FStatic_ColorMode::SetColors(const QColor& normal, const QColor& checked, const QColor& hover,
                                  const QColor& hoverChecked) {
    m_colors = {normal, checked, hover, hoverChecked};
    update();
}

// Hover counts 2 and checked counts 1, so hovered and checked gives index 3. The order of m_colors
// in the constructor and in SetColors must match this.
QColor FStatic_ColorMode::ColorFor(bool hovered, bool checked) const {
    return m_colors[size_t((hovered ? 2 : 0) + (checked ? 1 : 0))];
}

QColor FStatic_ColorMode::CurrentColor() const { return ColorFor(IsHovered(), isChecked()); }

void FStatic_ColorMode::DrawControl(QPainter& painter, const QRect& rect) {
    drawCentredElided(painter, rect, TextFont(), CurrentColor(), text());
    if (isChecked()) {
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: with top 0 and
        // height 30 the bar starts at 29 - 3 + 1 = 27 and covers rows 27 to 29. Its colour is the
        // hovered and checked one even without hover.
        painter.fillRect(QRect(rect.left(), rect.bottom() - kBarHeight + 1, rect.width(), kBarHeight),
                         ColorFor(true, true));
    }
}

FStatic_withStateColor::FStatic_withStateColor(QWidget* parent) : FButtonBase(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void FStatic_withStateColor::SetColors(const QColor& normal, const QColor& hover) {
    m_normal = normal;
    m_hover = hover;
    update();
}

// Only hover changes the colour here; the checked state has no effect.
void FStatic_withStateColor::DrawControl(QPainter& painter, const QRect& rect) {
    drawCentredElided(painter, rect, TextFont(), CurrentColor(), text());
}

}  // namespace qm
