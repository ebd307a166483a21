#pragma once

// The camera stand's keys: HID input reports and extension-unit key values turned
// into actions, and the rules that decide whether an action runs in the window's
// present state. Pure functions; the key threads only read and hand the action over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qm::capture {

inline constexpr size_t kHidReportSize = 42;
// The key box's default ids.
inline constexpr uint16_t kKeyBoxVendorId = 0x04D8;
inline constexpr uint16_t kKeyBoxProductId = 0x003F;

struct HidKeyReport {
    uint8_t reportId = 0;
    uint8_t eventClass = 0;
    uint8_t keyCode = 0;
    bool operator==(const HidKeyReport&) const = default;
};

// A report whose marker bytes (1, 2 = 0x5A 0xA5; 5, 6 = 0x0B 0xB0) are wrong, or that
// is shorter than 7 bytes, gives nothing. Bytes 7 to 41 are not read.
std::optional<HidKeyReport> ParseHidReport(std::span<const uint8_t> report);

enum class KeyAction {
    None,
    RecordToggle,    // start recording in live view, stop it while recording
    TakePicture,
    ZoomIn,
    ZoomOut,
    NextColourMode,  // OutputImageFormat 2 -> 1 -> 0 -> 2
    RecordStart,     // extension unit: first press of its record key
    RecordStop,      // extension unit: the press after
    StillFromDevice, // extension unit: take picture on models whose stills come from the device
};

KeyAction HidKeyAction(const HidKeyReport& report);

// The extension-unit key value (2 record, 6 picture, 16 zoom in, 32 zoom out; 255 or
// anything else nothing). `recording` is the toggle state of the record key; `group`
// chooses the picture path (group 1 presses the scan button, others take a device still).
KeyAction ExtensionUnitKeyAction(uint32_t value, bool recordingToggle, int group);

// The main window's state a key action is checked against, read on the UI thread.
struct KeyGateState {
    bool browseFlag = false;  // the browse view is shown
    int viewMode = 1;
    bool cameraBusy = false;  // a still is being made
};

enum class KeySource { Hid, ExtensionUnit };

// What to do with an action now: the action itself, or None when it is gated off.
// HID and extension-unit keys do nothing while the browse view is shown; extension-unit
// keys also nothing in view mode 5. Take picture: not in modes 3 and 5 nor while busy.
// Zoom: not in mode 3. Record toggle: stop in mode 3, start in mode 1, else nothing.
KeyAction GateKeyAction(KeyAction action, KeySource source, const KeyGateState& state);

// OutputImageFormat after the next-colour-mode key: 2 -> 1 -> 0 -> 2.
int NextOutputImageFormat(int current);

}  // namespace qm::capture
