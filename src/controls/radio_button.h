#pragma once

#include "controls/button_base.h"

#include <QMargins>

#include <array>

namespace qm {

// A radio button drawn as an indicator picture at the left edge with the text to its
// right. A click checks it; sibling radio buttons of the same parent uncheck.
class FRadioButton : public FButtonBase {
    Q_OBJECT
public:
    enum Picture : int {
        PicUnchecked = 0,
        PicChecked = 1,
        PicUncheckedHover = 2,
        PicCheckedHover = 3,
        PicDisabled = 4,
    };

    explicit FRadioButton(QWidget* parent = nullptr);

    // Unchecked, checked, unchecked-hover, checked-hover and disabled picture files.
    void SetPictures(const QString& unchecked, const QString& checked, const QString& uncheckedHover,
                     const QString& checkedHover, const QString& disabled);
    const QPixmap& PictureAt(int index) const { return m_pictures.at(size_t(index)); }
    int CurrentPicture() const;
    // The indicator's rectangle: its own size, at the left edge, vertically centred.
    QRect IndicatorRect(const QRect& rect) const;

    QSize sizeHint() const override;

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;
    void DrawIndicator(QPainter& painter, const QRect& rect) const;

private:
    std::array<QPixmap, 5> m_pictures;
};

// The same look, toggling on every click.
class FCheckBox : public FRadioButton {
    Q_OBJECT
public:
    explicit FCheckBox(QWidget* parent = nullptr);
};

// A radio button whose own text is drawn over its picture, inside the picture's
// rectangle reduced by four margins, with the font and alignment of FButton.
class FRadioButton_WithTextAlign : public FRadioButton {
    Q_OBJECT
public:
    using FRadioButton::FRadioButton;
    void SetTextMargins(int left, int top, int right, int bottom);
    QRect TextRect(const QRect& rect) const;

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;

private:
    QMargins m_margins;
};

}  // namespace qm
