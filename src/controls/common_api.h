#pragma once

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace qm {

// Picture placement modes of the skinned controls.
enum PicturePlacement : int {
    PlacementStretch = 0,  // the picture covers the whole rectangle
    PlacementFit = 1,      // fitted when larger than the rectangle, centred otherwise
};

// Margins (left, top, right, bottom) with which the program's dialogs draw
// "bg/bg_small.png": a title band on top and a button band at the bottom.
inline constexpr QMargins kDialogBackgroundMargins{1, 33, 1, 31};

// What every skinned control shares: borrowing the parent's off-screen background so
// that a control looks transparent over the parent's picture, the placement rules for
// pictures, and the nine-part drawing of dialog backgrounds.
class FCommonAPI {
public:
    virtual ~FCommonAPI() = default;

    // From now on each paint starts by copying this control's rectangle out of
    // `background`, the off-screen picture of `owner`'s client area. The owner keeps
    // the pixmap alive; a null pointer turns borrowing off.
    void SetBackgroundSource(const QPixmap* background, QWidget* owner);
    bool HasBackgroundSource() const { return m_background != nullptr && !m_backgroundOwner.isNull(); }

    // Picture of size `picture` centred in `r`: (r.w - w + 1) / 2 from the left edge.
    static QRect CentreRect(QSize picture, const QRect& r);
    // Picture scaled by the smaller of r.h / h and r.w / w, truncated and centred.
    static QRect FitRect(QSize picture, const QRect& r);
    // Where a picture goes in `r` for a placement mode.
    static QRect PlaceRect(QSize picture, const QRect& r, int placement);

    // Draws `picture` into `target` as nine parts: corners at their size, edges and
    // centre stretched. The bottom corners are squares of the bottom margin.
    static void DrawNinePart(QPainter& painter, const QPixmap& picture, const QRect& target,
                             const QMargins& margins);

    // The client background of a skinned dialog: its body colour with `picture` drawn
    // over it in nine parts (kDialogBackgroundMargins), at the dialog's size and pixel ratio.
    static QPixmap RenderDialogBackground(const QWidget& dialog, const QPixmap& picture);

    // Decodes a picture file once; a file that cannot be read gives a null pixmap,
    // which paints nothing.
    static QPixmap LoadPicture(const QString& path);

protected:
    // Copies `self`'s rectangle out of the borrowed background, when one is set.
    void PaintBorrowedBackground(QPainter& painter, const QWidget* self) const;

private:
    const QPixmap* m_background = nullptr;
    QPointer<QWidget> m_backgroundOwner;
};

}  // namespace qm
