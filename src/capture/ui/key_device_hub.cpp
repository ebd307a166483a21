/*
 * Connects two key sources to the window: they run on their own threads, and their actions are
 * queued to the UI thread, where Dispatch gates and performs them. The sources learn about the
 * camera only through atomics, which CameraChanged refreshes on the UI thread whenever the camera
 * view signals a change. Start fills these values before it starts the sources, and the destructor
 * stops both sources.
 */
#include "capture/ui/key_device_hub.h"

#include "capture/ui/dlg_camera.h"
#include "controls/host/main_window_host.h"
#include "imaging/log/qm_log.h"
#include "library/model/app_model.h"

#include <QPointer>

namespace qm {

using namespace capture;

KeyDeviceHub::KeyDeviceHub(const ScanViewPanels& panels, std::shared_ptr<HidSource> hid, QObject* parent)
    : QObject(parent), m_panels(panels)
{
    QPointer<KeyDeviceHub> self(this);
    // Makes the callback for one source. The queued call moves the work to the hub's thread, and
    // the guarded pointer turns an action into nothing if the hub is gone by the time it is
    // delivered.
    auto toUi = [self](KeySource source) {
        return [self, source](KeyAction action) {
            QMetaObject::invokeMethod(self, [self, action, source] { if (self) self->Dispatch(action, source); },
                                      Qt::QueuedConnection);
        };
    };
    m_hid = std::make_unique<HidKeyDevice>(
        std::move(hid),
        [this]() -> std::optional<KeyIds> {
            // Both ids are read in one atomic load, so a vendor is never paired with the product
            // of another camera. For example 0x1234ABCD splits into 0x1234 and 0xABCD.
            const uint32_t ids = m_keyIds;
            if (!ids) return std::nullopt;
            return KeyIds{uint16_t(ids >> 16), uint16_t(ids & 0xFFFF)};
        },
        toUi(KeySource::Hid), [](const char* text) { qmWriteInfo(4, "%s", text); });
    m_extension = std::make_unique<ExtensionUnitKey>(
        [this]() -> std::optional<std::pair<int, ExtensionUnitKey::Camera>> {
            const int device = m_device;
            if (!device) return std::nullopt;
            return std::pair<int, ExtensionUnitKey::Camera>{device, {m_group.load(), m_pollMs.load()}};
        },
        [](int device, uint32_t* value) { return qmGetKeyValue(device, value); },
        // The laser is switched by the capture code through the library at once; the
        // key thread does not write it again.
        ExtensionUnitKey::LaserWriter(), toUi(KeySource::ExtensionUnit));
    connect(panels.camera, &CDlg_Camera::cameraChanged, this, &KeyDeviceHub::CameraChanged);
}

KeyDeviceHub::~KeyDeviceHub()
{
    Stop();
}

void KeyDeviceHub::Start()
{
    // A camera that was opened before the hub connected its signal has announced itself already,
    // so the state is read once here.
    CameraChanged();
    m_hid->Start();
    m_extension->Start();
}

void KeyDeviceHub::Stop()
{
    m_hid->Stop();
    m_extension->Stop();
}

void KeyDeviceHub::CameraChanged()
{
    CDlg_Camera* camera = m_panels.camera;
    if (!camera->HasOpenCamera()) {
        m_keyIds = 0;
        m_device = 0;
        return;
    }
    const CameraModel& model = camera->Model();
    uint32_t ids = 0;
    // Group 0 leaves the ids at 0, which the HID source's callback reports as no device to look
    // for.
    if (model.group != 0) {
        if (model.keyBox)
            ids = uint32_t(kKeyBoxVendorId) << 16 | kKeyBoxProductId;
        else
            ids = model.vendorId.toUInt(nullptr, 16) << 16 | model.productId.toUInt(nullptr, 16);
    }
    // The device is stored last. A key thread loads it first, so once it sees the new device it
    // also sees the matching group and poll interval.
    m_keyIds = ids;
    m_group = model.group;
    m_pollMs = model.keyPollMs;
    m_device = camera->Device();
}

void KeyDeviceHub::Dispatch(KeyAction action, KeySource source)
{
    MainWindowHost* host = m_panels.host;
    // The state is sampled when the action is delivered, not when the key was pressed, so a view
    // change or a capture begun in between counts.
    const KeyGateState state{host->BrowseFlag(), host->ViewModeValue(), m_panels.camera->Busy()};
    // The switch runs on the action the gate returns, which need not be the one that came in.
    switch (GateKeyAction(action, source, state)) {
    case KeyAction::TakePicture: m_panels.scanOperator->PressScanButton(); break;
    case KeyAction::StillFromDevice:
        if (host->EnsureBookSelected()) m_panels.scanOperator->PressScanButton();
        break;
    case KeyAction::ZoomIn: m_panels.camera->ZoomAtCursor(1.2); break;
    // The inverse of the zoom-in factor, so one step in and one step out cancel: 1.2 x 1/1.2 = 1.
    case KeyAction::ZoomOut: m_panels.camera->ZoomAtCursor(1 / 1.2); break;
    case KeyAction::RecordStart: m_panels.scanOperator->StartRecording(); break;
    case KeyAction::RecordStop: m_panels.scanOperator->StopRecording(); break;
    case KeyAction::NextColourMode: {
        AppSettings& s = host->Model().settings;
        s.SetOutputImageFormat(NextOutputImageFormat(s.OutputImageFormatValue()));
        host->Model().SaveSettings();
        break;
    }
    case KeyAction::RecordToggle:
    case KeyAction::None: break;
    }
}

}  // namespace qm
