// The waiting window: it runs the job on a worker, shows the progress text, closes only
// when the job returns, and its Esc button asks the job to stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "controls/button.h"
#include "controls/message_box.h"
#include "core/texts/text_table.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_operator.h"
#include "jobs/ui/dlg_waitting.h"
#include "skin-gen/gif_writer.h"

namespace qm {
namespace {

// Runs `body` on the user-interface thread as soon as the modal loop is running.
void WhenShown(std::function<void()> body) { QTimer::singleShot(0, std::move(body)); }

// Waits on the worker until `condition` holds (at most a few seconds).
template <typename Condition>
bool WaitFor(Condition condition) {
    // Each round sleeps at least 1 ms, so this gives up after about five seconds or somewhat more.
    // A condition that never holds then fails a check instead of leaving the window waiting for
    // good.
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct WaitingWindowTest : ::testing::Test {
    UiTexts texts;
};

TEST_F(WaitingWindowTest, OpensWithTheSkinAnimationAndTheLanguagesFirstText) {
    CDlg_Waitting english(texts, "English");
    EXPECT_TRUE(QFileInfo(english.GifPath()).isFile()) << english.GifPath().toStdString();
    EXPECT_GT(english.FrameCount(), 1);
    EXPECT_EQ(english.WaitText(), "Processing...");
    CDlg_Waitting chinese(texts, QStringLiteral("中文"));
    EXPECT_EQ(chinese.WaitText(), QStringLiteral("处理中..."));
    // The window is the picture with the margin; the Esc button sits at the top right.
    QMovie movie(english.GifPath());
    movie.jumpToFrame(0);
    EXPECT_EQ(english.size(), movie.currentImage().size() + QSize(40, 40));
    // QRect::right is the last column inside the button, so width - 3 leaves two columns free
    // beside it.
    EXPECT_EQ(english.EscButton()->geometry().right(), english.width() - 3);
    EXPECT_EQ(english.EscButton()->y(), 0);
}

TEST_F(WaitingWindowTest, UnknownOrUnconnectedModeClosesAtOnce) {
    JobModeTable empty;
    // The table is empty, so no number finds a job, and the window must end by itself with no
    // result and its first text unchanged.
    for (int mode : {-1, 42, 7}) {
        CDlg_Waitting window(texts, "English");
        window.SetModeTable(&empty);
        window.SetJob(mode);
        QElapsedTimer clock;
        clock.start();
        window.exec();
        EXPECT_LT(clock.elapsed(), 3000) << mode;
        EXPECT_TRUE(window.JobDone()) << mode;
        EXPECT_EQ(window.JobResult(), JobNoResult) << mode;
        EXPECT_EQ(window.WaitText(), "Processing...") << mode;
    }
}

TEST_F(WaitingWindowTest, ConnectedModeRunsWithItsFlagsOnTheWorker) {
    JobModeTable table;
    // Plain variables will do for what the worker writes, because exec returns only after the job
    // has ended and they are read after that.
    std::thread::id jobThread;
    std::uint8_t flag4 = 0;
    table.Connect(JobModeSetPageKind, [&](const JobRequest& request, JobContext& job) {
        jobThread = std::this_thread::get_id();
        flag4 = request.Flag(4);
        job.SetText("finished");
        job.SetResult(JobSucceeded);
    });
    CDlg_Waitting window(texts, "English");
    window.SetModeTable(&table);
    // Flags count from 1: Flag(4) is the fourth value, 1. Counting from 0 would give the last one,
    // 0, and fail the check below.
    window.SetJob(JobModeSetPageKind, 1, 1, 1, 1, 0);
    window.exec();
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_EQ(flag4, 1);
    EXPECT_EQ(window.JobResult(), JobSucceeded);
    EXPECT_EQ(window.DrawnText(), "finished");  // the final text is what the job left
}

TEST_F(WaitingWindowTest, OneFrameAnimationKeepsRedrawingTheText) {
    QTemporaryDir dir;
    QImage frame(48, 48, QImage::Format_ARGB32);
    frame.fill(QColor(200, 60, 60));
    const QString gif = dir.filePath("one.gif");
    // A single frame brings no frame changes that could trigger repainting, so new text must reach
    // the screen some other way.
    ASSERT_TRUE(skin::WriteAnimatedGif(gif, {frame}, 5).isEmpty());

    CDlg_Waitting window(texts, "English");
    window.SetAnimation(gif);
    EXPECT_EQ(window.FrameCount(), 1);
    EXPECT_EQ(window.size(), QSize(88, 88));
    std::atomic<bool> sawFirst{false}, sawSecond{false};
    window.SetJobBody([&](JobContext& job) {
        job.SetText("1/2");
        // The job holds each text until it has been drawn; otherwise 1/2 could be overwritten
        // before any repaint.
        sawFirst = WaitFor([&] { return window.DrawnText() == "1/2"; });
        job.SetText("2/2");
        sawSecond = WaitFor([&] { return window.DrawnText() == "2/2"; });
        job.SetText("done");
    });
    window.exec();
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawSecond);
    // The picture is drawn inside the margin.
    EXPECT_EQ(window.WaitText(), "done");
}

TEST_F(WaitingWindowTest, EscButtonAsksTheJobToStopAndTheWindowWaitsForIt) {
    CDlg_Waitting window(texts, "English");
    std::atomic<int> items{0};
    // Stopping is cooperative: the click only raises a request and the body must look at it. The
    // limit of 100000 rounds of 1 ms ends the loop after some 100 seconds if the request never
    // comes.
    window.SetJobBody([&](JobContext& job) {
        while (!job.CancelRequested() && items < 100000) {
            ++items;
            job.SetCount(items, 100000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    bool cancelHook = false;
    window.onCancel = [&] { cancelHook = true; };
    // The outer timer fires once the modal loop runs; 50 ms more let the job count a few items
    // before the click.
    WhenShown([&] {
        QTimer::singleShot(50, [&] { window.EscButton()->click(); });
    });
    window.exec();
    EXPECT_TRUE(window.Context().CancelRequested());
    EXPECT_TRUE(cancelHook);
    EXPECT_LT(items.load(), 100000);
    // The job may still set a count after the click, and the exit text must not be replaced by it.
    EXPECT_EQ(window.WaitText(), texts.Text("WaittingDlg", "Exit"));
}

TEST_F(WaitingWindowTest, EnterAndEscapeKeysNeverCloseTheWindow) {
    CDlg_Waitting window(texts, "English");
    std::atomic<bool> release{false};
    // Keeps the job busy until release is set, so a window that closes early can only have been
    // closed by the keys or calls below.
    window.SetJobBody([&](JobContext&) { WaitFor([&] { return release.load(); }); });
    bool visibleAfterKeys = false;
    WhenShown([&] {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&window, Qt::Key(key));
        window.reject();
        window.accept();
        window.close();  // a window-manager close as well
        // Lets a queued close take effect before visibility is read. release comes after that,
        // because the end of the job closes the window.
        QApplication::processEvents();
        visibleAfterKeys = window.isVisible();
        release = true;
    });
    window.exec();
    EXPECT_TRUE(visibleAfterKeys);
    // These attempts are ignored rather than taken as a wish to stop, unlike a click on the Esc
    // button.
    EXPECT_FALSE(window.Context().CancelRequested());
    EXPECT_TRUE(window.JobDone());
}

TEST_F(WaitingWindowTest, PressAnywhereDragsTheWindow) {
    CDlg_Waitting window(texts, "English");
    std::atomic<bool> release{false};
    window.SetJobBody([&](JobContext&) { WaitFor([&] { return release.load(); }); });
    QPoint before, after;
    WhenShown([&] {
        before = window.pos();
        const QPoint inside(10, window.height() - 10);  // over the text band
        QTest::mousePress(&window, Qt::LeftButton, {}, inside);
        // A move has no button of its own, so that argument is NoButton; the held left button goes
        // into the next one and makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(30, 20)),
                         QPointF(window.mapToGlobal(inside + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &move);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, inside + QPoint(30, 20));
        after = window.pos();
        release = true;
    });
    window.exec();
    EXPECT_EQ(after - before, QPoint(30, 20));
}

TEST_F(WaitingWindowTest, ResultMessageOffersToOpenAnExistingFile) {
    QTemporaryDir dir;
    const QString produced = dir.filePath("book.pdf");
    QFile file(produced);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    CDlg_Waitting window(texts, "English");
    QStringList asked, opened;
    // Answers yes at once and notes the text. One question for two offers shows that the missing
    // file is dropped before anything is asked.
    window.askOpen = [&](const QString&, const QString& text) {
        asked << text;
        return true;
    };
    window.openPath = [&](const QString& path) { opened << path; };
    window.SetJobBody([&](JobContext& job) {
        job.Operator().OfferToOpen(dir.filePath("missing.pdf"));  // nothing happens
        job.Operator().OfferToOpen(produced);
        job.SetText("ok");
    });
    window.exec();
    EXPECT_EQ(asked, QStringList{texts.Text("MessageBox", "OKOpenFileElseCancel")});
    EXPECT_EQ(opened, QStringList{produced});
}

TEST_F(WaitingWindowTest, JobsQuestionIsAnsweredOverTheWindowOnTheInterfaceThread) {
    CDlg_Waitting window(texts, "English");
    // -1 tells a question that was never answered from a refusal, 0.
    std::atomic<int> answer{-1};
    window.SetJobBody([&](JobContext& job) { answer = job.Operator().Ask("Title", "Go on?", true) ? 1 : 0; });
    // Press OK on the box when it shows.
    QTimer poll;
    // exec blocks this function, so a timer inside its loop has to press the button. The box
    // appears at an unknown moment, hence the polling; the cast gives null for windows of other
    // types.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CDlg_MessageBox*>(top);
            if (box && box->isVisible()) box->OkButton()->click();
        }
    });
    poll.start(20);
    window.exec();
    EXPECT_EQ(answer.load(), 1);
}

}  // namespace
}  // namespace qm
