#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "controls/listbox/list_box_geometry.h"
#include "pipeline/pages/page_rows.h"

namespace qm {

class FScrollBar;
class ThumbnailCache;

// The pictures of the page list control.
struct ListBoxPictures {
    QPixmap rowSelected, rowHovered;
    QPixmap checkOff, checkOn;
    QPixmap deleteNormal, deleteHover, deleteDown;
    QPixmap background;
    // The skin's files ("ListBox/", "CheckBox-Big/", "deleteItem/").
    static ListBoxPictures FromSkin();
};

// The owner-drawn list of a book's pages: per row a check box, the two processed
// thumbnails side by side, a numbered label and a delete icon. It draws, hit-tests,
// hovers and scrolls by itself and reports the operator's actions to its owner with
// the page list's messages (2027 to 2029, 2034 to 2036, 1124); it never changes pages
// or files. It works on the book's own page records.
//
// Only the rows on screen are drawn. Thumbnails come from a ThumbnailCache: a row whose
// thumbnail is still being decoded shows an empty frame and is repainted when it
// arrives, so painting never waits for a file, whatever the length of the book.
class FListBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollBarId = 20000;
    static constexpr int kWheelStep = 100;
    static constexpr int kAutoScrollStep = 50;
    static constexpr int kAutoScrollMs = 20;

    explicit FListBox(QWidget* parent = nullptr);
    ~FListBox() override;

    // Shows `rows` (not owned; null for none). The book folder is taken only with rows.
    void SetItems(PageRows* rows, const QString& bookFolder);
    PageRows* Items() const { return rows_; }
    const QString& BookFolder() const { return bookFolder_; }
    int Count() const { return rows_ ? int(rows_->size()) : 0; }

    void SetRowHeight(int height);
    int RowHeight() const { return rowHeight_; }
    void SetMargins(int horizontal, int vertical);
    void SetScrollBarWidth(int width);
    void SetLabelPrefix(const QString& prefix);
    const QString& LabelPrefix() const { return prefix_; }
    void SetShowThumbnails(bool show);
    bool ShowsThumbnails() const { return thumbnails_; }
    void SetShowDeleteIcons(bool show);
    void SetShowCheckBoxes(bool show);
    bool ShowsCheckBoxes() const { return checkBoxes_; }
    void SetPictures(const ListBoxPictures& pictures);
    // Loads the vertical scroll bar's skin; without one there is no scroll bar.
    void SetScrollBarSkin(const QString& path);
    // The thumbnails' source; without one no thumbnails are drawn.
    void SetThumbnailCache(ThumbnailCache* cache);
    // Where the messages go; the parent unless set.
    void SetOwner(QObject* owner) { owner_ = owner; }

    PageRecord* SelectRow(int row);
    PageRecord* SelectedPage() const { return qm::SelectedPage(rows_); }
    // Moves the selection by one row and repaints; the marks tell that the first (last)
    // row was selected already.
    PageRecord* SelectPreviousRow();
    PageRecord* SelectNextRow();
    bool FirstRowMark() const { return firstMark_; }
    bool LastRowMark() const { return lastMark_; }
    int RowOf(const PageRecord* page) const { return page ? RowOfId(rows_, page->id) : -1; }
    PageRecord* PageAt(int row) const { return qm::PageAt(rows_, row); }
    bool AnyTicked() const { return qm::AnyTicked(rows_); }
    bool AllTicked() const { return qm::AllTicked(rows_); }
    void SetAllTicked(bool ticked);
    // Removes and destroys the first record with `id`.
    void RemoveRecord(int id);

    void EnsurePageVisible(const PageRecord* page);
    void ScrollToTop();
    void ScrollToEnd();
    // Sets the scroll offset (clamped), moves the bar and repaints.
    void SetScrollOffset(int offset);
    int ScrollOffset() const { return offset_; }
    // Re-reads the number of rows: the scroll range and, when it shrank below the
    // offset, the offset.
    void Rerange();

    ListBoxGeometry Geometry() const;
    int HoveredPageId() const { return hoveredId_; }
    FScrollBar* ScrollBar() const { return scrollBar_; }
    bool AutoScrolling() const { return autoScroll_.isActive(); }
    // Rows painted by the last paint (for checks that painting stays on screen).
    int LastPaintedRows() const { return lastPaintedRows_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Post(int message, PageRecord* page);
    // Hit-tests a left or right press; returns the row hit or -1.
    int HitTest(QPoint point, bool leftClick);
    void DrawRow(QPainter& painter, const ListBoxGeometry& g, int row);
    void DrawThumbnail(QPainter& painter, const QRect& area, const QString& path);
    void PlaceScrollBar();
    void StartAutoScroll(int target);

    PageRows* rows_ = nullptr;
    QString bookFolder_;
    int rowHeight_ = 20;
    int marginH_ = 3;
    int marginV_ = 3;
    int scrollBarWidth_ = 13;
    int offset_ = 0;
    QString prefix_ = QStringLiteral("Image");
    bool thumbnails_ = true;
    bool deleteIcons_ = true;
    bool checkBoxes_ = false;
    int hoveredId_ = -1;
    PageRecord* hoverDeleteRecord_ = nullptr;
    QSet<int> deletePressedIds_;
    int lastClickedRow_ = -1;
    bool firstMark_ = false;
    bool lastMark_ = false;
    int autoTarget_ = 0;
    QBasicTimer autoScroll_;  // timer 1 of the control
    int lastPaintedRows_ = 0;
    ListBoxPictures pictures_;
    QFont labelFont_;
    QPointer<QObject> owner_;
    QPointer<ThumbnailCache> cache_;
    FScrollBar* scrollBar_ = nullptr;
};

}  // namespace qm
