#pragma once

// The key devices of the camera stand, each on its own threads:
// - the HID key box: a connection thread looks for the key every 1.5 s and a read
//   thread reads 42-byte reports (at most 50 ms per read) while connected;
// - the camera's extension unit: a polling thread reads the key value and writes the
//   laser state every cycle.
// The threads never touch a window: every key action goes to `onAction`, which the
// window marshals to the UI thread and gates there.

#include "pipeline/capture/key_reports.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qm::capture {

// One open HID device.
class HidChannel {
public:
    virtual ~HidChannel() = default;
    // Reads one input report: the byte count, 0 when none came within timeoutMs,
    // negative when the device failed or is gone.
    virtual int Read(uint8_t* buffer, size_t size, int timeoutMs) = 0;
};

// Opens HID devices by USB ids (hidapi over hidraw, or a fake in tests).
class HidSource {
public:
    virtual ~HidSource() = default;
    virtual std::unique_ptr<HidChannel> Open(uint16_t vendorId, uint16_t productId) = 0;
};
std::shared_ptr<HidSource> MakeHidapiSource();

struct KeyIds {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

class HidKeyDevice {
public:
    using IdsProvider = std::function<std::optional<KeyIds>()>;  // none: no camera of a known group yet
    using ActionSink = std::function<void(KeyAction)>;
    using TraceSink = std::function<void(const char*)>;

    HidKeyDevice(std::shared_ptr<HidSource> source, IdsProvider ids, ActionSink onAction, TraceSink trace = {},
                 int connectPeriodMs = 1500);
    ~HidKeyDevice();
    void Start();
    // Sets the stop flag and joins both threads (each wakes within one read or wait).
    void Stop();
    bool Connected() const;

private:
    void ConnectLoop();
    void ReadLoop();
    bool WaitFor(int ms);  // false when stopping

    std::shared_ptr<HidSource> m_source;
    IdsProvider m_ids;
    ActionSink m_onAction;
    TraceSink m_trace;
    const int m_connectPeriodMs;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<HidChannel> m_channel;  // shared so a read can finish while it is replaced
    std::atomic<bool> m_stop{false};
    std::thread m_connectThread;
    std::thread m_readThread;
};

// The extension-unit key and laser of the camera.
class ExtensionUnitKey {
public:
    struct Camera {
        int group = 0;
        int pollMs = 0;  // 0: the model has no key here
    };
    // The device handle and its model, when a camera is open; none while waiting.
    using CameraProvider = std::function<std::optional<std::pair<int, Camera>>()>;
    using KeyReader = std::function<int(int device, uint32_t* value)>;   // 0 success
    using LaserWriter = std::function<int(int device, int state)>;        // 0 success
    using ActionSink = std::function<void(KeyAction)>;

    ExtensionUnitKey(CameraProvider camera, KeyReader readKey, LaserWriter writeLaser, ActionSink onAction);
    ~ExtensionUnitKey();
    void Start();
    void Stop();

    // The laser state written every cycle (0 off, 1 on); set by the capture code.
    void SetLaserState(bool on) { m_laser = on ? 1 : 0; }
    int LaserState() const { return m_laser; }
    bool RecordToggle() const { return m_recordToggle; }

private:
    void Loop();
    bool WaitFor(int ms);

    CameraProvider m_camera;
    KeyReader m_readKey;
    LaserWriter m_writeLaser;
    ActionSink m_onAction;
    std::atomic<int> m_laser{0};
    std::atomic<bool> m_recordToggle{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

}  // namespace qm::capture
