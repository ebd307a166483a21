#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace qm {

// The page list's thumbnails, decoded off the user-interface thread into a cache of
// bounded size. Get never waits for a decode: it answers from the cache or queues the
// file and says Pending; the worker then decodes it, fits it into the asked box and
// emits `ready`. Requests are served newest first (the rows on screen now), and the
// queue is bounded, so a fast scroll through a long book never builds a backlog.
// A missing or unreadable file is remembered as Missing and looked at again after a
// while, so a thumbnail written later appears by itself.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxBytes = 48 * 1024 * 1024;
        int maxEntries = 4096;  // missing files count too, though they hold no picture
        int maxPending = 128;
        int missingRetryMs = 2000;
    };
    explicit ThumbnailCache(QObject* parent = nullptr) : ThumbnailCache(Limits(), parent) {}
    explicit ThumbnailCache(Limits limits, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    enum class State { Pending, Ready, Missing };
    struct Lookup {
        State state = State::Pending;
        QImage image;  // fitted into the box; set when Ready
    };
    // The thumbnail of `path` fitted into `box`. Only the UI thread calls this.
    Lookup Get(const QString& path, QSize box);

    // Forgets the cached pictures of `path` (the file was rewritten).
    void Invalidate(const QString& path);
    // Drops the queued requests (another book is shown); cached pictures stay.
    void CancelPending();
    void Clear();

    qsizetype CachedBytes() const;
    int CachedCount() const;
    int PendingCount() const;
    int Decodes() const { return decodes_.load(); }
    const Limits& limits() const { return limits_; }

signals:
    // Emitted on the worker thread; connections to widgets are queued.
    void ready(const QString& path);

private:
    struct Request {
        QString path;
        QSize box;
        QString key;
    };
    struct Entry {
        QImage image;
        bool missing = false;
        qint64 madeMs = 0;
        std::list<QString>::iterator lru;
    };
    static QString KeyOf(const QString& path, QSize box);
    void Run();
    void Store(const Request& request, QImage image, bool missing);
    void EvictLocked();

    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> pending_;
    QHash<QString, bool> pendingKeys_;
    QHash<QString, Entry> entries_;
    std::list<QString> lru_;  // most recent first
    qsizetype bytes_ = 0;
    bool stop_ = false;
    std::atomic<int> decodes_{0};
    std::thread worker_;
};

}  // namespace qm
