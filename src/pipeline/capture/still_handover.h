#pragma once

// A still on its way from the camera to its receiver: the page list (capture modes 0 to
// 3, messages 2030 to 2033) or the scan operator panel (4: processing preview 2038,
// 5: image merge 2045). The event owns the picture (a QImage stamped with its DPI) and
// the camera's busy flag: the receiver releases busy when it is done with the still;
// an event that is dropped undelivered releases it when destroyed, so the camera never
// stays busy.

#include "core/base/app_message.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include <opencv2/core.hpp>

namespace qm::capture {

// The message of a capture mode; 0 for a mode outside 0...5.
int HandoverMessageForCaptureMode(int captureMode);

// The camera's busy flag: set while a still is produced, so a second request gives no
// second still. Shared with the still events that carry it.
class StillBusyFlag {
public:
    // Sets busy; false (and nothing changes) when it was set already.
    bool TryAcquire() { return !m_busy.exchange(true); }
    void Release() { m_busy = false; }
    bool Busy() const { return m_busy; }

private:
    std::atomic<bool> m_busy{false};
};

// Releases the busy flag once: on Release() or when destroyed.
class BusyRelease {
public:
    BusyRelease() = default;
    explicit BusyRelease(std::shared_ptr<StillBusyFlag> flag, std::function<void()> also = {})
        : m_flag(std::move(flag)), m_also(std::move(also)) {}
    BusyRelease(BusyRelease&& other) noexcept = default;
    BusyRelease& operator=(BusyRelease&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_flag = std::move(other.m_flag);
            m_also = std::move(other.m_also);
        }
        return *this;
    }
    BusyRelease(const BusyRelease&) = delete;
    BusyRelease& operator=(const BusyRelease&) = delete;
    ~BusyRelease() { Release(); }

    void Release()
    {
        if (m_flag) m_flag->Release();
        m_flag.reset();
        if (m_also) std::exchange(m_also, {})();
    }

private:
    std::shared_ptr<StillBusyFlag> m_flag;
    std::function<void()> m_also;  // e.g. resume the preview's frames
};

// The still with its resolution. dpiX/dpiY are exact; the QImage carries them too.
class StillHandoverEvent : public AppMessageEvent {
public:
    StillHandoverEvent(int message, QImage image, int dpiX, int dpiY, int captureMode, BusyRelease busy)
        : AppMessageEvent(static_cast<AppMessage>(message)), m_image(std::move(image)), m_dpiX(dpiX), m_dpiY(dpiY),
          m_captureMode(captureMode), m_busy(std::move(busy)) {}

    const QImage& Image() const { return m_image; }
    QImage TakeImage() { return std::exchange(m_image, QImage()); }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    int CaptureMode() const { return m_captureMode; }
    // The receiver is done: the camera may take the next still.
    void ReleaseBusy() { m_busy.Release(); }
    // The receiver keeps busy until it is done later (e.g. after a save on a worker).
    BusyRelease TakeBusy() { return std::move(m_busy); }

private:
    QImage m_image;
    int m_dpiX;
    int m_dpiY;
    int m_captureMode;
    BusyRelease m_busy;
};

// Stamps a resolution into a QImage (dots per metre, rounded).
void StampDpi(QImage& image, int dpiX, int dpiY);
// The resolution a QImage carries, rounded to whole dots per inch.
int DpiOf(double dotsPerMeter);

// The still picture from a frame (BGR or grey): the `cut` (frame pixels; empty: all)
// copied out, as a QImage stamped with the resolution.
QImage StillFromFrame(const cv::Mat& frame, const QRect& cut, int dpiX, int dpiY);
// The same for a frame nobody else holds (a still from the device): a colour picture is
// not copied but handed over as a BGR QImage that owns the frame's pixels.
QImage StillFromOwnFrame(cv::Mat frame, const QRect& cut, int dpiX, int dpiY);

}  // namespace qm::capture
