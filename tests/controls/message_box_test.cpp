/*
 * Tests the message box in two ways. Layout tests set its public fields, show it without a modal
 * loop and read the geometry of its parts. Result tests call the blocking static Show, so they
 * first plant a timer that finds the open box and acts on it from inside the modal loop. The last
 * test calls Show from a worker thread while the interface thread keeps handling events.
 */
#include "control_test_support.h"

#include "controls/button.h"
#include "controls/control_texts.h"
#include "controls/message_box.h"
#include "controls/picture_ctrl.h"
#include "controls/static_label.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qm {
namespace {

// Runs `action` on the first message box that shows up, from inside its modal loop.
void WhenBoxShows(std::function<void(CDlg_MessageBox*)> action) {
    // Has to be called before the box opens, because Show blocks its caller. The timer first fires
    // in the box's own event loop, and each call serves one box. action is copied into the lambda
    // since this function returns long before it runs.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CDlg_MessageBox*>(widget);
            if (box && box->isVisible()) {
                // Stopped before the action, so an action that runs events cannot trigger it
                // again. deleteLater is used because the timer's own handler is still running and
                // holds action.
                poll->stop();
                poll->deleteLater();
                action(box);
                return;
            }
        }
    });
    poll->start(10);
}

// A pointer move with the left button held, as during a drag.
void dragTo(QWidget* widget, QPoint point) {
    // MoveMouse passes on the application's record of held buttons; a drag needs the left button
    // set whatever that record says.
    QMouseEvent event(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* button) {
    test::PressLeft(button, {5, 5});
    test::ReleaseLeft(button, {5, 5});
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureApplication(); }
};

TEST_F(MessageBoxTest, OneButtonShowsACentredOk) {
    CDlg_MessageBox box;
    box.m_strMessage = "Fail To Rename";
    box.m_bTwoButtons = false;
    box.show();
    EXPECT_TRUE(box.CancelButton()->isHidden());
    EXPECT_FALSE(box.OkButton()->isHidden());
    // One pixel of tolerance covers the rounding of the integer halves.
    EXPECT_LE(std::abs(box.OkButton()->geometry().center().x() - box.width() / 2), 1);
    EXPECT_EQ(box.focusWidget(), box.OkButton()) << "focus starts on OK";
}

TEST_F(MessageBoxTest, DraggingTheTitleBandMovesTheBoxAndTheBodyDoesNot) {
    CDlg_MessageBox box;
    box.m_strMessage = "Fail To Rename";
    box.show();
    box.move(100, 100);
    const QPoint start = box.pos();
    // Positions are sent in box pixels with the screen position of the moment, as a
    // pointer that moves with the box would give them.
    test::PressLeft(&box, {60, 10});
    // With the box at (100, 100) the pointer goes from (160, 110) to (190, 130) on the screen, so
    // the box moves by (30, 20).
    dragTo(&box, {90, 30});
    // The box has moved by now, so the same box position means (220, 150) on the screen; the
    // release must not be taken as a further move.
    test::ReleaseLeft(&box, {90, 30});
    EXPECT_EQ(box.pos(), start + QPoint(30, 20));

    const QPoint moved = box.pos();
    test::PressLeft(&box, {60, 80});  // below the title band
    dragTo(&box, {90, 120});
    test::ReleaseLeft(&box, {90, 120});
    EXPECT_EQ(box.pos(), moved);

    // y = 10 is within the title band, so only the missing press keeps the box still.
    dragTo(&box, {10, 10});  // after the release nothing moves
    EXPECT_EQ(box.pos(), moved);
}

TEST_F(MessageBoxTest, TwoButtonsSitSideBySide) {
    // m_bTwoButtons is left alone: two buttons are the default.
    CDlg_MessageBox box;
    box.m_strMessage = "Do you want to save?";
    box.show();
    const QRect ok = box.OkButton()->geometry(), cancel = box.CancelButton()->geometry();
    EXPECT_FALSE(box.CancelButton()->isHidden());
    EXPECT_EQ(ok.top(), cancel.top());
    EXPECT_LT(ok.right(), cancel.left());
    EXPECT_LE(std::abs((ok.left() + cancel.right()) / 2 - box.width() / 2), 1) << "the pair is centred";
    // The last column is width - 1, so this leaves one free column at the right edge.
    EXPECT_EQ(box.CloseButton()->geometry().right(), box.width() - 2) << "close button in the top-right corner";
    EXPECT_EQ(box.focusWidget(), box.OkButton());
}

TEST_F(MessageBoxTest, BackslashNBecomesALineBreak) {
    // In the source "\\n" stands for two characters, a backslash and an n, not for a line break.
    const QString raw = "Invalid image\\nPlease choose a valid image";
    EXPECT_EQ(CDlg_MessageBox::ExpandLineBreaks(raw), "Invalid image\nPlease choose a valid image");
    EXPECT_EQ(CDlg_MessageBox::ExpandLineBreaks("a\\nb\\nc"), "a\nb\nc");
    // There is no way to escape the pair: a path such as C:\new is broken after the colon as well.
    EXPECT_EQ(CDlg_MessageBox::ExpandLineBreaks("C:\\new"), "C:\new") << "every backslash-n pair";

    CDlg_MessageBox oneLine, twoLines;
    oneLine.m_strMessage = "Invalid image";
    twoLines.m_strMessage = raw;
    oneLine.show();
    twoLines.show();
    EXPECT_EQ(twoLines.MessageLabel()->text(), "Invalid image\nPlease choose a valid image");
    const int lineHeight = QFontMetrics(twoLines.MessageLabel()->LabelFont()).lineSpacing();
    EXPECT_GE(twoLines.MessageLabel()->height(), 2 * lineHeight);
    EXPECT_LT(oneLine.MessageLabel()->height(), 2 * lineHeight);
}

TEST_F(MessageBoxTest, LongTextWrapsByWidthAndGrowsTheBox) {
    CDlg_MessageBox shortBox, longBox;
    shortBox.m_strMessage = "Fail to save";
    longBox.m_strMessage = QString("are you sure to remove images that selected ").repeated(6);
    shortBox.show();
    longBox.show();
    // The width is fixed, so longer text can only make the box higher, and the label still has to
    // end above the buttons.
    EXPECT_EQ(longBox.width(), shortBox.width());
    EXPECT_GT(longBox.height(), shortBox.height());
    EXPECT_LE(longBox.MessageLabel()->geometry().right(), longBox.width());
    EXPECT_LT(longBox.MessageLabel()->geometry().bottom(), longBox.OkButton()->geometry().top());
}

TEST_F(MessageBoxTest, IconKinds) {
    struct Case { int kind; bool shown; };
    // Only kinds 0 and 1 have an icon; any other number, negative ones included, hides it.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
        CDlg_MessageBox box;
        box.m_nIconKind = c.kind;
        box.show();
        EXPECT_EQ(!box.IconPicture()->isHidden(), c.shown) << c.kind;
        // Without an icon the text starts where the icon would have been.
        if (!c.shown) {
            // A hidden widget keeps its geometry, so the icon's x still marks where it would have
            // been.
            EXPECT_LT(box.MessageLabel()->x(), box.IconPicture()->x() + 10);
        }
    }
}

TEST_F(MessageBoxTest, ResultsOfOkCancelCloseAndEscape) {
    struct Case { const char* what; std::function<void(CDlg_MessageBox*)> act; int result; };
    const Case cases[] = {
        {"OK", [](CDlg_MessageBox* b) { click(b->OkButton()); }, QDialog::Accepted},
        {"Cancel", [](CDlg_MessageBox* b) { click(b->CancelButton()); }, QDialog::Rejected},
        {"close", [](CDlg_MessageBox* b) { click(b->CloseButton()); }, QDialog::Rejected},
        {"Esc", [](CDlg_MessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, QDialog::Rejected},
        {"Enter on focused OK", [](CDlg_MessageBox* b) { QTest::keyClick(b->OkButton(), Qt::Key_Return); }, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        // Planted first, as Show returns only after this action has closed the box.
        WhenBoxShows(c.act);
        EXPECT_EQ(CDlg_MessageBox::Show(nullptr, "Do you want to save?", "Tooltip"), c.result) << c.what;
    }
}

TEST_F(MessageBoxTest, ButtonWordsComeFromTheTextTable) {
    {
        CDlg_MessageBox box;
        EXPECT_EQ(box.OkButton()->text(), "OK");
        EXPECT_EQ(box.CancelButton()->text(), "Cancel");
    }
    // The lookup is shared by all controls and is called with the built-in word as fallback.
    SetControlTextLookup([](const QString& section, const QString& key, const QString& fallback) -> QString {
        if (section == "MessageBox" && key == "MBConfirm") return "确定";
        return fallback;  // no words in the table: the built-in word
    });
    CDlg_MessageBox box;
    // Resetting it right after construction keeps it from later tests and shows that the box read
    // its words in the constructor.
    SetControlTextLookup({});
    EXPECT_EQ(box.OkButton()->text(), "确定");
    EXPECT_EQ(box.CancelButton()->text(), "Cancel");
}

TEST_F(MessageBoxTest, AWorkerAsksTheInterfaceThreadAndWaits) {
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    std::atomic<bool> ranOnUiThread{false};
    // The timer is created here, on the interface thread, so the action runs there too and can
    // touch the widgets.
    WhenBoxShows([&](CDlg_MessageBox* box) {
        ranOnUiThread = box->thread() == QApplication::instance()->thread();
        EXPECT_TRUE(box->CancelButton()->isHidden());
        click(box->OkButton());
    });
    std::thread worker([&] {
        result = CDlg_MessageBox::Show(nullptr, "Fail to auto general curve dot", "Warning", false, 1);
        done = true;
    });
    // The interface thread has to keep handling events while the worker waits for its answer;
    // joining straight away would leave both waiting for each other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_TRUE(ranOnUiThread);
    EXPECT_EQ(result, QDialog::Accepted);
}

}  // namespace
}  // namespace qm
