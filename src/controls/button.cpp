/*
 * Paints a button from four pictures with its text on top. The base class keeps the mouse, focus
 * and check state; each paint asks the virtual CurrentPicture for an index, so the variant with a
 * check state changes only that choice and reuses the drawing.
 */
#include "controls/button.h"

#include "controls/skin_path.h"

#include <QPainter>

namespace qm {

FButton::FButton(QWidget* parent) : FButtonBase(parent) {}

void FButton::SetPictures(const QString& normal, const QString& hover, const QString& down,
                          const QString& disabled) {
    m_pictures = {LoadPicture(normal), LoadPicture(hover), LoadPicture(down), LoadPicture(disabled)};
    // sizeHint follows the normal picture, so layouts must ask for it again.
    updateGeometry();
    update();
}

void FButton::SetPictureFolder(const QString& folder) {
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    SetPictures(SkinPath(base + "normal.png"), SkinPath(base + "hover.png"), SkinPath(base + "down.png"),
                SkinPath(base + "disabled.png"));
}

int FButton::CurrentPicture() const {
    int picture = PicNormal;
    if (IsPressed()) picture = PicDown;
    else if (IsHovered()) picture = PicHover;
    if (IsDisabled()) picture = PicDisabled;
    return picture;
}

QSize FButton::sizeHint() const {
    if (!m_pictures[PicNormal].isNull()) return m_pictures[PicNormal].deviceIndependentSize().toSize();
    return FButtonBase::sizeHint();
}

void FButton::DrawControl(QPainter& painter, const QRect& rect) {
    const QPixmap& picture = m_pictures.at(size_t(CurrentPicture()));
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(PlaceRect(picture.deviceIndependentSize().toSize(), rect, Placement()), picture);
    }
    // Drawn even when the picture is empty, so a button without files still shows its text.
    DrawAlignedText(painter, rect, text());
    if (HasFocusState() && !text().isEmpty()) {
        // A keyboard-focused text button shows a thin ring so Enter's target is clear.
        painter.setPen(QPen(QColor(90, 160, 235), 1));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half a pixel keeps the 1-wide pen inside: an 80x24 control gets a ring from
        // 0.5 to 79.5 across.
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

int FButton_WithCheckState::CurrentPicture() const {
    int picture = PicNormal;
    if (IsPressed()) picture = PicDown;
    else if (IsHovered()) picture = PicHover;
    if (IsDisabled()) picture = PicDisabled;
    // Comes after the disabled test, so a checked control that is disabled still shows the down
    // picture.
    if (isChecked()) picture = PicDown;
    return picture;
}

}  // namespace qm
