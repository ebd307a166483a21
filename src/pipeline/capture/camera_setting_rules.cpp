/*
 * Maps a choice in the settings panel to strings written into AppSettings and hands the remaining
 * work back as flags or a command, so no widget or device is touched here. The processing-type and
 * deskew functions end in TrackerOff whenever they write a setting. The colour and scan-type
 * functions write one setting and report nothing back.
 */
#include "pipeline/capture/camera_setting_rules.h"

namespace qm::capture {
namespace {

void TrackerOff(AppSettings& settings, SettingEffects& effects)
{
    settings.ShowFlag = QStringLiteral("0");
    effects.trackerOff = true;
    effects.stopPageTurn = true;
}

}  // namespace

SettingEffects ChooseProcessType(AppSettings& settings, int type, int scanMode)
{
    SettingEffects effects;
    // Tested before scanMode, so deskew and crop can still be chosen in scan modes 1 and 2.
    if (type == 2) {
        settings.ImageProcessType = QStringLiteral("2");
        settings.DeskewCrop = QStringLiteral("1");
        settings.MultiDeskewCrop = QStringLiteral("0");
        effects.clearMultiDeskew = true;
        TrackerOff(settings, effects);
        return effects;
    }
    // Returns before any write: the stored type, both deskew settings and ShowFlag keep their
    // values, and trackerOff stays false.
    if (scanMode == 1 || scanMode == 2) {
        effects.highlightDeskewOnly = true;
        return effects;
    }
    // A type other than 1 is stored as "0", so an unexpected 7 would count as double page.
    settings.ImageProcessType = QString::number(type == 1 ? 1 : 0);
    TrackerOff(settings, effects);
    return effects;
}

SettingEffects SetSingleDeskew(AppSettings& settings, bool checked)
{
    SettingEffects effects;
    if (checked) {
        settings.DeskewCrop = QStringLiteral("1");
        settings.MultiDeskewCrop = QStringLiteral("0");
        effects.clearMultiDeskew = true;
    } else {
        // Unchecking leaves the other setting alone, so both may be "0" at once.
        settings.DeskewCrop = QStringLiteral("0");
    }
    TrackerOff(settings, effects);
    return effects;
}

SettingEffects SetMultiDeskew(AppSettings& settings, bool checked)
{
    SettingEffects effects;
    if (checked) {
        settings.MultiDeskewCrop = QStringLiteral("1");
        settings.DeskewCrop = QStringLiteral("0");
        effects.clearSingleDeskew = true;
    } else {
        settings.MultiDeskewCrop = QStringLiteral("0");
    }
    TrackerOff(settings, effects);
    return effects;
}

void ChooseColourMode(AppSettings& settings, int radioIndex)
{
    if (radioIndex >= 0 && radioIndex <= 4) settings.ClrMode = QString::number(radioIndex);
}

void ChooseScanType(AppSettings& settings, int radioIndex)
{
    if (radioIndex >= 0 && radioIndex <= 3) settings.ScanType = QString::number(radioIndex);
}

int CaptureModeForScanTypeRadio(int radioIndex)
{
    static constexpr int kModes[] = {3, 0, 2, 1};
    return radioIndex >= 0 && radioIndex <= 3 ? kModes[radioIndex] : -1;
}

ExposureCommand ExposureForPreset(ExposurePreset preset, int group)
{
    switch (preset) {
    case ExposurePreset::Book:
    case ExposurePreset::Document: return {true, true, 0};
    case ExposurePreset::Minus14:
    case ExposurePreset::Minus12:
        // For other groups the default command comes back with apply false: Minus12 gives {true,
        // false, -12} for group 15 but nothing to apply for group 3.
        if (group != 2 && group != 15) return {};
        return {true, false, preset == ExposurePreset::Minus14 ? -14 : -12};
    }
    return {};
}

}  // namespace qm::capture
