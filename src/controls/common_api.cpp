/*
 * Computes where pictures go and draws them, and lets a control copy the piece of its owner's
 * background that lies behind it. The control stores only a pointer to that background and reads
 * it at paint time. Widget sizes are in logical units but source rectangles are in picture pixels,
 * so the pixel ratio is applied where the two meet.
 */
#include "controls/common_api.h"

#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace qm {

void FCommonAPI::SetBackgroundSource(const QPixmap* background, QWidget* owner) {
    m_background = background;
    m_backgroundOwner = owner;
}

QRect FCommonAPI::CentreRect(QSize picture, const QRect& r) {
    // The added 1 rounds an odd remainder up: width 31 in 50 gives (50 - 31 + 1) / 2 = 10, not 9.
    const int left = (r.width() - picture.width() + 1) / 2 + r.left();
    const int top = (r.height() - picture.height() + 1) / 2 + r.top();
    return {left, top, picture.width(), picture.height()};
}

QRect FCommonAPI::FitRect(QSize picture, const QRect& r) {
    // Also keeps the divisions below from meeting a zero width or height.
    if (picture.isEmpty()) return {};
    // For 200x100 into 100x80 this is min(0.8, 0.5) = 0.5, giving 100x50 placed 15 down.
    const double scale = std::min(double(r.height()) / picture.height(), double(r.width()) / picture.width());
    const int w = int(picture.width() * scale);
    const int h = int(picture.height() * scale);
    return {(r.width() - w) / 2 + r.left(), (r.height() - h) / 2 + r.top(), w, h};
}

QRect FCommonAPI::PlaceRect(QSize picture, const QRect& r, int placement) {
    if (placement != PlacementFit) return r;
    if (picture.width() > r.width() || picture.height() > r.height()) return FitRect(picture, r);
    return CentreRect(picture, r);
}

void FCommonAPI::DrawNinePart(QPainter& painter, const QPixmap& picture, const QRect& target,
                              const QMargins& m) {
    if (picture.isNull() || target.isEmpty()) return;
    const int W = picture.width(), H = picture.height();
    const int w = target.width(), h = target.height();
    const int l = m.left(), t = m.top(), r = m.right(), b = m.bottom();
    const auto part = [&](QRect to, QRect from) {
        // A target smaller than its margins gives the stretched parts a negative size; those are
        // skipped.
        if (to.isEmpty() || from.isEmpty()) return;
        painter.drawPixmap(to.translated(target.topLeft()), picture, from);
    };
    part({0, 0, l, t}, {0, 0, l, t});
    part({w - r, 0, r, t}, {W - r, 0, r, t});
    part({w - b, h - b, b, b}, {W - b, H - b, b, b});
    part({0, h - b, b, b}, {0, H - b, b, b});
    part({l, 0, w - l - r, t}, {l, 0, W - l - r, t});
    // Starts at b, not l, since the bottom corners are b wide: with bottom margin 31 and width 400
    // this part is 338 wide.
    part({b, h - b, w - 2 * b, b}, {b, H - b, W - 2 * b, b});
    part({0, t, l, h - t - b}, {0, t, l, H - t - b});
    part({w - r, t, r, h - t - b}, {W - r, t, r, H - t - b});
    part({l, t, w - l - r, h - t - b}, {l, t, W - l - r, H - t - b});
}

QPixmap FCommonAPI::RenderDialogBackground(const QWidget& dialog, const QPixmap& picture) {
    static const QColor kBodyColor(46, 48, 53);
    const qreal ratio = dialog.devicePixelRatioF();
    QPixmap background((QSizeF(dialog.size()) * ratio).toSize());
    // Set before the painter is made, so that drawing uses logical units: a 400x300 dialog at
    // ratio 1.5 has 600x450 pixels.
    background.setDevicePixelRatio(ratio);
    background.fill(kBodyColor);
    QPainter painter(&background);
    DrawNinePart(painter, picture, dialog.rect(), kDialogBackgroundMargins);
    return background;
}

QPixmap FCommonAPI::LoadPicture(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return {};
    return QPixmap::fromImage(image);
}

void FCommonAPI::PaintBorrowedBackground(QPainter& painter, const QWidget* self) const {
    if (!HasBackgroundSource() || m_background->isNull()) return;
    const QWidget* owner = m_backgroundOwner.data();
    // mapTo needs an ancestor; any other owner is reached through screen coordinates.
    const QPoint origin = owner->isAncestorOf(self) ? self->mapTo(owner, QPoint(0, 0))
                                                    : owner->mapFromGlobal(self->mapToGlobal(QPoint(0, 0)));
    const qreal ratio = m_background->devicePixelRatio();
    // The source rectangle counts pixmap pixels: at ratio 2, an 80x24 control at (10, 20) reads
    // 160x48 from (20, 40).
    const QRectF source(origin.x() * ratio, origin.y() * ratio, self->width() * ratio, self->height() * ratio);
    painter.drawPixmap(QRectF(0, 0, self->width(), self->height()), *m_background, source);
}

}  // namespace qm
