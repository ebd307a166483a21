/*
 * Tests the scroll bar in two layers. The plain functions turn a ScrollState into a track and
 * thumb layout, name the part under a point and work out the next position, so they are checked
 * with numbers alone. The widget tests then send mouse events to a real bar and watch its
 * position, its drawn pixels and what it reports: a vertical bar posts messages to its parent, a
 * horizontal one emits a signal. Posted messages arrive only when the event loop runs, so the
 * event queue is processed before the received list is compared.
 */
#include "control_test_support.h"

#include "core/base/app_message.h"
#include "controls/scroll_bar.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace qm {
namespace {

struct LayoutCase {
    const char* what;
    int barLength;
    ScrollState state;
    int trackLength, thumbLength, thumbOffset;
};

class ScrollLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScrollLayoutTest, ThumbLengthAndOffset) {
    const LayoutCase& c = GetParam();
    const ScrollLayout layout = ComputeScrollLayout(c.barLength, c.state);
    EXPECT_EQ(layout.trackLength, c.trackLength) << c.what;
    EXPECT_EQ(layout.thumbLength, c.thumbLength) << c.what;
    EXPECT_EQ(layout.thumbOffset, c.thumbOffset) << c.what;
}

// The state lists minimum, maximum, page and position. Two 13-pixel arrows leave 200 of 226 for
// the track. The thumb is 200 × 250 / 1000 = 50, which leaves 150 free, and position 375 of the
// reachable 750 gives offset 75. The thumb is never under 20 pixels here, so page 0 at position
// 1000 sits at 200 - 20 = 180. A bar of 20 cannot hold both arrows, and all three results are 0.
INSTANTIATE_TEST_SUITE_P(
    Formulas, ScrollLayoutTest,
    ::testing::Values(
        LayoutCase{"page share of the track", 226, {0, 1000, 250, 0}, 200, 50, 0},
        LayoutCase{"offset at the middle", 226, {0, 1000, 250, 375}, 200, 50, 75},
        LayoutCase{"offset at the end", 226, {0, 1000, 250, 750}, 200, 50, 150},
        LayoutCase{"position beyond the end is clamped", 226, {0, 1000, 250, 5000}, 200, 50, 150},
        LayoutCase{"negative position is clamped", 226, {0, 1000, 250, -40}, 200, 50, 0},
        LayoutCase{"small page gets 20 pixels", 226, {0, 10000, 10, 0}, 200, 20, 0},
        LayoutCase{"page 0 gets 20 pixels", 226, {0, 1000, 0, 1000}, 200, 20, 180},
        LayoutCase{"page equal to the range fills the track", 226, {0, 500, 500, 0}, 200, 200, 0},
        LayoutCase{"page beyond the range fills the track", 226, {0, 500, 900, 0}, 200, 200, 0},
        LayoutCase{"empty range with page 0", 226, {0, 0, 0, 0}, 200, 20, 0},
        LayoutCase{"minimum shifts the offset", 226, {100, 1100, 250, 475}, 200, 50, 75},
        LayoutCase{"bar too short for arrows and track", 20, {0, 1000, 100, 0}, 0, 0, 0}));

TEST(ScrollHitTest, PartsAlongTheBar) {
    // Bar 226: arrows 0..12 and 213..225; thumb 50 long at offset 75 → 88..137.
    const ScrollLayout layout = ComputeScrollLayout(226, {0, 1000, 250, 375});
    struct Case { int along; bool inside; int part; };
    const Case cases[] = {{0, true, PartFirstArrow},    {12, true, PartFirstArrow},  {13, true, PartTrackBefore},
                          {87, true, PartTrackBefore},  {88, true, PartThumb},       {137, true, PartThumb},
                          {138, true, PartTrackAfter},  {212, true, PartTrackAfter}, {213, true, PartSecondArrow},
                          {225, true, PartSecondArrow}, {226, true, PartNone},       {100, false, PartNone}};
    // The flag tells whether the pointer is within the bar's width: 100 would be on the thumb, yet
    // with false it hits nothing.
    for (const Case& c : cases) EXPECT_EQ(ScrollHitPart(layout, c.along, c.inside), c.part) << c.along;
}

TEST(ScrollActionTest, StepsAndClampsAtTheEnds) {
    struct Case { int position; int part; int expected; };
    const ScrollState base{0, 100, 20, 0};
    // An arrow moves by 5 and the track by 10. The last reachable position is maximum - page = 80,
    // so 78 + 5 stops at 80. The thumb and no part leave the position alone.
    const Case cases[] = {{50, PartFirstArrow, 45},  {50, PartSecondArrow, 55}, {50, PartTrackBefore, 40},
                          {50, PartTrackAfter, 60},  {3, PartFirstArrow, 0},    {0, PartTrackBefore, 0},
                          {78, PartSecondArrow, 80}, {80, PartTrackAfter, 80},  {50, PartThumb, 50},
                          {50, PartNone, 50}};
    for (const Case& c : cases) {
        ScrollState state = base;
        state.position = c.position;
        EXPECT_EQ(ScrollStepPosition(state, c.part), c.expected) << c.position << " part " << c.part;
    }
}

TEST(ScrollActionTest, DragMovesByRangeOverFreeTrack) {
    const ScrollState state{0, 1000, 250, 300};
    const ScrollLayout layout = ComputeScrollLayout(226, state);  // free track 150 pixels for 750 positions
    // The distance counts from the press, not from the previous move, and is added to the position
    // held at the press: 300 + 30 × 750 / 150 = 450.
    EXPECT_EQ(ScrollDragPosition(state, layout, 300, 30), 450);
    EXPECT_EQ(ScrollDragPosition(state, layout, 300, -30), 150);
    EXPECT_EQ(ScrollDragPosition(state, layout, 300, 1000), 750);
    EXPECT_EQ(ScrollDragPosition(state, layout, 300, -1000), 0);
    // Page equals range, so the thumb fills the track and the free length is 0, which must not be
    // used as a divisor.
    const ScrollState full{0, 100, 100, 0};
    EXPECT_EQ(ScrollDragPosition(full, ComputeScrollLayout(226, full), 0, 50), 0) << "no free track: no move";
}

// Collects the scroll messages a bar posts to its owner.
class Owner : public QWidget {
public:
    QList<quintptr> positions;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Type(MsgScrollOffset)) {
            // The cast is valid only after the type check above, since the event type is what
            // marks an AppMessageEvent.
            const auto* message = static_cast<AppMessageEvent*>(event);
            EXPECT_EQ(message->lParam(), 0);
            positions.append(message->wParam());
            return true;
        }
        return QWidget::event(event);
    }
};

class ScrollBarWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        owner.resize(100, 300);
        // The owner is the bar's parent: it receives the messages and deletes the bar, so the
        // fixture must not delete it.
        bar = new FScrollBar(Qt::Vertical, &owner);
        bar->setGeometry(0, 0, 13, 213);  // track 187
    }
    void drain() { QCoreApplication::processEvents(); }

    Owner owner;
    FScrollBar* bar = nullptr;
};

TEST_F(ScrollBarWidgetTest, ArrowsAndTrackPostMessage1124) {
    bar->SetRange(0, 100);
    bar->SetPage(20);
    EXPECT_EQ(bar->SetPos(50), 0);
    // The two arrow presses below cancel out (50 to 45 and back), so this layout is right again
    // for the third press, just past the thumb. SetPos itself posts nothing: the list starts with
    // 45.
    const ScrollLayout layout = bar->Layout();

    test::PressLeft(bar, {6, 5});
    test::ReleaseLeft(bar, {6, 5});
    test::PressLeft(bar, {6, 210});
    test::ReleaseLeft(bar, {6, 210});
    test::PressLeft(bar, {6, layout.thumbEnd() + 3});
    test::ReleaseLeft(bar, {6, layout.thumbEnd() + 3});
    drain();
    EXPECT_EQ(owner.positions, (QList<quintptr>{45, 50, 60}));
    EXPECT_EQ(bar->GetPos(), 60);
}

TEST_F(ScrollBarWidgetTest, NothingIsPostedAtTheEnd) {
    bar->SetRange(0, 100);
    bar->SetPage(20);
    bar->SetPos(0);
    test::PressLeft(bar, {6, 5});
    test::ReleaseLeft(bar, {6, 5});
    drain();
    // The first arrow at position 0 cannot move the thumb, and a press without a change sends no
    // message. Setting range and page sends none either.
    EXPECT_TRUE(owner.positions.isEmpty());
}

TEST_F(ScrollBarWidgetTest, ThumbDragFollowsThePointer) {
    bar->SetRange(0, 1000);
    bar->SetPage(250);
    const ScrollLayout layout = bar->Layout();  // thumb 46, free track 141
    const int y = layout.thumbStart() + 5;
    test::PressLeft(bar, {6, y});
    EXPECT_EQ(bar->PressedPart(), PartThumb);
    // 47 pixels are a third of the free 141, so the position becomes a third of 750, which is 250.
    test::MoveMouse(bar, {6, y + 47});
    EXPECT_EQ(bar->GetPos(), 750 * 47 / (layout.trackLength - layout.thumbLength));
    test::MoveMouse(bar, {6, y + 500});
    EXPECT_EQ(bar->GetPos(), 750);
    test::ReleaseLeft(bar, {6, y + 500});
    drain();
    // last() needs a non-empty list, so the test stops here if nothing arrived.
    ASSERT_FALSE(owner.positions.isEmpty());
    EXPECT_EQ(owner.positions.last(), 750u) << "never beyond maximum - page";
}

TEST_F(ScrollBarWidgetTest, HeldTrackRepeatsEvery100msUntilTheThumbReachesThePointer) {
    bar->SetRange(0, 200);
    bar->SetPage(20);  // thumb 20 on a free track of 167 pixels
    // At y = 100 the thumb covers the pointer from position 80 on (offset 74: 87..106).
    QElapsedTimer clock;
    clock.start();
    test::PressLeft(bar, {6, 100});
    EXPECT_EQ(bar->GetPos(), 10) << "the press acts at once";
    // At 70 the offset is 167 × 70 / 180 = 64 and the thumb covers 77 to 96, still short of 100,
    // so one more step is due. qWaitFor runs the event loop, without which the repeat timer could
    // not fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->GetPos() == 80; }, 5000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 600) << "seven repeats at 100 ms";
    // Long enough for three more repeats if the timer were still running.
    QTest::qWait(350);
    EXPECT_EQ(bar->GetPos(), 80) << "stopped once the thumb is under the pointer";
    test::ReleaseLeft(bar, {6, 100});
    drain();
    EXPECT_EQ(owner.positions, (QList<quintptr>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(ScrollBarWidgetTest, ReleaseStopsTheRepeat) {
    bar->SetRange(0, 200);
    bar->SetPage(20);
    test::PressLeft(bar, {6, 205});
    test::ReleaseLeft(bar, {6, 205});
    // The press already moved the bar by 5. Three repeat intervals pass here, so a timer that
    // survived the release would show as a larger position.
    QTest::qWait(300);
    EXPECT_EQ(bar->GetPos(), 5);
}

TEST_F(ScrollBarWidgetTest, PointerLeavingThePartPausesTheRepeat) {
    bar->SetRange(0, 200);
    bar->SetPage(20);
    test::PressLeft(bar, {6, 205});      // second arrow
    test::MoveMouse(bar, {6, 150});      // now over the track, still held
    QTest::qWait(300);
    // Neither the arrow's steps of 5 go on nor do the track's steps of 10 begin: the press stays
    // tied to the part it started on.
    EXPECT_EQ(bar->GetPos(), 5);
    test::ReleaseLeft(bar, {6, 150});
}

TEST(ScrollBarHorizontalTest, HorizontalBarReportsThroughItsSignal) {
    test::EnsureApplication();
    Owner owner;
    // Declared after its parent, so it is destroyed first and takes itself off the parent's child
    // list; in the other order the parent would delete an object on the stack.
    FScrollBar bar(Qt::Horizontal, &owner);
    bar.setGeometry(0, 0, 213, 13);
    bar.SetRange(0, 100);
    bar.SetPage(10);
    QSignalSpy horizontal(&bar, &FScrollBar::horizontalScroll);
    test::PressLeft(&bar, {208, 6});
    test::ReleaseLeft(&bar, {208, 6});
    // Gives a wrongly posted message the chance to arrive; otherwise the empty list at the end
    // would prove nothing.
    QCoreApplication::processEvents();
    ASSERT_EQ(horizontal.count(), 1);
    EXPECT_EQ(horizontal.first().first().toInt(), 5);
    EXPECT_TRUE(owner.positions.isEmpty()) << "1124 is the vertical bar's message";
}

// A skin whose cells are solid colours: column c, row r has red = 40 c + 10, green = 60 r.
QString writeCellSkin(const QString& name) {
    // Five columns by four rows of 13-pixel cells. The largest values are red 170 and green 180,
    // so no colour is clipped and no two cells look alike.
    QImage skin(5 * 13, 4 * 13, QImage::Format_RGB32);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 4; ++r)
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 13; ++x) skin.setPixelColor(c * 13 + x, r * 13 + y, QColor(40 * c + 10, 60 * r, 0));
    const QString path = test::PictureDir() + "/" + name;
    // The format follows from the name's ending. Callers pass .bmp, which keeps colours exact, so
    // pixels can be compared for equality.
    skin.save(path);
    return path;
}

TEST_F(ScrollBarWidgetTest, DrawsCellsByPartAndState) {
    ASSERT_TRUE(bar->LoadSkin(writeCellSkin("cells.bmp")));
    EXPECT_EQ(bar->CellSize(), QSize(13, 13));
    bar->SetRange(0, 200);
    bar->SetPage(20);
    bar->SetPos(100);
    const ScrollLayout layout = bar->Layout();
    // Columns are first arrow, second arrow, thumb and track; rows are normal, hovered and
    // pressed.
    const auto cell = [](int column, int row) { return QColor(40 * column + 10, 60 * row, 0); };
    EXPECT_EQ(test::PixelAt(bar, {6, 6}), cell(0, 0));
    EXPECT_EQ(test::PixelAt(bar, {6, 206}), cell(1, 0));
    EXPECT_EQ(test::PixelAt(bar, {6, 20}), cell(3, 0));
    EXPECT_EQ(test::PixelAt(bar, {6, layout.thumbStart() + 1}), cell(2, 0));

    test::MoveMouse(bar, {6, 6});
    EXPECT_EQ(test::PixelAt(bar, {6, 6}), cell(0, 1)) << "hovered arrow";
    test::PressLeft(bar, {6, 206});
    EXPECT_EQ(test::PixelAt(bar, {6, 206}), cell(1, 2)) << "pressed arrow";
    // The pointer went from the first arrow to the second, so the first must fall back to its
    // normal cell.
    EXPECT_EQ(test::PixelAt(bar, {6, 6}), cell(0, 0));
    test::ReleaseLeft(bar, {6, 206});
    // A release leaves the pointer over the arrow. Leaving the widget is what clears the hot part
    // and brings the normal cell back.
    test::LeaveWidget(bar);
    EXPECT_EQ(bar->HotPart(), PartNone);
    EXPECT_EQ(test::PixelAt(bar, {6, 206}), cell(1, 0));
}

TEST_F(ScrollBarWidgetTest, FailedLoadKeepsThePreviousSkin) {
    ASSERT_TRUE(bar->LoadSkin(writeCellSkin("keep.bmp")));
    const QColor before = test::PixelAt(bar, {6, 6});
    EXPECT_FALSE(bar->LoadSkin(test::PictureDir() + "/missing.bmp"));
    EXPECT_TRUE(bar->HasSkin());
    EXPECT_EQ(test::PixelAt(bar, {6, 6}), before);
}

}  // namespace
}  // namespace qm
