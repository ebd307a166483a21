#pragma once

#include <QObject>

#include <atomic>
#include <memory>

#include "capture/ui/capture_panels.h"
#include "pipeline/capture/key_devices.h"

namespace qm {

// The camera stand's keys: the HID key box and the camera's extension-unit key, each on
// its own threads. Their actions come to the UI thread, are checked against the window's
// state there and then run like the matching window messages.
class KeyDeviceHub : public QObject {
    Q_OBJECT
public:
    KeyDeviceHub(const ScanViewPanels& panels, std::shared_ptr<capture::HidSource> hid, QObject* parent = nullptr);
    ~KeyDeviceHub() override;
    void Start();
    void Stop();
    // Runs one action (already on the UI thread): gated, then done.
    void Dispatch(capture::KeyAction action, capture::KeySource source);

private:
    void CameraChanged();
    ScanViewPanels m_panels;
    std::atomic<uint32_t> m_keyIds{0};      // vendor << 16 | product; 0 none
    std::atomic<int> m_device{0};
    std::atomic<int> m_group{0};
    std::atomic<int> m_pollMs{0};
    std::unique_ptr<capture::HidKeyDevice> m_hid;
    std::unique_ptr<capture::ExtensionUnitKey> m_extension;
};

}  // namespace qm
