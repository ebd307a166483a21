/*
 * Translates raw key data into actions in two stages, without keeping state. First a HID report is
 * parsed and mapped, or an extension-unit value is mapped directly; then GateKeyAction decides
 * from the window's state whether the action may run. Unknown input ends as no report or
 * KeyAction::None.
 */
#include "pipeline/capture/key_reports.h"

namespace qm::capture {

std::optional<HidKeyReport> ParseHidReport(std::span<const uint8_t> report)
{
    // Byte 6 is the highest one read, so seven bytes are enough and the check must come before the
    // indexing.
    if (report.size() < 7) return std::nullopt;
    if (report[1] != 0x5A || report[2] != 0xA5 || report[5] != 0x0B || report[6] != 0xB0) return std::nullopt;
    // For example, 00 5A A5 01 08 0B B0 gives event class 1 and key code 8, which HidKeyAction
    // maps to ZoomIn.
    return HidKeyReport{report[0], report[3], report[4]};
}

// Codes have meaning only together with their class: 5 takes a picture in class 2 and does nothing
// in class 1.
KeyAction HidKeyAction(const HidKeyReport& report)
{
    if (report.eventClass == 1) {
        switch (report.keyCode) {
        case 1: return KeyAction::RecordToggle;
        case 2: return KeyAction::TakePicture;
        case 8: return KeyAction::ZoomIn;
        case 9: return KeyAction::ZoomOut;
        case 24: return KeyAction::NextColourMode;
        default: return KeyAction::None;
        }
    }
    if (report.eventClass == 2) {
        switch (report.keyCode) {
        case 4: return KeyAction::ZoomIn;
        case 5: return KeyAction::TakePicture;
        case 6: return KeyAction::ZoomOut;
        default: return KeyAction::None;
        }
    }
    return KeyAction::None;
}

KeyAction ExtensionUnitKeyAction(uint32_t value, bool recordingToggle, int group)
{
    switch (value) {
    // The device sends the same value for both presses, so the caller must keep the toggle and
    // update it after each one.
    case 2: return recordingToggle ? KeyAction::RecordStop : KeyAction::RecordStart;
    case 6: return group == 1 ? KeyAction::TakePicture : KeyAction::StillFromDevice;
    case 16: return KeyAction::ZoomIn;
    case 32: return KeyAction::ZoomOut;
    default: return KeyAction::None;
    }
}

KeyAction GateKeyAction(KeyAction action, KeySource source, const KeyGateState& state)
{
    constexpr int kRecording = 3;
    constexpr int kLive = 1;
    constexpr int kAutoScan = 5;
    if (state.browseFlag) return KeyAction::None;
    if (source == KeySource::ExtensionUnit && state.viewMode == kAutoScan) return KeyAction::None;
    switch (action) {
    case KeyAction::TakePicture:
    case KeyAction::StillFromDevice:
        if (state.viewMode == kRecording || state.viewMode == kAutoScan || state.cameraBusy) return KeyAction::None;
        return action;
    case KeyAction::ZoomIn:
    case KeyAction::ZoomOut:
        return state.viewMode == kRecording ? KeyAction::None : action;
    case KeyAction::RecordToggle:
        // The HID record key carries no toggle of its own; the view mode decides, and the result
        // is a definite start or stop.
        if (state.viewMode == kRecording) return KeyAction::RecordStop;
        if (state.viewMode == kLive) return KeyAction::RecordStart;
        return KeyAction::None;
    // These pass in any view mode that got through the two checks at the top, so RecordStart can
    // come back even while recording.
    case KeyAction::RecordStart:
    case KeyAction::RecordStop:
    case KeyAction::NextColourMode:
        return action;
    case KeyAction::None:
        break;
    }
    return KeyAction::None;
}

int NextOutputImageFormat(int current)
{
    switch (current) {
    case 2: return 1;
    case 1: return 0;
    // Takes 0 back to 2 and also brings an unexpected value into the cycle.
    default: return 2;
    }
}

}  // namespace qm::capture
