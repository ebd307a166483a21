#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

// Decodes the pictures of the preview's views off the user-interface thread. Each view
// has one slot; a new request on a slot replaces the one still waiting there, and every
// result carries the ticket of its request so that the view drops what it no longer
// wants. Flipping quickly through a book therefore decodes only the pages it stops on,
// and a view never shows an older page under a newer page's name.
class PageImageLoader : public QObject {
    Q_OBJECT
public:
    explicit PageImageLoader(int slotCount, int threads = 2, QObject* parent = nullptr);
    ~PageImageLoader() override;

    // Queues `path` for `slot`, decoded so its longer side is at least `minLongSide`
    // (0: full resolution). Returns the request's ticket (never 0).
    std::uint64_t Request(int slot, const QString& path, int minLongSide);
    // Drops the waiting request of `slot`.
    void Cancel(int slot);

signals:
    // Emitted on a worker thread; connections to widgets are queued. `image` is null
    // for a missing or unreadable file.
    void decoded(int slot, quint64 ticket, const QString& path, const QImage& image, QSize fullSize, int minLongSide);

private:
    struct Job {
        std::uint64_t ticket = 0;  // 0: nothing waiting
        QString path;
        int minLongSide = 0;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> waiting_;
    std::uint64_t nextTicket_ = 1;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm
