/*
 * Computes where the preview's pictures are drawn. PreviewViewRects divides a width among the
 * shown views, and ViewZoom turns a scale and a centre in picture pixels into a rectangle in the
 * view. While fitted, the scale is derived from the current sizes on each call; ZoomTo stores a
 * scale, ends the fitted state and has Clamp pull the centre back within bounds.
 */
#include "pipeline/pages/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::array<QRect, 3> PreviewViewRects(const QRect& area, const std::array<bool, 3>& shown) {
    std::array<QRect, 3> rects;
    const int count = int(std::count(shown.begin(), shown.end(), true));
    if (count == 0) return rects;
    std::array<int, 3> widths{0, 0, 0};
    if (count == 3) {
        widths[0] = area.width() * 40 / 100;
        widths[1] = (area.width() - widths[0]) / 2;
        // The last view takes what integer division dropped: a width of 1001 gives 400, 300 and
        // 301.
        widths[2] = area.width() - widths[0] - widths[1];
    } else {
        int left = area.width();
        int remaining = count;
        for (int i = 0; i < 3; ++i) {
            if (!shown[size_t(i)]) continue;
            widths[size_t(i)] = remaining == 1 ? left : area.width() / count;
            left -= widths[size_t(i)];
            --remaining;
        }
    }
    int x = area.left();
    for (int i = 0; i < 3; ++i) {
        if (!shown[size_t(i)]) continue;
        rects[size_t(i)] = QRect(x, area.top(), widths[size_t(i)], area.height());
        x += widths[size_t(i)];
    }
    return rects;
}

void ViewZoom::SetPicture(QSize fullSize) {
    picture_ = fullSize;
    fit_ = true;
    centre_ = QPointF(fullSize.width() / 2.0, fullSize.height() / 2.0);
}

double ViewZoom::FitScale() const {
    // Without both sizes there is nothing to fit, and an empty picture would divide by zero.
    if (picture_.isEmpty() || view_.isEmpty()) return 1.0;
    // The tighter axis decides: 4000x3000 in a view of 800x800 gives 0.2, not 0.267.
    return std::min(double(view_.width()) / picture_.width(), double(view_.height()) / picture_.height());
}

double ViewZoom::Scale() const { return fit_ ? FitScale() : scale_; }

void ViewZoom::FitableShow() {
    fit_ = true;
    centre_ = QPointF(picture_.width() / 2.0, picture_.height() / 2.0);
}

void ViewZoom::SrcSizeShow() { ZoomTo(1.0); }

void ViewZoom::ZoomTo(double scale) {
    scale_ = std::clamp(scale, kMinScale, kMaxScale);
    fit_ = false;
    Clamp();
}

void ViewZoom::Pan(QPointF delta) {
    if (fit_) return;
    // The centre moves against the drag: 50 screen pixels to the right at scale 0.5 move it 100
    // picture pixels to the left.
    centre_ -= delta / Scale();
    Clamp();
}

void ViewZoom::Clamp() {
    if (picture_.isEmpty()) return;
    const double s = Scale();
    // Along an axis where the picture is smaller than the view it stays centred; else
    // the view never shows beyond the picture's edge.
    const auto clampAxis = [&](double centre, int pictureSide, int viewSide) {
        // Half the view's extent in picture pixels. A view 800 wide at scale 2 has a half of 200,
        // so the centre of a picture 1000 wide stays within 200 to 800.
        const double half = viewSide / (2.0 * s);
        if (pictureSide <= 2 * half) return pictureSide / 2.0;
        return std::clamp(centre, half, pictureSide - half);
    };
    centre_.setX(clampAxis(centre_.x(), picture_.width(), view_.width()));
    centre_.setY(clampAxis(centre_.y(), picture_.height(), view_.height()));
}

QRectF ViewZoom::PictureRect() const {
    const double s = Scale();
    const QPointF topLeft(view_.width() / 2.0 - centre_.x() * s, view_.height() / 2.0 - centre_.y() * s);
    return QRectF(topLeft, QSizeF(picture_.width() * s, picture_.height() * s));
}

int ViewZoom::NeededLongSide() const {
    return int(std::ceil(std::max(picture_.width(), picture_.height()) * Scale()));
}

}  // namespace qm
