/*
 * One worker thread decodes queued image files while the UI thread reads finished pictures from a
 * cache kept in order of last use. Get queues a request on a miss; Run takes the newest one,
 * decodes it without holding the lock, and Store files the result and evicts from the cold end
 * before `ready` is emitted. One mutex guards the queue, its key set, the entries, the recency
 * list and the byte total, which have to change together.
 */
#include "pipeline/pages/thumbnail_cache.h"

#include <QDateTime>

#include "pipeline/pages/image_decode.h"

namespace qm {
namespace {

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

ThumbnailCache::ThumbnailCache(Limits limits, QObject* parent) : QObject(parent), limits_(limits) {
    worker_ = std::thread([this] { Run(); });
}

ThumbnailCache::~ThumbnailCache() {
    {
        // Set under the mutex, the flag cannot slip in between the worker's test of its wait
        // condition and its going to sleep, which would lose the wake-up and hang the join.
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

QString ThumbnailCache::KeyOf(const QString& path, QSize box) {
    // The box comes first, as in "90x120|/b/1.jpg", so that Invalidate can find a path at every
    // size by its ending.
    return QString::number(box.width()) + u'x' + QString::number(box.height()) + u'|' + path;
}

ThumbnailCache::Lookup ThumbnailCache::Get(const QString& path, QSize box) {
    Lookup lookup;
    if (path.isEmpty() || box.isEmpty()) {
        lookup.state = State::Missing;
        return lookup;
    }
    const QString key = KeyOf(path, box);
    std::unique_lock lock(mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        Entry& entry = *found;
        // splice relinks the node without invalidating the iterator kept in the entry.
        lru_.splice(lru_.begin(), lru_, entry.lru);
        if (!entry.missing) {
            lookup.state = State::Ready;
            lookup.image = entry.image;
            return lookup;
        }
        lookup.state = State::Missing;
        if (NowMs() - entry.madeMs < limits_.missingRetryMs) return lookup;
        // Look at the file again; until the answer the row stays empty, and the entry's
        // time is renewed so that the look is not asked for again meanwhile.
        entry.madeMs = NowMs();
    }
    if (!pendingKeys_.contains(key)) {
        pending_.push_back({path, box, key});
        pendingKeys_.insert(key, true);
        while (int(pending_.size()) > limits_.maxPending) {
            pendingKeys_.remove(pending_.front().key);
            pending_.pop_front();  // the oldest request is for a row long scrolled away
        }
        lock.unlock();
        wake_.notify_one();
    }
    return lookup;
}

void ThumbnailCache::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (stop_) return;
            // The key stays in pendingKeys_ during the decode, so Get does not queue the same
            // picture twice; Store removes it.
            request = std::move(pending_.back());
            pending_.pop_back();
        }
        const DecodedImage decoded = DecodeImageFile(request.path, std::max(request.box.width(), request.box.height()));
        decodes_.fetch_add(1);
        const bool missing = decoded.image.isNull();
        Store(request, missing ? QImage() : FitDown(decoded.image, request.box), missing);
        // The lock is free again and the entry is in place, so a slot that runs at once can call
        // Get.
        emit ready(request.path);
    }
}

void ThumbnailCache::Store(const Request& request, QImage image, bool missing) {
    std::lock_guard lock(mutex_);
    pendingKeys_.remove(request.key);
    if (stop_) return;
    auto old = entries_.find(request.key);
    // A repeated look at a file replaces its entry; the old bytes and list node go first, or they
    // would be counted twice.
    if (old != entries_.end()) {
        bytes_ -= old->image.sizeInBytes();
        lru_.erase(old->lru);
        entries_.erase(old);
    }
    lru_.push_front(request.key);
    Entry entry;
    entry.image = std::move(image);
    entry.missing = missing;
    entry.madeMs = NowMs();
    entry.lru = lru_.begin();
    bytes_ += entry.image.sizeInBytes();
    entries_.insert(request.key, std::move(entry));
    EvictLocked();
}

void ThumbnailCache::EvictLocked() {
    // The newest entry stays even when it alone exceeds maxBytes.
    while ((bytes_ > limits_.maxBytes || int(lru_.size()) > limits_.maxEntries) && lru_.size() > 1) {
        const QString key = lru_.back();
        lru_.pop_back();
        auto found = entries_.find(key);
        if (found == entries_.end()) continue;
        bytes_ -= found->image.sizeInBytes();
        entries_.erase(found);
    }
}

void ThumbnailCache::Invalidate(const QString& path) {
    std::lock_guard lock(mutex_);
    const QString suffix = u'|' + path;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it.key().endsWith(suffix)) {
            bytes_ -= it->image.sizeInBytes();
            lru_.erase(it->lru);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void ThumbnailCache::CancelPending() {
    std::lock_guard lock(mutex_);
    // A decode already running is not stopped; its result is still stored.
    pending_.clear();
    pendingKeys_.clear();
}

void ThumbnailCache::Clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    pendingKeys_.clear();
    entries_.clear();
    lru_.clear();
    bytes_ = 0;
}

qsizetype ThumbnailCache::CachedBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

int ThumbnailCache::CachedCount() const {
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

int ThumbnailCache::PendingCount() const {
    std::lock_guard lock(mutex_);
    return int(pending_.size()) ;
}

}  // namespace qm
