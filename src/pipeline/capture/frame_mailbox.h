#pragma once

// The hand-over of camera frames from the device's thread to the UI thread. The slot
// holds one frame: a new frame replaces one that was not taken yet (the newest frame
// wins, a slow paint drops frames instead of queueing them). The producer is told when
// the slot was empty, so it wakes the consumer once per taken frame, not per frame.

#include <mutex>
#include <optional>
#include <utility>

namespace qm::capture {

template <typename Frame>
class LatestFrameMailbox {
public:
    // Puts a frame in. True when the slot was empty (the consumer must be woken);
    // false when an older frame was replaced (a wake-up is already on its way).
    bool Put(Frame frame)
    {
        std::lock_guard lock(m_mutex);
        const bool wasEmpty = !m_slot.has_value();
        if (!wasEmpty) ++m_dropped;
        m_slot = std::move(frame);
        return wasEmpty;
    }

    // Takes the newest frame out, or nothing.
    std::optional<Frame> Take()
    {
        std::lock_guard lock(m_mutex);
        std::optional<Frame> frame = std::move(m_slot);
        m_slot.reset();
        return frame;
    }

    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_slot.reset();
    }

    // Frames replaced before they were taken.
    long long Dropped() const
    {
        std::lock_guard lock(m_mutex);
        return m_dropped;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Frame> m_slot;
    long long m_dropped = 0;
};

}  // namespace qm::capture
