#pragma once

// The rules of the capture settings panel: which settings a choice writes and what
// else it sets off. Pure functions over AppSettings; the panel applies the effects.

#include "core/settings/app_settings.h"

namespace qm::capture {

// What a choice asks of the rest of the scan view besides the settings it wrote.
struct SettingEffects {
    bool stopPageTurn = false;        // stop page-turn detection
    bool trackerOff = false;          // the capture-region tracker was switched off (ShowFlag "0")
    bool highlightDeskewOnly = false; // nothing changed; only the deskew-and-crop button is highlighted
    bool clearSingleDeskew = false;   // uncheck "single deskew"
    bool clearMultiDeskew = false;    // uncheck "multiple deskew"
    bool operator==(const SettingEffects&) const = default;
};

// Processing type 0 double page, 1 single page, 2 deskew and crop. With the main
// window's scan-mode setting at 1 or 2, double and single page only highlight the
// deskew button.
SettingEffects ChooseProcessType(AppSettings& settings, int type, int scanMode);

// The two deskew check boxes exclude each other.
SettingEffects SetSingleDeskew(AppSettings& settings, bool checked);
SettingEffects SetMultiDeskew(AppSettings& settings, bool checked);

// Colour radio 0...4 -> ClrMode "0"..."4".
void ChooseColourMode(AppSettings& settings, int radioIndex);

// Insertion radios in the order append, insert before, insert after, replace:
// ScanType "0", "1", "2", "3" and the capture modes 3, 0, 2, 1.
void ChooseScanType(AppSettings& settings, int radioIndex);
int CaptureModeForScanTypeRadio(int radioIndex);  // -1 for none checked

// Exposure presets: book and document switch automatic exposure on; the manual presets
// -14 and -12 apply only to model groups 2 and 15.
enum class ExposurePreset { Book, Document, Minus14, Minus12 };
struct ExposureCommand {
    bool apply = false;
    bool automatic = false;
    int value = 0;
};
ExposureCommand ExposureForPreset(ExposurePreset preset, int group);

}  // namespace qm::capture
