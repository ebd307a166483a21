// The page list control: its geometry, the messages of clicks, hover, wheel and scroll
// rules, and painting that stays on the rows on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "controls/listbox/list_box.h"
#include "core/base/app_message.h"

namespace qm {
namespace {

// Records the page list messages it receives.
struct Owner : QObject {
    std::vector<std::pair<int, quintptr>> messages;
    bool event(QEvent* e) override {
        // Only AppMessageEvent is recorded and taken as handled; other events go on to QObject.
        if (auto* m = dynamic_cast<AppMessageEvent*>(e)) {
            messages.emplace_back(int(m->message()), m->wParam());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<int> Numbers() const {
        std::vector<int> n;
        for (const auto& [message, w] : messages) n.push_back(message);
        return n;
    }
};

// Each page's id equals its row number, so a test can compare HoveredPageId with a row. Pages are
// held by unique_ptr, so their addresses survive a move of the vector.
PageRows MakeRows(int count) {
    PageRows rows;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<PageRecord>();
        page->id = i;
        page->path = QString("/lib/Book/Source/p%1.jpg").arg(i);
        rows.push_back(std::move(page));
    }
    return rows;
}

struct ListBoxTest : ::testing::Test {
    Owner owner;
    FListBox list;
    PageRows rows;

    // Refills the same rows object that the list is given by pointer, so a test may call it twice.
    // Settings not made here, such as SetShowThumbnails, carry over from one call to the next.
    void Build(int count, int rowHeight, QSize size, bool checkBoxes = true) {
        rows = MakeRows(count);
        ListBoxPictures pictures;
        pictures.checkOff = QPixmap(24, 24);
        pictures.checkOn = QPixmap(24, 24);
        pictures.deleteNormal = QPixmap(20, 20);
        pictures.deleteHover = QPixmap(20, 20);
        pictures.deleteDown = QPixmap(20, 20);
        list.SetPictures(pictures);
        list.SetOwner(&owner);
        list.SetMargins(0, 0);
        list.SetShowCheckBoxes(checkBoxes);
        list.resize(size);
        list.SetRowHeight(rowHeight);
        list.SetItems(&rows, "/lib/Book/");
    }
    // The list posts its messages, so nothing reaches the owner until this delivers its queue;
    // call it before looking at owner.messages.
    void Flush() { QCoreApplication::sendPostedEvents(&owner); }
};

TEST_F(ListBoxTest, TenThumbnailRowsInFiveHundredPixelsScrollTo1200) {
    // Ten rows of 170 make 1700 pixels, and 1700 - 500 leaves 1200 to scroll.
    Build(10, 170, {290, 500});
    const ListBoxGeometry g = list.Geometry();
    EXPECT_TRUE(g.ScrollBarShown());
    EXPECT_EQ(g.MaxOffset(), 1200);
    QWheelEvent down(QPointF(50, 50), list.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&list, &down);
    EXPECT_EQ(list.ScrollOffset(), 100);
    list.ScrollToTop();
    // Scrolling to a page is proportional, not to the row's top at 850: offset 600 shows 600 to
    // 1100, which holds row 5 whole. For row 9 the same sum gives 1080, which shows only down to
    // 1580 of a row ending at 1700, hence the 1200 expected below.
    list.EnsurePageVisible(rows[5].get());
    EXPECT_EQ(list.ScrollOffset(), 600);  // 5 x (1200 / 10)
    list.EnsurePageVisible(rows[9].get());
    EXPECT_EQ(list.ScrollOffset(), 1200);
    list.EnsurePageVisible(rows[0].get());
    EXPECT_EQ(list.ScrollOffset(), 0);
    list.SetScrollOffset(99999);
    EXPECT_EQ(list.ScrollOffset(), 1200);
}

TEST_F(ListBoxTest, ClicksPostTheirMessagesInOrder) {
    // Three rows take 510 of 600 pixels, so nothing scrolls and widget coordinates are also row
    // coordinates.
    Build(3, 170, {290, 600});
    const ListBoxGeometry g = list.Geometry();
    struct Case {
        const char* what;
        QPoint point;
        std::vector<int> expected;
        int selectedRow;
    };
    // The order matters: the click below the last row, at y 530, must leave the selection alone,
    // and the 0 expected there comes from the thumbnail case before it.
    const Case cases[] = {
        {"check box", g.CheckRect(1).center(), {MsgRowPressed, MsgRowCheckClicked, MsgRowClicked}, 1},
        {"delete icon", g.DeleteRect(2).center(), {MsgRowPressed, MsgRowDeleteClicked}, 2},
        {"thumbnail", g.ThumbnailRect(0).center(), {MsgRowPressed, MsgRowClicked}, 0},
        {"below the last row", QPoint(100, 3 * 170 + 20), {MsgRowPressed}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.messages.clear();
        QTest::mouseClick(&list, Qt::LeftButton, {}, c.point);
        Flush();
        EXPECT_EQ(owner.Numbers(), c.expected);
        EXPECT_EQ(SelectedRow(&rows), c.selectedRow);
        if (c.expected.size() > 1) {
            EXPECT_EQ(owner.messages.back().second, quintptr(rows[size_t(c.selectedRow)].get()));
        }
    }
}

TEST_F(ListBoxTest, RightAndDoubleClicks) {
    Build(2, 50, {290, 400});
    // y 60 falls in row 1, which covers 50 to 99; y 300 is below both rows and must give a null
    // page.
    QTest::mouseClick(&list, Qt::RightButton, {}, QPoint(100, 60));
    QTest::mouseClick(&list, Qt::RightButton, {}, QPoint(100, 300));
    Flush();
    ASSERT_EQ(owner.messages.size(), 2u);
    EXPECT_EQ(owner.messages[0], std::make_pair(int(MsgRowContextMenu), quintptr(rows[1].get())));
    EXPECT_EQ(owner.messages[1], std::make_pair(int(MsgRowContextMenu), quintptr(0)));
    owner.messages.clear();
    // A simulated double click includes ordinary presses and releases that may post messages too,
    // so only the last one is checked.
    QTest::mouseDClick(&list, Qt::LeftButton, {}, QPoint(100, 20));
    Flush();
    ASSERT_FALSE(owner.messages.empty());
    EXPECT_EQ(owner.messages.back().first, int(MsgRowDoubleClicked));
    EXPECT_EQ(SelectedRow(&rows), 0);
}

TEST_F(ListBoxTest, AnEmptyListHasNoScrollBarAndPostsNoPage) {
    Build(0, 170, {290, 400});
    list.SetScrollBarSkin("/nonexistent.bmp");
    EXPECT_FALSE(list.Geometry().ScrollBarShown());
    EXPECT_EQ(list.Geometry().RowAt({100, 10}), -1);
    QTest::mouseClick(&list, Qt::RightButton, {}, QPoint(100, 10));
    Flush();
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0], std::make_pair(int(MsgRowContextMenu), quintptr(0)));
}

TEST_F(ListBoxTest, HoverFollowsTheMouseAndLeavingForgetsIt) {
    Build(3, 50, {290, 400});
    const auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, list.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&list, &event);
    };
    move(QPoint(100, 75));
    EXPECT_EQ(list.HoveredPageId(), 1);
    move(list.Geometry().DeleteRect(2).center());
    EXPECT_EQ(list.HoveredPageId(), 2);
    EXPECT_TRUE(rows[2]->hovered);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&list, &leave);
    EXPECT_EQ(list.HoveredPageId(), -1);
    EXPECT_FALSE(rows[2]->hovered);
}

TEST_F(ListBoxTest, AClickOnARowCutByTheBottomScrollsItIntoView) {
    Build(10, 170, {290, 500});
    // The click at y 400 hits row 2, whose last 10 pixels lie below the 500 pixel view, so an
    // offset of 10 is just enough.
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(150, 2 * 170 + 60));  // row 2 ends at 510
    EXPECT_TRUE(list.AutoScrolling());
    // The scroll runs over time, so the event loop has to turn until it ends; the offset is final
    // only then.
    QTRY_VERIFY_WITH_TIMEOUT(!list.AutoScrolling(), 2000);
    EXPECT_EQ(list.ScrollOffset(), 10);
}

TEST_F(ListBoxTest, RowGeometryFollowsTheCheckBoxAndScrollBar) {
    Build(1, 170, {290, 500});
    ListBoxGeometry g = list.Geometry();
    EXPECT_EQ(g.CheckRect(0), QRect(1, (170 - 24) / 2, 24, 24));
    EXPECT_EQ(g.ThumbnailRect(0).left(), 25 + 4);
    EXPECT_EQ(g.ThumbnailRect(0).top(), 20);
    // QRect::right() is the last pixel inside, hence the extra - 1: 261 here, and 240 once the
    // scroll bar narrows the row.
    EXPECT_EQ(g.ThumbnailRect(0).right(), 290 - 28 - 1);
    EXPECT_EQ(g.DeleteRect(0).left(), 290 - 28 + 3);
    EXPECT_EQ(g.LabelRect(0).height(), 20);
    list.SetShowThumbnails(false);
    EXPECT_EQ(list.Geometry().LabelRect(0).height(), 170);
    Build(10, 170, {290, 500}, false);
    g = list.Geometry();
    EXPECT_TRUE(g.CheckRect(0).isEmpty());
    EXPECT_EQ(g.ThumbnailRect(0).left(), 4);
    EXPECT_EQ(g.ThumbnailRect(0).right(), 290 - 13 - 28 - 8 - 1);
}

TEST_F(ListBoxTest, PaintingDrawsOnlyTheRowsOnScreenWhateverTheLength) {
    Build(10000, 170, {290, 700});
    list.SetScrollOffset(170 * 5000 + 33);
    list.grab();
    // 700 / 170 is 4. The view starts 33 pixels into row 5000, so five rows, 5000 to 5004, touch
    // it; the bounds of 4 to 7 leave room for partly shown rows.
    EXPECT_LE(list.LastPaintedRows(), 700 / 170 + 3);
    EXPECT_GE(list.LastPaintedRows(), 700 / 170);
}

TEST_F(ListBoxTest, StepsMarkTheEnds) {
    Build(3, 50, {290, 400});
    list.SelectRow(0);
    // At the first row the step returns that same page and sets the mark, rather than returning
    // null.
    EXPECT_EQ(list.SelectPreviousRow(), rows[0].get());
    EXPECT_TRUE(list.FirstRowMark());
    EXPECT_EQ(list.SelectNextRow(), rows[1].get());
    EXPECT_FALSE(list.LastRowMark());
    list.SelectRow(2);
    list.SelectNextRow();
    EXPECT_TRUE(list.LastRowMark());
    list.RemoveRecord(1);
    EXPECT_EQ(list.Count(), 2);
    // rows[1] is read again after the removal, and the list's row numbers must match the new
    // positions.
    EXPECT_EQ(list.RowOf(rows[1].get()), 1);
}

}  // namespace
}  // namespace qm
