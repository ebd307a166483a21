#pragma once

#include "controls/button_base.h"

#include <array>

namespace qm {

// Picture button with four pictures and an optional text over them.
class FButton : public FButtonBase {
    Q_OBJECT
public:
    enum Picture : int { PicNormal = 0, PicHover = 1, PicDown = 2, PicDisabled = 3 };

    explicit FButton(QWidget* parent = nullptr);

    // Normal, hover, down and disabled picture files, decoded once here; an unreadable
    // file leaves that picture empty.
    void SetPictures(const QString& normal, const QString& hover, const QString& down,
                     const QString& disabled);
    // The usual four pictures of a skin folder: "<folder>/normal.png", "hover.png",
    // "down.png" and "disabled.png" below resource/image.
    void SetPictureFolder(const QString& folder);
    const QPixmap& PictureAt(int index) const { return m_pictures.at(size_t(index)); }

    // The picture the current state shows: down while pressed, else hover while
    // hovered, else normal; disabled overrides all of them.
    virtual int CurrentPicture() const;

    QSize sizeHint() const override;

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;

private:
    std::array<QPixmap, 4> m_pictures;
};

// A picture button that shows its down picture while checked; checked wins over every
// other state, disabled included.
class FButton_WithCheckState : public FButton {
    Q_OBJECT
public:
    using FButton::FButton;
    int CurrentPicture() const override;
};

}  // namespace qm
