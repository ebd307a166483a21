/*
 * Runs the background threads that turn key presses on the camera stand into KeyAction callbacks.
 * For the HID key box, one thread opens the device and publishes it in m_channel, while the other
 * reads reports from it and clears it on failure, which makes the first thread search again. For
 * the extension unit, a single thread looks up the camera, polls its key and writes the laser
 * state. Both classes sleep on a condition variable so that Stop can wake them early, and
 * callbacks run on these threads.
 */
#include "pipeline/capture/key_devices.h"

#include "imaging/log/qm_log.h"

#include <hidapi/hidapi.h>

#include <array>
#include <chrono>

namespace qm::capture {
namespace {

// Owns the hidapi handle: it must be non-null on construction and is closed when the last user of
// the channel lets go.
class HidapiChannel final : public HidChannel {
public:
    explicit HidapiChannel(hid_device* device) : m_device(device) {}
    ~HidapiChannel() override { hid_close(m_device); }
    int Read(uint8_t* buffer, size_t size, int timeoutMs) override
    {
        return hid_read_timeout(m_device, buffer, size, timeoutMs);
    }

private:
    hid_device* m_device;
};

class HidapiSource final : public HidSource {
public:
    HidapiSource() { m_ok = hid_init() == 0; }
    std::unique_ptr<HidChannel> Open(uint16_t vendorId, uint16_t productId) override
    {
        // After a failed hid_init each Open gives null, which the connection thread treats like a
        // key box that is not plugged in.
        if (!m_ok) return nullptr;
        hid_device* device = hid_open(vendorId, productId, nullptr);
        if (!device) return nullptr;
        return std::make_unique<HidapiChannel>(device);
    }

private:
    bool m_ok = false;
};

}  // namespace

std::shared_ptr<HidSource> MakeHidapiSource()
{
    return std::make_shared<HidapiSource>();
}

// ---- HID key box ------------------------------------------------------------------------

HidKeyDevice::HidKeyDevice(std::shared_ptr<HidSource> source, IdsProvider ids, ActionSink onAction, TraceSink trace,
                           int connectPeriodMs)
    : m_source(std::move(source)), m_ids(std::move(ids)), m_onAction(std::move(onAction)), m_trace(std::move(trace)),
      m_connectPeriodMs(connectPeriodMs)
{
}

HidKeyDevice::~HidKeyDevice()
{
    Stop();
}

void HidKeyDevice::Start()
{
    // A second Start while the threads exist does nothing. Stop joins them, after which Start
    // works again.
    if (m_connectThread.joinable()) return;
    m_stop = false;
    m_connectThread = std::thread([this] { ConnectLoop(); });
    m_readThread = std::thread([this] { ReadLoop(); });
}

// Must not be called from onAction, the ids provider or the trace sink: those run on the threads
// joined here, and a thread cannot join itself.
void HidKeyDevice::Stop()
{
    {
        // The flag is set under the mutex so that a thread between testing the flag and falling
        // asleep in WaitFor cannot miss the notification.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The joins happen with the mutex released, because both loops need it before they can finish.
    if (m_connectThread.joinable()) m_connectThread.join();
    if (m_readThread.joinable()) m_readThread.join();
    std::lock_guard lock(m_mutex);
    m_channel.reset();
}

bool HidKeyDevice::Connected() const
{
    std::lock_guard lock(m_mutex);
    return m_channel != nullptr;
}

bool HidKeyDevice::WaitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    // The predicate absorbs spurious wake-ups and returns at once if the stop came before the
    // wait.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

// Looks for the key box once per period while no channel is set. The ids are asked for again on
// each attempt, so a camera that appears later is picked up.
void HidKeyDevice::ConnectLoop()
{
    while (!m_stop) {
        bool connected;
        {
            std::lock_guard lock(m_mutex);
            connected = m_channel != nullptr;
        }
        if (!connected) {
            if (const std::optional<KeyIds> ids = m_ids ? m_ids() : std::nullopt) {
                // Opened without the lock, so a slow open does not hold up Connected or the read
                // thread.
                std::shared_ptr<HidChannel> channel = m_source ? m_source->Open(ids->vendorId, ids->productId) : nullptr;
                if (m_trace) m_trace("++++++++++++++++++++++++++++ [End  find] ++++++++++++++++++++++++++++++");
                if (channel) {
                    std::lock_guard lock(m_mutex);
                    m_channel = std::move(channel);
                }
            }
        }
        if (!WaitFor(m_connectPeriodMs)) return;
    }
}

void HidKeyDevice::ReadLoop()
{
    std::array<uint8_t, kHidReportSize> report{};
    while (!m_stop) {
        std::shared_ptr<HidChannel> channel;
        {
            std::lock_guard lock(m_mutex);
            // The local copy keeps the device open through the read, even if m_channel is reset
            // meanwhile.
            channel = m_channel;
        }
        if (!channel) {
            if (!WaitFor(50)) return;
            continue;
        }
        report.fill(0);
        // The 50 ms timeout bounds how long Stop waits for this thread when no report arrives.
        const int n = channel->Read(report.data(), report.size(), 50);  // no lock held while reading
        if (n == 0) continue;
        if (n < 0) {
            // The key box is gone: drop it, the connection thread looks again.
            std::lock_guard lock(m_mutex);
            // Compared first, so that a newer channel would not be thrown away for the failure of
            // an old one.
            if (m_channel == channel) m_channel.reset();
            continue;
        }
        // Just the n bytes received are passed on, so a short report is rejected by its length
        // rather than parsed from the zero fill.
        const std::optional<HidKeyReport> parsed = ParseHidReport(std::span<const uint8_t>(report.data(), size_t(n)));
        if (!parsed) {
            if (m_trace) m_trace("ReadData data packet error");
            continue;
        }
        const KeyAction action = HidKeyAction(*parsed);
        // Called with no lock held, so the sink may call Connected. A slow sink delays the next
        // read.
        if (action != KeyAction::None && m_onAction) m_onAction(action);
    }
}

// ---- Extension unit -----------------------------------------------------------------------

ExtensionUnitKey::ExtensionUnitKey(CameraProvider camera, KeyReader readKey, LaserWriter writeLaser, ActionSink onAction)
    : m_camera(std::move(camera)), m_readKey(std::move(readKey)), m_writeLaser(std::move(writeLaser)),
      m_onAction(std::move(onAction))
{
}

ExtensionUnitKey::~ExtensionUnitKey()
{
    Stop();
}

void ExtensionUnitKey::Start()
{
    if (m_thread.joinable()) return;
    m_stop = false;
    m_thread = std::thread([this] { Loop(); });
}

void ExtensionUnitKey::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool ExtensionUnitKey::WaitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

// One cycle finds the camera, reads and reports a key, waits, then writes the laser. The camera is
// looked up anew each time, so a changed handle or model takes effect in the next cycle.
void ExtensionUnitKey::Loop()
{
    constexpr uint32_t kNoKey = 255;
    while (!m_stop) {
        const auto camera = m_camera ? m_camera() : std::nullopt;
        if (!camera) {
            // Waiting for a camera (or reconnecting after a failed read).
            if (!WaitFor(1000)) return;
            continue;
        }
        const auto [device, model] = *camera;
        uint32_t value = kNoKey;  // a failed read keeps this, which does nothing
        bool readOk = true;
        // With pollMs 0 the key is skipped but the laser is still written, about every 200 ms.
        if (model.pollMs > 0) {
            readOk = m_readKey && m_readKey(device, &value) == 0;
            // The reader may have changed value before failing, so it is set back to a number that
            // maps to no action.
            if (!readOk) value = kNoKey;
            const KeyAction action = ExtensionUnitKeyAction(value, m_recordToggle, model.group);
            if (action == KeyAction::RecordStart || action == KeyAction::RecordStop) {
                // Updated before the callback, so RecordToggle already shows the new state there.
                // It flips with the key press, whether or not the window acts on it, and Start
                // does not reset it.
                m_recordToggle = action == KeyAction::RecordStart;
                if (m_onAction) m_onAction(action);
                // The pause keeps one press from counting repeatedly: with pollMs 100 the next
                // read comes about 600 ms later, and a key still held then counts again.
                if (!WaitFor(500)) return;
            } else if (action != KeyAction::None && m_onAction) {
                if (action == KeyAction::TakePicture || action == KeyAction::StillFromDevice)
                    qmWriteInfo(4, "------------------------start take picture----------------------------------");
                m_onAction(action);
                if (!WaitFor(500)) return;
                if (action == KeyAction::TakePicture || action == KeyAction::StillFromDevice)
                    qmWriteInfo(4, "------------------------stop take picture----------------------------------");
            }
        }
        if (!readOk) {
            // The camera did not answer: look it up again after a pause.
            if (!WaitFor(1000)) return;
            continue;
        }
        if (!WaitFor(model.pollMs > 0 ? model.pollMs : 200)) return;
        // Loaded after the wait, so a state set during the pause goes out in this cycle. A stop or
        // a failed read skips the write.
        if (m_writeLaser) m_writeLaser(device, m_laser.load());
    }
}

}  // namespace qm::capture
