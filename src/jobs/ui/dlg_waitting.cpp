/*
 * Runs a job on a worker thread while a frameless modal window shows an animation and the job's
 * current text. The first show starts the worker; from then on a timer draws frame after frame
 * into a back buffer that painting only copies. Window and worker share the job context, which
 * carries the text one way and the cancel request the other. Questions from the job reach the
 * user-interface thread through the operator object. When the body ends, a queued call draws the
 * final text, holds it for a while and then closes the window, unless a question is still open.
 */
#include "jobs/ui/dlg_waitting.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "controls/button.h"
#include "controls/message_box.h"
#include "controls/skin_path.h"
#include "controls/window_drag.h"
#include "core/base/app_message.h"
#include "core/log/app_log.h"
#include "core/texts/text_table.h"
#include "jobs/runner/job_operator.h"

namespace qm {
namespace {

const QColor kBackground(70, 70, 70);
constexpr int kTextPoints = 10;
// Lower limit for the frame timer, so a picture with a very short delay does not keep the
// interface thread busy redrawing.
constexpr int kMinFrameDelayMs = 20;
constexpr int kStillFrameDelayMs = 100;  // a picture without a delay of its own

// Message 10013 carries the produced file's path.
class OpenResultEvent : public QEvent {
public:
    explicit OpenResultEvent(QString path)
        : QEvent(static_cast<QEvent::Type>(MsgOcrFileProduced)), path(std::move(path)) {}
    QString path;
};

// Runs `call` on the thread of `context` and waits for it; runs it directly when
// already there.
template <typename Call>
auto OnUiThread(QObject* context, Call call) -> decltype(call()) {
    using Result = decltype(call());
    // A blocking queued call to the caller's own thread would wait for itself forever, hence the
    // direct call. Without an application object there is no event loop to deliver it either.
    if (!QCoreApplication::instance() || QThread::currentThread() == context->thread()) return call();
    // The result is created before the call, so the callable must return a default-constructible
    // value; callers with nothing to return give back true.
    Result result{};
    // Capturing by reference works because this thread stays blocked, with its locals alive, until
    // the call has run.
    QMetaObject::invokeMethod(context, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace

// The operator of a windowed job: message boxes and dialogs over the job window, shown
// by the user-interface thread while the worker waits for the answer.
class CDlg_Waitting::WindowOperator : public JobOperator {
public:
    explicit WindowOperator(CDlg_Waitting* window) : m_window(window) {}

    bool Ask(const QString& title, const QString& text, bool twoButtons) override {
        return CDlg_MessageBox::Show(m_window, text, title, twoButtons) == QDialog::Accepted;
    }
    QString ChooseSaveFile(const QString& title, const QString& startPath, const QString& filter) override {
        return OnUiThread(m_window, [&] { return QFileDialog::getSaveFileName(m_window, title, startPath, filter); });
    }
    QString ChooseFolder(const QString& title, const QString& startFolder) override {
        return OnUiThread(m_window, [&] { return QFileDialog::getExistingDirectory(m_window, title, startFolder); });
    }
    QStringList ChooseFiles(const QString& title, const QString& startFolder, const QString& filter) override {
        return OnUiThread(m_window,
                          [&] { return QFileDialog::getOpenFileNames(m_window, title, startFolder, filter); });
    }
    // Posted rather than waited for: the job goes on while the question is open, which is why the
    // window counts its open boxes.
    void OfferToOpen(const QString& path) override { PostOpenResult(m_window, path); }
    void OpenPath(const QString& path) override {
        OnUiThread(m_window, [&] {
            if (m_window->openPath) m_window->openPath(path);
            return true;
        });
    }
    void RunOnInterfaceThread(const std::function<void()>& work) override {
        OnUiThread(m_window, [&] {
            work();
            return true;
        });
    }
    void OcrProgress(int percent) override {
        // Message 1025 goes to the main window, the job window's owner.
        QWidget* owner = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
        // The event queue takes ownership of the event and the worker does not wait. A job window
        // without a parent reports no progress.
        if (owner) QCoreApplication::postEvent(owner, new AppMessageEvent(MsgOcrProgress, 0, percent));
    }

private:
    CDlg_Waitting* m_window;
};

// The context receives a raw pointer to the window's own operator, so the operator has to be
// constructed before the context and stay alive as long as the context may use it.
CDlg_Waitting::CDlg_Waitting(const UiTexts& texts, const QString& languageMode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_texts(texts),
      m_ownOperator(std::make_unique<WindowOperator>(this)),
      m_context(std::make_unique<JobContext>(m_ownOperator.get())),
      m_table(&JobModeTable::Shared()),
      m_frameTimer(new QTimer(this)),
      m_esc(new FButton(this)) {
    setObjectName(QStringLiteral("CDlg_Waitting"));
    setModal(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowOpacity(225.0 / 255.0);
    m_context->SetText(languageMode == QStringLiteral("中文") ? QStringLiteral("处理中...")
                                                               : QStringLiteral("Processing..."));
    askOpen = [this](const QString& title, const QString& text) {
        return CDlg_MessageBox::Show(this, text, title, true) == QDialog::Accepted;
    };
    openPath = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // Fixes the window size, which the button's position depends on. The button has no pictures
    // yet, so PlaceEscButton runs again below once they are set.
    SetAnimation(SkinPath(QStringLiteral("loading/loading.gif")));

    m_esc->setProperty("controlId", int(IdEsc));
    m_esc->setFocusPolicy(Qt::NoFocus);
    m_esc->SetPictures(SkinPath(QStringLiteral("SystemButton/close_normal_2.png")),
                       SkinPath(QStringLiteral("SystemButton/close_hover_2.png")),
                       SkinPath(QStringLiteral("SystemButton/close_down_2.png")),
                       SkinPath(QStringLiteral("SystemButton/close_normal_2.png")));
    m_esc->setToolTip(QStringLiteral("Esc"));
    PlaceEscButton();
    connect(m_esc, &FButton::clicked, this, &CDlg_Waitting::OnCancelButton);

    // Single shot, because each frame has its own delay: NextFrame starts the timer again every
    // time.
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, &CDlg_Waitting::NextFrame);
    new WindowDrag(this);
}

CDlg_Waitting::~CDlg_Waitting() {
    // The job may still need the user-interface thread (a question, a dialog): a window
    // destroyed early asks it to stop and waits; its operator stays valid until then.
    m_context->RequestCancel();
    m_worker.Join();
}

// Replaces only the mode and the flags; other fields keep what an earlier SetJobRequest stored.
// StartJob copies the request, so a call after the start does not reach the running job.
void CDlg_Waitting::SetJob(int mode, std::uint8_t flag1, std::uint8_t flag2, std::uint8_t flag3, std::uint8_t flag4,
                           std::uint8_t flag5) {
    m_request.WMode = mode;
    m_request.flags = {flag1, flag2, flag3, flag4, flag5};
}

void CDlg_Waitting::SetJobRequest(const JobRequest& request) { m_request = request; }

// A body set here takes the place of the request and the mode table when the job starts.
void CDlg_Waitting::SetJobBody(JobBody body) { m_body = std::move(body); }

void CDlg_Waitting::SetOperator(JobOperator* op) {
    // Ignored once the job runs, as the worker may be using the current operator. Null brings back
    // the window's own one.
    if (!m_started) m_context->SetOperator(op ? op : m_ownOperator.get());
}

void CDlg_Waitting::SetAnimation(const QString& gifPath) {
    // The size, mask and back buffer all follow from the picture, so it can't change while frames
    // are being drawn.
    if (m_started) return;
    delete m_movie;
    m_movie = nullptr;
    m_gifPath = gifPath;
    QSize picture(64, 64);  // the text alone when there is no picture
    if (QFileInfo::exists(gifPath)) {
        m_movie = new QMovie(gifPath, QByteArray(), this);
        // Frames are reached by jumping and repeat in a loop, so they stay decoded.
        m_movie->setCacheMode(QMovie::CacheAll);
        if (m_movie->isValid() && m_movie->jumpToFrame(0)) picture = m_movie->currentImage().size();
    }
    // The window is the picture with a margin all round; the text band is the bottom
    // half of the margin.
    setFixedSize(picture.width() + kMarginPx, picture.height() + kMarginPx);
    // The buffer must match the window size, since paintEvent copies it unscaled.
    m_backBuffer = QImage(size(), QImage::Format_RGB32);
    m_backBuffer.fill(kBackground);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 4, 4);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    PlaceEscButton();
}

void CDlg_Waitting::PlaceEscButton() {
    // Half the size of its pictures, at the top right.
    const QPixmap& normal = m_esc->PictureAt(FButton::PicNormal);
    // Without a picture 24 by 24 is assumed, which gives a button of 12 by 12, two pixels from the
    // right edge.
    const QSize picture = normal.isNull() ? QSize(24, 24) : normal.size();
    m_esc->setFixedSize(picture / 2);
    m_esc->move(width() - picture.width() / 2 - 2, 0);
}

int CDlg_Waitting::FrameCount() const { return m_movie && m_movie->isValid() ? m_movie->frameCount() : 0; }

void CDlg_Waitting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window hidden and shown again does not start a second job.
    if (!m_started) StartJob();
}

void CDlg_Waitting::StartJob() {
    // Set first: from here on SetOperator and SetAnimation have no effect.
    m_started = true;
    AppLog::Global().Write("Draw_GdiPlus() begin");
    m_esc->show();
    NextFrame();
    JobBody body = m_body;
    if (!body) {
        const JobModeTable* table = m_table;
        const JobRequest request = m_request;
        // Captures copies of the table pointer and the request, so the worker does not read the
        // window's members.
        body = [table, request](JobContext& context) {
            if (table) RunJobRequest(request, context, *table);
        };
    }
    QPointer<CDlg_Waitting> self(this);
    // FinishJob joins the worker, so it must not run on the worker itself; the queued call moves
    // it to the window's thread. The guarded pointer turns null when the window is destroyed.
    m_worker.Start(std::move(body), *m_context, [self] {
        // Queued to the user-interface thread; the worker never touches the window.
        if (self) QMetaObject::invokeMethod(self, &CDlg_Waitting::FinishJob, Qt::QueuedConnection);
    });
}

// Draws the current frame first and then moves the movie on, so the next tick shows the following
// one. The movie is never started; this timer alone drives it.
void CDlg_Waitting::NextFrame() {
    if (m_finished) return;
    QPainter painter(&m_backBuffer);
    painter.fillRect(m_backBuffer.rect(), kBackground);
    const int half = kMarginPx / 2;
    int delay = kStillFrameDelayMs;
    if (m_movie && m_movie->isValid()) {
        painter.drawImage(QPoint(half, half), m_movie->currentImage());
        const int frames = m_movie->frameCount();
        if (frames > 1) {
            // Wraps at the end: with 12 frames, frame 11 is followed by (11 + 1) % 12 = 0.
            const int next = (m_movie->currentFrameNumber() + 1) % frames;
            m_movie->jumpToFrame(next);
            delay = m_movie->nextFrameDelay() > 0 ? m_movie->nextFrameDelay() : kStillFrameDelayMs;
        } else if (m_movie->nextFrameDelay() > 0) {
            delay = m_movie->nextFrameDelay();  // one frame: redrawn with its own delay
        }
    }
    // Read anew on each tick, so a text set by the job appears with the next frame.
    m_drawnText = m_context->Text();
    DrawText(painter, QRect(0, height() - half, width(), half), m_drawnText, kTextPoints);
    painter.end();
    update();
    // A delay of 10 ms is raised to 20, while a missing one has already become 100.
    m_frameTimer->start(std::max(delay, kMinFrameDelayMs));
}

void CDlg_Waitting::FinishJob() {
    if (m_finished) return;
    // Stops a late NextFrame from drawing over the final text, and makes a second call return at
    // once.
    m_finished = true;
    m_worker.Join();
    m_frameTimer->stop();
    m_esc->hide();
    QPainter painter(&m_backBuffer);
    painter.fillRect(m_backBuffer.rect(), kBackground);
    m_drawnText = m_context->Text();
    // The final text gets the whole window and the font size chosen by the job, as the animation
    // is gone.
    DrawText(painter, m_backBuffer.rect(), m_drawnText, m_context->FinalFontPt());
    painter.end();
    update();
    AppLog::Global().Write("Draw_GdiPlus() end");
    QTimer::singleShot(m_finalHoldMs, this, &CDlg_Waitting::CloseNow);
}

void CDlg_Waitting::CloseNow() {
    // A question of message 10013 still open over the window closes it when answered.
    if (m_openBoxes > 0) return;
    // Must come before done(), because closeEvent refuses to close while it is false. done() is
    // called directly since accept() and reject() do nothing here.
    m_closing = true;
    AppLog::Global().Write("Dlg_Waitting OnClose()");
    done(QDialog::Accepted);
}

void CDlg_Waitting::DrawText(QPainter& painter, const QRect& rect, const QString& text, int points) const {
    // The window is only as wide as the animation: a long text is drawn smaller, down to
    // a readable minimum, and cut with an ellipsis beyond that.
    constexpr int kMinPoints = 7;
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    const int room = rect.width() - 4;
    // Starting at 10 points it tries 10, 9, 8 and 7 and stops at the first size that fits. A size
    // already at or below 7 is used unchanged.
    while (font.pointSize() > kMinPoints && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSize(font.pointSize() - 1);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
}

void CDlg_Waitting::OnCancelButton() {
    // Only a request: the window stays open with the exit text until the job body returns and
    // FinishJob runs.
    m_context->RequestCancel();
    if (onCancel) onCancel();
    m_context->SetText(m_texts.Text(QStringLiteral("WaittingDlg"), QStringLiteral("Exit")));
}

// Left empty so that QDialog's usual ways of ending a dialog can't close the window while the job
// runs.
void CDlg_Waitting::reject() {}
void CDlg_Waitting::accept() {}

void CDlg_Waitting::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Swallowed here so that they neither cancel the job nor press a default button.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CDlg_Waitting::closeEvent(QCloseEvent* event) {
    // Only the end of the job closes the window.
    if (m_closing) QDialog::closeEvent(event);
    else event->ignore();
}

void CDlg_Waitting::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The buffer covers the entire window, as WA_OpaquePaintEvent requires: Qt does not clear the
    // background first.
    painter.drawImage(0, 0, m_backBuffer);
}

bool CDlg_Waitting::event(QEvent* event) {
    if (static_cast<int>(event->type()) == MsgOcrFileProduced) {
        HandleOpenResult(OpenResultPath(event));
        return true;
    }
    return QDialog::event(event);
}

void CDlg_Waitting::HandleOpenResult(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    // The message box runs its own event loop, so FinishJob and CloseNow can run while it is open.
    // The counter makes CloseNow hold back, and it also covers several boxes open at once.
    ++m_openBoxes;
    const bool open = askOpen && askOpen(m_texts.Text(QStringLiteral("MessageBox"), QStringLiteral("Tooltip")),
                                         m_texts.Text(QStringLiteral("MessageBox"), QStringLiteral("OKOpenFileElseCancel")));
    --m_openBoxes;
    if (open && openPath) openPath(path);
    // CloseNow may have given up because of this box and is not scheduled again, so the last
    // answered box closes the finished window.
    if (m_finished && m_openBoxes == 0 && !m_closing) CloseNow();
}

QString CDlg_Waitting::OpenResultPath(const QEvent* event) {
    // Another event class with the same number yields an empty path, which HandleOpenResult
    // ignores.
    const auto* open = dynamic_cast<const OpenResultEvent*>(event);
    return open ? open->path : QString();
}

void CDlg_Waitting::PostOpenResult(QObject* window, const QString& path) {
    // Posting is allowed from any thread, so the worker can call this; the queue deletes the event
    // after delivery.
    if (window) QCoreApplication::postEvent(window, new OpenResultEvent(path));
}

}  // namespace qm
