#pragma once

#include "controls/button_base.h"

namespace qm {

// A single picture (icons, the logo, tip pictures). In fit placement a picture larger
// than the control is fitted and a smaller one drawn at its own size at the top-left
// corner; in stretch placement it covers the control.
class FPictureCtrl : public FButtonBase {
    Q_OBJECT
public:
    explicit FPictureCtrl(QWidget* parent = nullptr);

    void SetPicture(const QString& path);
    const QPixmap& Picture() const { return m_picture; }
    // Where the picture is drawn in `rect` under the current placement.
    QRect PictureRect(const QRect& rect) const;

    QSize sizeHint() const override;

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;

private:
    QPixmap m_picture;
};

}  // namespace qm
