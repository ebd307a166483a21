/*
 * Draws one page picture and keeps it in step with its file, zoom and mouse mode. SetImage asks
 * the loader for a screen-sized decode, OnDecoded accepts the answer only if its ticket and path
 * still match, and zooming or resizing may then request a sharper one. ShowEdited puts an edited
 * copy in the same picture slot and shuts out later decodes until a file is set again. Mouse input
 * goes to the current mode, while clicks are also posted to the parent.
 */
#include "pipeline/ui/page_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/base/app_message.h"
#include "pipeline/pages/image_decode.h"
#include "pipeline/pages/page_image_loader.h"

namespace qm {
namespace {

const QColor kViewBackground(50, 50, 50);
const QColor kSelectedFrame(64, 158, 255);

}  // namespace

void PageViewMode::Press(PageView&, QPoint point) {
    last_ = point;
    dragging_ = true;
}

// Each step pans by the distance from the last point, not from the press: a press at (10,10) and
// moves to (15,12) and (18,12) pan by (5,2) and then (3,0).
void PageViewMode::Move(PageView& view, QPoint point) {
    if (!dragging_) return;
    view.Zoom().Pan(point - last_);
    last_ = point;
    view.update();
}

void PageViewMode::Release(PageView&, QPoint) { dragging_ = false; }

PageView::PageView(int index, PageImageLoader* loader, QWidget* parent)
    : QWidget(parent), index_(index), loader_(loader), mode_(std::make_unique<PageViewMode>()) {
    setObjectName(QStringLiteral("PageView%1").arg(index));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PageView::~PageView() = default;

// Keeps mode_ non-null, since the event handlers call it unchecked. The replaced mode is destroyed
// here, so a pointer taken from Mode() is stale afterwards.
void PageView::SetMode(std::unique_ptr<PageViewMode> mode) {
    mode_ = mode ? std::move(mode) : std::make_unique<PageViewMode>();
    mode_->Reset(*this);
    update();
}

void PageView::ShowEdited(const QImage& screen, QSize fullSize) {
    if (screen.isNull()) return;
    // Zoom, pan and the mode's marks survive an edit that keeps the full size; they are rebuilt
    // only when the size changes, as after a crop.
    const bool resized = zoom_.Picture() != fullSize;
    edited_ = true;
    picture_ = screen;
    // A decode still under way would overwrite the edit, so its ticket is dropped as well as the
    // request.
    ticket_ = 0;
    if (loader_) loader_->Cancel(index_);
    if (resized) {
        zoom_.SetView(size());
        zoom_.SetPicture(fullSize);
        mode_->Reset(*this);
    }
    update();
}

// With the picture drawn at x 100 and 400 wide, an 800-pixel-wide copy maps view x 300 to (300 -
// 100) * 800 / 400 = 400. The result is a null point when nothing is drawn.
QPointF PageView::ToPicture(QPointF viewPoint) const {
    const QRectF shown = zoom_.PictureRect();
    if (picture_.isNull() || shown.isEmpty()) return {};
    return {(viewPoint.x() - shown.left()) * picture_.width() / shown.width(),
            (viewPoint.y() - shown.top()) * picture_.height() / shown.height()};
}

QPointF PageView::FromPicture(QPointF picturePoint) const {
    const QRectF shown = zoom_.PictureRect();
    if (picture_.isNull()) return {};
    return {shown.left() + picturePoint.x() * shown.width() / picture_.width(),
            shown.top() + picturePoint.y() * shown.height() / picture_.height()};
}

QRectF PageView::FromPicture(const QRectF& pictureRect) const {
    return QRectF(FromPicture(pictureRect.topLeft()), FromPicture(pictureRect.bottomRight()));
}

// Counted in device pixels: an 800 x 600 view at ratio 1.5 asks for 1200. The minimum of 64 covers
// a view that has no useful size yet.
int PageView::ScreenLongSide() const {
    const qreal ratio = devicePixelRatioF();
    return std::max(64, int(std::max(width(), height()) * ratio));
}

void PageView::Request(int minLongSide) {
    if (!loader_ || path_.isEmpty()) return;
    ticket_ = loader_->Request(index_, path_, minLongSide);
}

void PageView::SetImage(const QString& path) {
    path_ = path;
    picture_ = QImage();
    edited_ = false;
    decodedFor_ = 0;
    ticket_ = 0;
    zoom_.SetPicture(QSize());
    // The cancel comes before the new request because both use this view's slot in the loader.
    if (loader_) loader_->Cancel(index_);
    if (!path.isEmpty()) Request(ScreenLongSide());
    mode_->Reset(*this);
    update();
}

void PageView::OnDecoded(quint64 ticket, const QString& path, const QImage& image, QSize fullSize) {
    if (ticket != ticket_ || path != path_ || edited_) return;  // an older request, or an edit is shown
    ticket_ = 0;
    if (image.isNull()) {
        picture_ = QImage();  // missing or unreadable: the view stays empty
        update();
        return;
    }
    const bool first = picture_.isNull();
    picture_ = image;
    // A 6000 x 4000 page decoded at 1500 x 1000 records 1500; a picture already at full size
    // records 0, which stops further requests.
    decodedFor_ = image.size() == fullSize ? 0 : std::max(image.width(), image.height());
    // A sharper decode of the same page keeps the user's zoom and pan, because the zoom works with
    // the full size and not with the decoded one.
    if (first || zoom_.Picture() != fullSize) {
        zoom_.SetView(size());
        zoom_.SetPicture(fullSize);
    }
    if (first) mode_->Reset(*this);
    update();
    RequestSharperIfNeeded();
}

// Does nothing while a request is pending, so repeated zoom steps don't pile up; OnDecoded calls
// it again to catch up with the zoom reached meanwhile.
void PageView::RequestSharperIfNeeded() {
    if (picture_.isNull() || decodedFor_ == 0 || ticket_ != 0 || edited_) return;
    const int needed = zoom_.NeededLongSide();
    if (needed > std::max(picture_.width(), picture_.height())) Request(needed);
}

void PageView::DrawSelFrame(bool selected) {
    selected_ = selected;
    update();
}

void PageView::FitableShow() {
    zoom_.FitableShow();
    update();
}

void PageView::SrcSizeShow() {
    zoom_.SrcSizeShow();
    RequestSharperIfNeeded();
    update();
}

void PageView::ZoomIn() {
    zoom_.ZoomIn();
    RequestSharperIfNeeded();
    update();
}

// Needs no sharper decode, as a smaller picture needs fewer pixels.
void PageView::ZoomOut() {
    zoom_.ZoomOut();
    update();
}

// Passes path_ itself by reference, so SetImage must not clear path_ before reading its argument.
void PageView::ShowSrcImage() { SetImage(path_); }

QImage PageView::GetCurBitmap() {
    // An edited view holds only its screen-sized working copy; the full page of an edit
    // is rendered by the editor, never scaled up from this copy.
    if (picture_.isNull() || edited_) return {};
    if (decodedFor_ == 0) return picture_;
    // Decodes on the calling thread, unlike the loader's requests, so the caller waits for it.
    return DecodeImageFile(path_, 0).image;
}

bool PageView::SaveAs(const QString& path) {
    const QImage image = GetCurBitmap();
    return !image.isNull() && !path.isEmpty() && image.save(path);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    zoom_.SetView(size());
    RequestSharperIfNeeded();
    mode_->Reset(*this);
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from erasing the widget first, so the whole area has to be
    // filled here.
    painter.fillRect(rect(), kViewBackground);
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(zoom_.PictureRect(), picture_, QRectF(picture_.rect()));
    }
    mode_->Paint(*this, painter);
    if (!path_.isEmpty()) {
        // The file shown, in the corner: the name always belongs to the picture above.
        const QString name = QFileInfo(path_).fileName();
        QFont font = painter.font();
        font.setPointSize(9);
        painter.setFont(font);
        const QRect text = painter.fontMetrics().boundingRect(name).adjusted(-6, -3, 6, 3);
        const QRect box(QPoint(6, height() - text.height() - 6), text.size());
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(QColor(235, 235, 235));
        // The dash marks a file that gave no picture; while a request is pending the name stands
        // alone.
        painter.drawText(box, Qt::AlignCenter, picture_.isNull() && ticket_ == 0 ? name + QStringLiteral(" —") : name);
    }
    if (selected_) {
        painter.setPen(QPen(kSelectedFrame, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by one pixel so that the two-pixel pen is not cut off at the widget's edge.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Posted rather than sent, so the parent reacts only after the mode has received this press.
    if (parentWidget())
        QCoreApplication::postEvent(parentWidget(), new AppMessageEvent(MsgViewClicked, quintptr(index_)));
    mode_->Press(*this, event->position().toPoint());
}

void PageView::mouseMoveEvent(QMouseEvent* event) { mode_->Move(*this, event->position().toPoint()); }

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    mode_->Release(*this, event->position().toPoint());
    RequestSharperIfNeeded();
}

// Leaves out the base class call, which would run mousePressEvent again and post a second click.
void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && parentWidget())
        QCoreApplication::postEvent(parentWidget(), new AppMessageEvent(MsgViewDoubleClicked, quintptr(index_)));
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (picture_.isNull()) return;
    if (event->angleDelta().y() > 0) ZoomIn();
    else if (event->angleDelta().y() < 0) ZoomOut();
    event->accept();
}

}  // namespace qm
