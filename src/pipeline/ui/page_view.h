#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "pipeline/pages/view_geometry.h"

namespace qm {

class PageImageLoader;
class PageView;

// What a view does with the mouse. The view's editing modes (crop, rotate, pen, ...)
// replace this part; the plain mode pans the picture by dragging.
class PageViewMode {
public:
    virtual ~PageViewMode() = default;
    virtual void Press(PageView& view, QPoint point);
    virtual void Move(PageView& view, QPoint point);
    virtual void Release(PageView& view, QPoint point);
    // Drawn over the picture.
    virtual void Paint(PageView&, class QPainter&) {}
    // The view was resized or shows another picture: frames and marks are rebuilt.
    virtual void Reset(PageView&) {}

private:
    QPoint last_;
    bool dragging_ = false;
};

// One of the preview's three views (0 source, 1 left page, 2 right page): shows one page
// file fitted or zoomed. Pictures are decoded by a PageImageLoader off the UI thread:
// first at the size the screen needs (JPEG DCT scaling), at full resolution only when
// zoomed beyond it. Setting a new file drops the old picture at once, so a view never
// shows another page's picture under the new file's name. A click posts 11028 and a
// double click 11030 with the view's index to the parent.
class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(int index, PageImageLoader* loader, QWidget* parent);
    ~PageView() override;

    int Index() const { return index_; }

    // The engine's view functions.
    void Move(int x, int y, int width, int height) { setGeometry(x, y, width, height); }
    void ShowWindow(bool show) { setVisible(show); }
    // Shows the file at `path`; an empty path clears the view.
    void SetImage(const QString& path);
    void DrawSelFrame(bool selected);
    void FitableShow();
    void SrcSizeShow();
    void ZoomIn();
    void ZoomOut();
    // Shows an edited working copy in place of the file's picture: `screen` is what is
    // drawn, `fullSize` the size the edited page has at full resolution. The view keeps
    // it (no sharper decode replaces it) until SetImage or ShowSrcImage.
    void ShowEdited(const QImage& screen, QSize fullSize);
    bool ShowingEdit() const { return edited_; }
    // Between view coordinates and pixels of the picture drawn (the decoded or edited
    // screen copy, not the full page).
    QPointF ToPicture(QPointF viewPoint) const;
    QPointF FromPicture(QPointF picturePoint) const;
    QRectF FromPicture(const QRectF& pictureRect) const;
    // Back to the file's own picture, dropping any edit.
    void ShowSrcImage();
    void BackToSrc() { ShowSrcImage(); }
    // Writes the view's picture at full resolution; false when there is none or it
    // cannot be written.
    bool SaveAs(const QString& path);
    // The view's picture at full resolution (decoded now when only a screen-sized one
    // is at hand); null without a picture and while an edit is shown.
    QImage GetCurBitmap();

    const QString& ImagePath() const { return path_; }
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }
    QSize FullSize() const { return zoom_.Picture(); }
    bool Selected() const { return selected_; }
    ViewZoom& Zoom() { return zoom_; }
    const ViewZoom& Zoom() const { return zoom_; }
    // The mouse mode; null restores panning.
    void SetMode(std::unique_ptr<PageViewMode> mode);
    PageViewMode* Mode() const { return mode_.get(); }
    // Called by the owner with every decoded picture of this view's slot.
    void OnDecoded(quint64 ticket, const QString& path, const QImage& image, QSize fullSize);
    bool WaitingForPicture() const { return ticket_ != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Request(int minLongSide);
    void RequestSharperIfNeeded();
    int ScreenLongSide() const;

    int index_;
    QPointer<PageImageLoader> loader_;
    QString path_;
    QImage picture_;        // decoded, possibly DCT-scaled
    int decodedFor_ = 0;    // the long side the picture was decoded for (0: full)
    std::uint64_t ticket_ = 0;
    ViewZoom zoom_;
    bool selected_ = false;
    bool edited_ = false;   // picture_ is an edited working copy, not the file's
    std::unique_ptr<PageViewMode> mode_;
};

}  // namespace qm
