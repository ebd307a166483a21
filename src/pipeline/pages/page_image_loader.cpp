/*
 * Holds at most one waiting decode request per slot and lets a small pool of threads work them
 * off, oldest ticket first. Request and Cancel only change the slot table under the mutex;
 * decoding and the signal happen outside it, so callers don't wait for a picture. Two workers can
 * decode for the same slot at once and finish in either order, so receivers must compare tickets.
 */
#include "pipeline/pages/page_image_loader.h"

#include <algorithm>

#include "pipeline/pages/image_decode.h"

namespace qm {

PageImageLoader::PageImageLoader(int slotCount, int threads, QObject* parent)
    : QObject(parent), waiting_(size_t(std::max(1, slotCount))) {
    // At least one worker runs even when `threads` is 0 or negative. The threads start after the
    // slot table has its final size, which never changes afterwards.
    for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Run(); });
}

PageImageLoader::~PageImageLoader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::uint64_t PageImageLoader::Request(int slot, const QString& path, int minLongSide) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        // A slot outside the table makes at() throw std::out_of_range.
        Job& job = waiting_.at(size_t(slot));
        ticket = nextTicket_++;
        job = {ticket, path, minLongSide};
    }
    wake_.notify_one();
    return ticket;
}

void PageImageLoader::Cancel(int slot) {
    std::lock_guard lock(mutex_);
    // A request that a worker has already taken is not stopped; its result still arrives under its
    // old ticket.
    waiting_.at(size_t(slot)) = Job();
}

void PageImageLoader::Run() {
    for (;;) {
        Job job;
        int slot = -1;
        {
            std::unique_lock lock(mutex_);
            const auto anyWaiting = [this] {
                return std::any_of(waiting_.begin(), waiting_.end(), [](const Job& j) { return j.ticket != 0; });
            };
            wake_.wait(lock, [&] { return stop_ || anyWaiting(); });
            if (stop_) return;
            // The oldest waiting request first, so that no slot starves.
            for (size_t i = 0; i < waiting_.size(); ++i)
                if (waiting_[i].ticket != 0 && (slot < 0 || waiting_[i].ticket < waiting_[size_t(slot)].ticket))
                    slot = int(i);
            // Taking the job and emptying its slot under one lock keeps a second worker from
            // decoding the same request. With ticket 5 in slot 0 and ticket 3 in slot 1, slot 1 is
            // served first.
            job = std::move(waiting_[size_t(slot)]);
            waiting_[size_t(slot)] = Job();
        }
        const DecodedImage decoded = DecodeImageFile(job.path, job.minLongSide);
        // The local `decoded` hides the signal of that name, hence `this->`.
        emit this->decoded(slot, job.ticket, job.path, decoded.image, decoded.fullSize, job.minLongSide);
    }
}

}  // namespace qm
