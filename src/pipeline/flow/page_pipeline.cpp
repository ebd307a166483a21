/*
 * Runs capture and page work as closures in a single queue, one after another on one worker
 * thread, so a FinishPages posted after a SaveStill finds that capture's files already written.
 * Steps report through Announce, which collects signal emissions in a second queue that
 * AnnounceResults empties on the object's own thread. One mutex covers both queues and the two
 * flags. The still kept in memory is touched only inside posted steps, so it needs no lock.
 */
#include "pipeline/flow/page_pipeline.h"

#include <QDir>
#include <QFileInfo>

#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "pipeline/flow/flat_placeholders.h"

namespace qm {

PagePipeline::PagePipeline(QObject* parent) : QObject(parent) {
    m_worker = std::thread([this] { Run(); });
}

// Queued steps are dropped, but a step already running is not interrupted: join waits for it, so
// destruction can take as long as one whole save or one FinishPages run.
PagePipeline::~PagePipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    m_worker.join();
}

void PagePipeline::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    // The worker and WaitIdle callers sleep on the same condition variable. Notifying just one
    // could wake a WaitIdle caller and leave the worker asleep with work queued.
    m_changed.notify_all();
}

void PagePipeline::Announce(std::function<void()> announcement) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // A wake-up is already on its way whenever the queue is not empty. If three results arrive
        // before the slot runs, the first queues the call, the other two are only appended, and
        // the slot emits all three.
        wake = m_results.empty();
        m_results.push_back(std::move(announcement));
    }
    // One wake-up for a run of results; the slot takes them all.
    if (wake) QMetaObject::invokeMethod(this, "AnnounceResults", Qt::QueuedConnection);
}

void PagePipeline::AnnounceResults() {
    std::deque<std::function<void()>> results;
    {
        std::lock_guard lock(m_mutex);
        // The swap leaves m_results empty, which is what makes the next Announce queue a new
        // wake-up.
        results.swap(m_results);
    }
    // No lock is held while receivers run: they may post new work.
    for (auto& announce : results) announce();
}

bool PagePipeline::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_running || !m_queue.empty();
}

// Idle means that the steps are done, not that their signals were emitted: those still need the
// event loop of the pipeline's thread. Calling this from inside a posted step would never return,
// as m_running stays true until that step ends.
void PagePipeline::WaitIdle() const {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop || (!m_running && m_queue.empty()); });
}

void PagePipeline::Run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the pop, so Busy and WaitIdle never see an empty queue
            // while the step just taken looks idle.
            m_running = true;
        }
        // No lock is held while a step works.
        engine::GuardEntry("PagePipeline", 0, [&] {
            work();
            return 0;
        });
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_changed.notify_all();
    }
}

void PagePipeline::SaveStill(StillJob job) {
    Post([this, job = std::move(job)]() mutable {
        QString error;
        QStringList documents;
        if (SaveCapturedStill(job.still, job.path, job.saving, &error)) {
            bool changed = false;
            if (job.multiDocument) {
                int count = 0;
                changed = MultiDeskewAndCrop(job.path, job.deskew, documents, count);
            } else {
                changed = DeskewAndCrop(job.path, job.deskew);
                documents << job.path;
            }
            // The new pages show the loading picture from the moment they are listed.
            QDir book(QFileInfo(job.path).absolutePath());
            // From "<book>/Source/x.jpg" the directory is "<book>/Source", and one step up gives
            // the book folder.
            book.cdUp();
            for (const QString& document : documents)
                WriteFlatPlaceholder(FlatPlaceholder::Loading, ProcessedLeftPath(book.absolutePath() + '/', document));
            // The picture in memory is the file's only while nothing rewrote the file.
            const bool sameAsFile = !changed && !job.saving.interpolate && !SealApplies(job.saving.seal);
            // Id 0 stands for nothing kept. Either way the still of an earlier capture is replaced
            // or let go here, so at most one is held.
            m_keptId = job.keepInMemory && sameAsFile ? job.id : 0;
            m_kept = m_keptId ? std::move(job.still) : cv::Mat();
        } else {
            m_keptId = 0;
            m_kept.release();
            if (error.isEmpty()) error = QStringLiteral("%1 cannot be written").arg(job.path);
        }
        Announce([this, id = job.id, documents, error] { emit stillSaved(id, documents, error); });
    });
}

void PagePipeline::FinishPages(quint64 id, std::vector<PageFinishing> pages, bool usePhotoInMemory) {
    Post([this, id, pages = std::move(pages), usePhotoInMemory] {
        int finished = 0;
        for (size_t i = 0; i < pages.size(); ++i) {
            const PageFinishing& page = pages[i];
            const QString left = ProcessedLeftPath(page.bookFolder, page.sourcePath);
            PageOutcome outcome;
            // Without its placeholder a page is not started: pageFinished reports -2 with no
            // pageStarted before it.
            if (!WriteFlatPlaceholder(FlatPlaceholder::Loading, left)) {
                outcome.result = -2;
                outcome.error = QStringLiteral("%1 cannot be written").arg(left);
                qmWriteInfo(2, "sAutoSource CopyFile ret:%d  [0 is false]", 0);
            } else {
                Announce([this, id, i, source = page.sourcePath] { emit pageStarted(id, int(i), source); });
                // Only the first page can use the kept still, and only if it belongs to this
                // capture; the others are read from their source files.
                const bool inMemory = usePhotoInMemory && i == 0 && m_keptId == id && !m_kept.empty();
                outcome = FinishPage(page, inMemory ? &m_kept : nullptr);
            }
            Announce([this, id, i, source = page.sourcePath, outcome] {
                emit pageFinished(id, int(i), source, outcome.result, outcome.engineFailed, outcome.error);
            });
            // The failing page is announced before the loop ends but not counted. If the third of
            // four pages fails, pageFinished comes for 0, 1 and 2, then pagesDone with 2.
            if (outcome.result < 0) break;
            ++finished;
        }
        if (m_keptId == id) {
            m_keptId = 0;
            m_kept.release();
        }
        Announce([this, id, finished] { emit pagesDone(id, finished); });
    });
}

}  // namespace qm
