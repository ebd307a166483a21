#pragma once

// The worker of the capture-to-page pipeline. Captures and pages are worked off in
// order on one worker thread; every result is announced by a signal emitted on the
// thread the pipeline lives on (the interface thread). The worker touches only files:
// the book model is changed by the receiver (CaptureFlow), never here.

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <opencv2/core.hpp>

#include "pipeline/deskew/deskew_file_step.h"
#include "pipeline/flow/page_finishing.h"
#include "pipeline/flow/still_saving.h"

namespace qm {

// One still to save as the source file(s) of new pages.
struct StillJob {
    quint64 id = 0;
    cv::Mat still;          // BGR (or grey); owned by the job
    QString path;           // the new source file, "<book>/Source/<stamp>.jpg"
    StillSaving saving;
    DeskewStepState deskew;
    bool multiDocument = false;
    bool keepInMemory = false;  // keep the still for the page finishing (saves reading it back)
};

class PagePipeline : public QObject {
    Q_OBJECT
public:
    explicit PagePipeline(QObject* parent = nullptr);
    // Finishes the step in hand and drops what is still queued: a page whose finishing
    // never ran is finished again when its book is next opened.
    ~PagePipeline() override;

    // Saves the still, composes the seal and cuts out the document(s):
    // stillSaved(id, documents, error) follows.
    void SaveStill(StillJob job);
    // Finishes pages in order; the first page that cannot be written stops the rest
    // (pageFinished of each page that ran, then pagesDone). With `usePhotoInMemory` the
    // first page is made from the still of capture `id` kept by SaveStill.
    void FinishPages(quint64 id, std::vector<PageFinishing> pages, bool usePhotoInMemory);
    // True while work is queued or running.
    bool Busy() const;
    // Blocks until the queue is empty (tests and the command line; not for the
    // interface thread while it must stay responsive).
    void WaitIdle() const;

signals:
    void stillSaved(quint64 id, const QStringList& documents, const QString& error);
    void pageStarted(quint64 id, int index, const QString& source);
    void pageFinished(quint64 id, int index, const QString& source, int result, bool engineFailed,
                      const QString& error);
    void pagesDone(quint64 id, int finished);

private slots:
    // Emits the results the worker has handed over, in order.
    void AnnounceResults();

private:
    void Post(std::function<void()> work);
    void Run();
    // Hands a result from the worker to the pipeline's own thread. The results travel in
    // a queue under the pipeline's lock and the queued call only wakes the receiving
    // thread, so the hand-over is ordered by a lock every thread checker can follow.
    void Announce(std::function<void()> announcement);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    std::deque<std::function<void()>> m_results;  // announcements waiting for the receiving thread
    bool m_running = false;
    bool m_stop = false;
    std::thread m_worker;
    // The still of the capture being worked on, for its first page.
    quint64 m_keptId = 0;
    cv::Mat m_kept;
};

}  // namespace qm
