/*
 * Shows a scrolling list of page rows that belong to someone else, and turns mouse input into
 * messages for an owner object. Geometry() takes a snapshot of the current sizes and scroll
 * offset, and painting, hit-testing and scrolling all work from such a snapshot, so they agree on
 * where a row lies. Clicks move the current flag in the page records, while hovering is remembered
 * here by page id. Whatever changes the number or height of rows has to be followed by Rerange,
 * which corrects the offset and the scroll bar. Thumbnails come from a cache whose signal triggers
 * a repaint.
 */
#include "controls/listbox/list_box.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include "controls/common_api.h"
#include "controls/scroll_bar.h"
#include "controls/skin_path.h"
#include "core/base/app_message.h"
#include "library/paths/page_paths.h"
#include "pipeline/pages/thumbnail_cache.h"

namespace qm {
namespace {

const QColor kClientColour(80, 80, 80);
const QColor kRowAreaColour(83, 83, 83);
const QColor kPendingFrame(110, 110, 110);
const QMargins kRowFrame(3, 3, 3, 3);

}  // namespace

// A file that fails to load leaves a null pixmap. The drawing code tests for that and leaves the
// picture out.
ListBoxPictures ListBoxPictures::FromSkin() {
    ListBoxPictures p;
    p.rowSelected = QPixmap(SkinPath(QStringLiteral("ListBox/ItemSelect.png")));
    p.rowHovered = QPixmap(SkinPath(QStringLiteral("ListBox/ItemHover.png")));
    p.background = QPixmap(SkinPath(QStringLiteral("ListBox/back.png")));
    p.checkOff = QPixmap(SkinPath(QStringLiteral("CheckBox-Big/Normal.png")));
    p.checkOn = QPixmap(SkinPath(QStringLiteral("CheckBox-Big/Normal_selected.png")));
    p.deleteNormal = QPixmap(SkinPath(QStringLiteral("deleteItem/delete_normal.png")));
    p.deleteHover = QPixmap(SkinPath(QStringLiteral("deleteItem/delete_hover.png")));
    p.deleteDown = QPixmap(SkinPath(QStringLiteral("deleteItem/delete_down.png")));
    return p;
}

FListBox::FListBox(QWidget* parent) : QWidget(parent), owner_(parent) {
    setObjectName(QStringLiteral("FListBox"));
    // Without tracking, Qt sends move events only while a button is held, and rows would not react
    // to hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    labelFont_ = QFont(QStringLiteral("Tahoma"));
    labelFont_.setPointSize(9);
    labelFont_.setStyleHint(QFont::SansSerif);
}

FListBox::~FListBox() = default;

// Drops everything that refers to the previous rows, above all the raw record pointer, since those
// records may be gone. The scroll offset is kept as far as the new rows allow: Rerange clamps it
// but does not return to the top. With null rows the old book folder stays.
void FListBox::SetItems(PageRows* rows, const QString& bookFolder) {
    rows_ = rows;
    if (rows) bookFolder_ = bookFolder;
    hoveredId_ = -1;
    hoverDeleteRecord_ = nullptr;
    deletePressedIds_.clear();
    lastClickedRow_ = -1;
    autoScroll_.stop();
    if (cache_) cache_->CancelPending();
    Rerange();
    update();
}

void FListBox::SetRowHeight(int height) {
    // A height of at least 1 keeps the divisions by row height valid.
    rowHeight_ = std::max(1, height);
    Rerange();
    update();
}

void FListBox::SetMargins(int horizontal, int vertical) {
    marginH_ = horizontal;
    marginV_ = vertical;
    Rerange();
}

void FListBox::SetScrollBarWidth(int width) {
    scrollBarWidth_ = width;
    PlaceScrollBar();
}

void FListBox::SetLabelPrefix(const QString& prefix) {
    prefix_ = prefix;
    update();
}

void FListBox::SetShowThumbnails(bool show) {
    thumbnails_ = show;
    update();
}

void FListBox::SetShowDeleteIcons(bool show) {
    deleteIcons_ = show;
    update();
}

void FListBox::SetShowCheckBoxes(bool show) {
    checkBoxes_ = show;
    update();
}

void FListBox::SetPictures(const ListBoxPictures& pictures) {
    pictures_ = pictures;
    update();
}

// The bar is created on the first call, and later calls only change its skin. Its owner is this
// list, so its scroll messages arrive in event(). As a child widget it is deleted with the list.
void FListBox::SetScrollBarSkin(const QString& path) {
    if (!scrollBar_) {
        scrollBar_ = new FScrollBar(Qt::Vertical, this);
        scrollBar_->setProperty("controlId", kScrollBarId);
        scrollBar_->SetOwner(this);
    }
    scrollBar_->LoadSkin(path);
    Rerange();
}

void FListBox::SetThumbnailCache(ThumbnailCache* cache) {
    // The old cache is disconnected first, or its arrivals would go on repainting this list.
    if (cache_) disconnect(cache_, nullptr, this, nullptr);
    cache_ = cache;
    // A decoded thumbnail repaints the list; repaints coalesce, so a burst of arrivals
    // costs one paint.
    if (cache_) connect(cache_, &ThumbnailCache::ready, this, [this] { update(); }, Qt::QueuedConnection);
}

ListBoxGeometry FListBox::Geometry() const {
    ListBoxGeometry g;
    g.client = size();
    g.rowHeight = rowHeight_;
    g.marginH = marginH_;
    g.marginV = marginV_;
    g.scrollBarWidth = scrollBarWidth_;
    g.count = Count();
    g.offset = offset_;
    // Otherwise the size stays empty. CheckRect then returns an empty rectangle, which no click
    // can hit.
    if (checkBoxes_ && !pictures_.checkOff.isNull())
        g.checkBox = pictures_.checkOff.deviceIndependentSize().toSize();
    // Without a picture the delete area is still 20 pixels high and takes clicks.
    g.deleteIconHeight = pictures_.deleteNormal.isNull() ? 20 : int(pictures_.deleteNormal.deviceIndependentSize().height());
    g.thumbnails = thumbnails_;
    return g;
}

PageRecord* FListBox::SelectRow(int row) {
    // The qualifier is needed: a plain SelectRow would find this member and call it again without
    // end.
    PageRecord* page = qm::SelectRow(rows_, row);
    update();
    return page;
}

PageRecord* FListBox::SelectPreviousRow() {
    // Only the mark of this direction is renewed. lastMark_ keeps its value until SelectNextRow
    // runs.
    firstMark_ = false;
    const RowStep step = qm::SelectPreviousRow(rows_);
    firstMark_ = step.boundary;
    update();
    return step.page;
}

PageRecord* FListBox::SelectNextRow() {
    lastMark_ = false;
    const RowStep step = qm::SelectNextRow(rows_);
    lastMark_ = step.boundary;
    update();
    return step.page;
}

void FListBox::SetAllTicked(bool ticked) {
    qm::SetAllTicked(rows_, ticked);
    update();
}

void FListBox::RemoveRecord(int id) {
    const int row = RowOfId(rows_, id);
    if (row < 0) return;
    // The pointer must be dropped before the erase destroys the record it points to.
    if (hoverDeleteRecord_ == (*rows_)[size_t(row)].get()) hoverDeleteRecord_ = nullptr;
    rows_->erase(rows_->begin() + row);
    Rerange();
    update();
}

void FListBox::PlaceScrollBar() {
    if (!scrollBar_) return;
    const ListBoxGeometry g = Geometry();
    const bool shown = g.ScrollBarShown() && scrollBar_->HasSkin();
    if (shown) {
        const QRect content = g.Content();
        // Content() already leaves out the strip for the bar. With a client width of 200, margins
        // of 3 and a bar of 13, the content ends at x 183 and the bar covers 184 to 196.
        scrollBar_->setGeometry(content.right() + 1, content.top(), scrollBarWidth_, content.height());
    }
    scrollBar_->setVisible(shown);
}

// Settles the offset before the bar receives it: 0 when all rows fit, otherwise clamped to the new
// maximum. It schedules no repaint, so callers that need one ask for it.
void FListBox::Rerange() {
    const ListBoxGeometry g = Geometry();
    if (!g.ScrollBarShown()) offset_ = 0;
    else offset_ = g.ClampOffset(offset_);
    if (scrollBar_) {
        scrollBar_->SetRange(0, g.TotalHeight());
        scrollBar_->SetPage(g.Content().height());
        scrollBar_->SetPos(offset_);
    }
    PlaceScrollBar();
}

void FListBox::SetScrollOffset(int offset) {
    offset_ = Geometry().ClampOffset(offset);
    if (scrollBar_) scrollBar_->SetPos(offset_);
    update();
}

void FListBox::ScrollToTop() { SetScrollOffset(0); }

void FListBox::ScrollToEnd() {
    const ListBoxGeometry g = Geometry();
    if (g.TotalHeight() > g.Content().height()) SetScrollOffset(g.MaxOffset());
}

void FListBox::EnsurePageVisible(const PageRecord* page) {
    // A null or unknown page gives row -1, for which the geometry answers -1, and nothing scrolls.
    const int target = Geometry().EnsureVisibleOffset(RowOf(page));
    if (target >= 0) SetScrollOffset(target);
}

// Queues the message, so the owner handles it after the current mouse handler has returned. Qt
// deletes the posted event. The page travels as a bare pointer that does not keep the record
// alive.
void FListBox::Post(int message, PageRecord* page) {
    if (QObject* owner = owner_.data())
        QCoreApplication::postEvent(owner, new AppMessageEvent(AppMessage(message), quintptr(page)));
}

// A miss returns before anything changes, so a click below the last row keeps the selection. On a
// hit the flag is cleared in every record and then set in one, which leaves exactly one current
// row. A left click on the check box posts two messages, the check message and then the row
// message; the tick itself is left to the owner.
int FListBox::HitTest(QPoint point, bool leftClick) {
    const ListBoxGeometry g = Geometry();
    const int row = g.RowAt(point);
    if (row < 0) return -1;
    PageRecord* page = (*rows_)[size_t(row)].get();
    for (auto& record : *rows_) record->current = false;
    if (leftClick) {
        if (g.CheckRect(row).contains(point)) Post(MsgRowCheckClicked, page);
        const bool onDelete = deleteIcons_ && g.DeleteRect(row).contains(point);
        // The id stays in the set after the button is released. It goes when a left click on the
        // same row misses the icon, or when new rows are set.
        if (onDelete) deletePressedIds_.insert(page->id);
        else deletePressedIds_.remove(page->id);
        Post(onDelete ? MsgRowDeleteClicked : MsgRowClicked, page);
    }
    // The messages above are only queued, so their receiver already finds this page marked as
    // current.
    page->current = true;
    // Paints at once, so the new selection is on screen before the owner starts on the queued
    // messages. The update below covers repeated clicks on the same row.
    if (row != lastClickedRow_) repaint();
    lastClickedRow_ = row;
    const int reveal = g.RevealOffset(row);
    if (reveal >= 0) StartAutoScroll(reveal);
    update();
    return row;
}

// Starting a running timer restarts it, so a newer target simply replaces the older one.
void FListBox::StartAutoScroll(int target) {
    autoTarget_ = target;
    autoScroll_.start(kAutoScrollMs, this);
}

void FListBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() != autoScroll_.timerId()) return QWidget::timerEvent(event);
    // The step is cut to the distance left, so the offset lands exactly on the target and the
    // equality test ends the run. From 0 to 120 it goes 50, 100, 120. The direction is worked out
    // anew on each tick, so scrolling by other means in between does no harm.
    const int step = autoTarget_ > offset_ ? std::min(kAutoScrollStep, autoTarget_ - offset_)
                                           : -std::min(kAutoScrollStep, offset_ - autoTarget_);
    offset_ += step;
    if (offset_ == autoTarget_) {
        autoScroll_.stop();
        // The bar is moved only here, at the end of the run; the steps before it change just the
        // offset and the picture.
        SetScrollOffset(autoTarget_);
        return;
    }
    update();
}

void FListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (QObject* owner = owner_.data()) {
            AppMessageEvent pressed(MsgRowPressed);
            // Sent, not posted: the owner has dealt with the press before the selection changes.
            // An event on the stack may only be sent, because posting would hand it to Qt for
            // deletion.
            QCoreApplication::sendEvent(owner, &pressed);
        }
        HitTest(point, true);
    } else if (event->button() == Qt::RightButton) {
        // A right press selects the row too, but posts no click. The menu message follows with a
        // null page when no row was hit.
        const int row = HitTest(point, false);
        Post(MsgRowContextMenu, row >= 0 ? PageAt(row) : nullptr);
    }
}

void FListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt delivers the second press of a double click here instead of to mousePressEvent. Passing
    // false selects the row without posting another click.
    HitTest(event->position().toPoint(), false);
    Post(MsgRowDoubleClicked, nullptr);
}

void FListBox::mouseMoveEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const ListBoxGeometry g = Geometry();
    const int row = g.RowAt(point);
    PageRecord* page = PageAt(row);
    const int id = page ? page->id : -1;
    if (id != hoveredId_) {
        hoveredId_ = id;
        update();
    }
    const bool overDelete = page && deleteIcons_ && g.DeleteRect(row).contains(point);
    PageRecord* hoverDelete = overDelete ? page : nullptr;
    if (hoverDelete != hoverDeleteRecord_) {
        // The record may have left the list since the last move, so it is looked up before it is
        // written to.
        if (hoverDeleteRecord_ && RowOfRecord(rows_, hoverDeleteRecord_) >= 0) hoverDeleteRecord_->hovered = false;
        if (hoverDelete) hoverDelete->hovered = true;
        hoverDeleteRecord_ = hoverDelete;
        // Repainting this row's icon is enough. If the pointer came from another row, the id
        // changed as well and the full update above covers the old one.
        if (row >= 0) update(g.DeleteRect(row));
    }
}

void FListBox::leaveEvent(QEvent*) {
    hoveredId_ = -1;
    if (hoverDeleteRecord_ && RowOfRecord(rows_, hoverDeleteRecord_) >= 0) hoverDeleteRecord_->hovered = false;
    hoverDeleteRecord_ = nullptr;
    update();
}

void FListBox::wheelEvent(QWheelEvent* event) {
    const ListBoxGeometry g = Geometry();
    if (!g.ScrollBarShown()) return;
    const int delta = event->angleDelta().y();
    // Each event scrolls 100 pixels whatever the size of its delta, and SetScrollOffset clamps the
    // result: from 200 with a maximum of 250 it stops at 250.
    if (delta < 0 && offset_ < g.MaxOffset()) SetScrollOffset(offset_ + kWheelStep);
    else if (delta > 0 && offset_ > 0) SetScrollOffset(offset_ - kWheelStep);
    event->accept();
}

bool FListBox::event(QEvent* event) {
    if (int(event->type()) == MsgScrollOffset) {
        // The bar moved: follow it and tell the owner, who remembers it for the book.
        const auto* message = static_cast<AppMessageEvent*>(event);
        // Sets the offset directly, because SetScrollOffset would send the position back to the
        // bar it came from.
        offset_ = Geometry().ClampOffset(int(message->wParam()));
        update();
        if (QObject* owner = owner_.data()) {
            AppMessageEvent moved(MsgScrollOffset, quintptr(offset_));
            QCoreApplication::sendEvent(owner, &moved);
        }
        return true;
    }
    return QWidget::event(event);
}

void FListBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Rerange();
}

void FListBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kClientColour);
    const ListBoxGeometry g = Geometry();
    const QRect content = g.Content();
    if (!pictures_.background.isNull()) painter.drawPixmap(content, pictures_.background);
    painter.fillRect(content, kRowAreaColour);
    lastPaintedRows_ = 0;
    if (!rows_ || rows_->empty()) return;
    // The first and last rows are often cut, and the clip keeps them out of the margins.
    painter.setClipRect(content);
    painter.setFont(labelFont_);
    const int first = g.FirstVisibleRow();
    const int last = std::min(Count() - 1, first + g.VisibleRowCount());
    for (int row = first; row <= last; ++row) {
        DrawRow(painter, g, row);
        ++lastPaintedRows_;
    }
}

void FListBox::DrawThumbnail(QPainter& painter, const QRect& area, const QString& path) {
    if (!cache_ || area.width() < 4 || area.height() < 4) return;
    const ThumbnailCache::Lookup lookup = cache_->Get(path, area.size());
    switch (lookup.state) {
    case ThumbnailCache::State::Missing: return;  // a missing thumbnail draws nothing
    case ThumbnailCache::State::Pending: {
        // An empty frame of the usual page shape until the picture arrives.
        const QSize frame = QSize(3, 4).scaled(area.size() - QSize(8, 8), Qt::KeepAspectRatio);
        // In an area of 100 by 80 the frame is fitted into 92 by 72, which gives 54 by 72.
        QRect r(QPoint(0, 0), frame);
        r.moveCenter(area.center());
        painter.setPen(kPendingFrame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    case ThumbnailCache::State::Ready: {
        QRect r(QPoint(0, 0), lookup.image.size());
        r.moveCenter(area.center());
        painter.drawImage(r.topLeft(), lookup.image);
        return;
    }
    }
}

void FListBox::DrawRow(QPainter& painter, const ListBoxGeometry& g, int row) {
    PageRecord* page = (*rows_)[size_t(row)].get();
    const QRect r = g.RowRect(row);
    // 1. check box
    if (checkBoxes_) {
        const QPixmap& box = page->ticked ? pictures_.checkOn : pictures_.checkOff;
        if (!box.isNull()) painter.drawPixmap(g.CheckRect(row).topLeft(), box);
    }
    // 2. background of the selected or hovered row
    const QPixmap* back = page->current ? &pictures_.rowSelected
                                        : (page->id == hoveredId_ ? &pictures_.rowHovered : nullptr);
    if (back && !back->isNull()) FCommonAPI::DrawNinePart(painter, *back, r, kRowFrame);
    // 3. the two processed thumbnails
    if (thumbnails_) {
        const QRect t = g.ThumbnailRect(row);
        // With an odd width the division leaves the last pixel column unused.
        const int half = t.width() / 2;
        const QRect left(t.left(), t.top(), half, t.height());
        const QRect right(t.left() + half, t.top(), half, t.height());
        DrawThumbnail(painter, left.adjusted(2, 2, -2, -2),
                      PageThumbnailPath(bookFolder_, page->path, PageFolderKind::Processed, PageSide::Left));
        DrawThumbnail(painter, right.adjusted(2, 2, -2, -2),
                      PageThumbnailPath(bookFolder_, page->path, PageFolderKind::Processed, PageSide::Right));
    }
    // 4. the label counts positions, not ids
    painter.setPen(Qt::white);
    // With the prefix Image, row 0 reads Image001 and row 999 reads Image1000. Removing a row
    // renumbers those after it.
    painter.drawText(g.LabelRect(row), Qt::AlignCenter | Qt::TextSingleLine,
                     prefix_ + QString::asprintf("%03d", row + 1));
    // 5. the delete icon on the hovered and the selected row
    if (deleteIcons_ && (page->current || page->id == hoveredId_)) {
        // The hovered flag means the pointer is on the icon itself, not just on the row, and it
        // wins over the pressed picture.
        const QPixmap& icon = page->hovered                       ? pictures_.deleteHover
                              : deletePressedIds_.contains(page->id) ? pictures_.deleteDown
                                                                     : pictures_.deleteNormal;
        if (!icon.isNull()) painter.drawPixmap(g.DeleteRect(row).topLeft(), icon);
    }
}

}  // namespace qm
