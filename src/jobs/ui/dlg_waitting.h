#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "jobs/runner/job_context.h"
#include "jobs/runner/job_modes.h"
#include "jobs/runner/job_request.h"
#include "jobs/runner/job_worker.h"

class QMovie;
class QTimer;

namespace qm {

class FButton;
class JobOperator;
class UiTexts;

// The modal waiting window every long operation runs in. The caller sets a request
// (a job mode with its parameters, or a job body of its own), runs the window with
// exec() and reads JobResult() afterwards:
//
//     CDlg_Waitting wait(model.texts, model.settings.LanguageMode, this);
//     wait.SetJobBody([&](JobContext& job) { ...; job.SetCount(i, n); ... });
//     wait.exec();
//
// The job runs on a worker thread and never touches a widget; it reports through the
// context (progress text, result) and reaches the operator through the context's
// JobOperator, whose calls this window carries out on the user-interface thread over
// itself. The window plays "loading/loading.gif" with the progress text under it until
// the job returns, then shows the final text and closes. Its Esc button asks the job
// to stop; the Enter and Esc keys do nothing; a press anywhere drags the window.
class CDlg_Waitting : public QDialog {
    Q_OBJECT
public:
    enum Control : int { IdEsc = 1002 };
    static constexpr int kMarginPx = 40;

    CDlg_Waitting(const UiTexts& texts, const QString& languageMode, QWidget* parent = nullptr);
    ~CDlg_Waitting() override;

    // SetJob: the mode and the five flags.
    void SetJob(int mode, std::uint8_t flag1 = 1, std::uint8_t flag2 = 1, std::uint8_t flag3 = 1,
                std::uint8_t flag4 = 0, std::uint8_t flag5 = 0);
    // SetJobRequest: the whole record (mode, texts, flags and the integer arguments).
    void SetJobRequest(const JobRequest& request);
    const JobRequest& Request() const { return m_request; }
    // Runs `body` instead of a mode of the table.
    void SetJobBody(JobBody body);
    // The table the modes are looked up in (default: the program's shared table).
    void SetModeTable(const JobModeTable* table) { m_table = table; }
    // Plays another animation file (before the window is shown); the window takes its size.
    void SetAnimation(const QString& gifPath);
    // The operator the job talks to (default: this window's message boxes and dialogs).
    void SetOperator(JobOperator* op);

    int JobResult() const { return m_context->Result(); }
    bool JobDone() const { return m_worker.Done(); }
    QString WaitText() const { return m_context->Text(); }
    JobContext& Context() { return *m_context; }

    // Button 1002: asks the job to stop and shows WaittingDlg/Exit.
    void OnCancelButton();
    // Called by OnCancelButton after the flag is set (mode 4 stops the tree's import).
    std::function<void()> onCancel;

    // What message 10013 uses: the question (true for OK) and the opener.
    std::function<bool(const QString& title, const QString& text)> askOpen;
    std::function<void(const QString& path)> openPath;

    // How long the final text stays before the window closes (0: closes at once).
    void SetFinalHold(int milliseconds) { m_finalHoldMs = milliseconds; }

    // What the window shows, for the tests and the screenshots.
    QString GifPath() const { return m_gifPath; }
    int FrameCount() const;
    QString DrawnText() const { return m_drawnText; }
    const QImage& BackBuffer() const { return m_backBuffer; }
    FButton* EscButton() const { return m_esc; }

    // The path of message 10013's event.
    static QString OpenResultPath(const QEvent* event);
    // Posts message 10013 with `path` to `window`.
    static void PostOpenResult(QObject* window, const QString& path);

public slots:
    void reject() override;  // the Esc key: nothing
    void accept() override;  // the Enter key: nothing

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class WindowOperator;

    void StartJob();
    void PlaceEscButton();
    void NextFrame();
    void FinishJob();
    void CloseNow();
    void DrawText(QPainter& painter, const QRect& rect, const QString& text, int points) const;
    void HandleOpenResult(const QString& path);

    const UiTexts& m_texts;
    std::unique_ptr<WindowOperator> m_ownOperator;
    std::unique_ptr<JobContext> m_context;
    JobRequest m_request;
    JobBody m_body;
    const JobModeTable* m_table;
    JobWorker m_worker;
    bool m_started = false;
    bool m_finished = false;
    bool m_closing = false;
    int m_openBoxes = 0;  // message 10013 boxes open over the window
    int m_finalHoldMs = 0;

    QString m_gifPath;
    QMovie* m_movie = nullptr;
    QTimer* m_frameTimer;
    QImage m_backBuffer;
    QString m_drawnText;
    FButton* m_esc;
};

}  // namespace qm
