#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>

namespace qm {

// The preview's view rectangles inside `area`: with the source view and both page
// views shown the source takes 40 % of the width and the page views 30 % each; two
// shown views take half each; a single shown view takes the whole area. Hidden views
// get an empty rectangle.
std::array<QRect, 3> PreviewViewRects(const QRect& area, const std::array<bool, 3>& shown);

// How a view shows its picture: fitted into the view, or at a scale (1 = one picture
// pixel per screen pixel) around a centre point in picture coordinates.
class ViewZoom {
public:
    static constexpr double kStep = 1.25;
    static constexpr double kMinScale = 0.02;
    static constexpr double kMaxScale = 8.0;

    void SetView(QSize view) { view_ = view; Clamp(); }
    // A new picture of `fullSize` pixels: fitted again.
    void SetPicture(QSize fullSize);
    QSize View() const { return view_; }
    QSize Picture() const { return picture_; }

    bool Fitted() const { return fit_; }
    double Scale() const;
    double FitScale() const;
    void FitableShow();
    void SrcSizeShow();
    void ZoomIn() { ZoomTo(Scale() * kStep); }
    void ZoomOut() { ZoomTo(Scale() / kStep); }
    void ZoomTo(double scale);
    // Moves the picture by a drag of `delta` screen pixels.
    void Pan(QPointF delta);
    QPointF Centre() const { return centre_; }

    // Where the whole picture lies in view coordinates.
    QRectF PictureRect() const;
    // The longer side, in pixels, a decoded picture needs to be drawn without blur.
    int NeededLongSide() const;

private:
    void Clamp();

    QSize view_;
    QSize picture_;
    bool fit_ = true;
    double scale_ = 1.0;
    QPointF centre_;
};

}  // namespace qm
