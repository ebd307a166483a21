/*
 * Turns the text values of the stored settings into the typed numbers and flags that one capture
 * works with, clamping or defaulting several of them; fields with no setting behind them, such as
 * the laser flag and the nominal size, keep their defaults.
 */
#include "pipeline/flow/capture_settings.h"

#include <algorithm>

#include "core/base/stored_number.h"
#include "core/settings/app_settings.h"
#include "pipeline/finishing/colour_mode.h"

namespace qm {

CaptureSettings ReadCaptureSettings(const AppSettings& s) {
    CaptureSettings c;
    c.processType = std::clamp(TextToInt(s.ImageProcessType), 0, 2);
    c.colourCode = ColourCodeFromRadioIndex(TextToInt(s.ClrMode));
    c.deskewCrop = TextToInt(s.DeskewCrop);
    c.multiDeskewCrop = TextToInt(s.MultiDeskewCrop);
    c.multiDocument = c.multiDeskewCrop > 0;
    c.deskVal = TextToInt(s.DeskVal);
    c.autoFlat = TextToInt(s.AutoFlat) == 1;
    c.removeFinger = TextToInt(s.RemoveFinger) == 1;
    c.removeEdge = TextToInt(s.RemoveEdge) > 0;
    c.bwThreshold = BlackWhiteThresholdFromSetting(TextToInt(s.Threshold_FlatToBlackWhite));
    c.pageOrder = TextToInt(s.ImageXuLie) == 2 ? 2 : 1;
    c.jpegQuality = std::clamp(TextToInt(s.ImageQuality), 1, 100);
    // Zero or a negative value becomes 96, and 96 on both axes lets a page read from disk keep its
    // own resolution when it is finished.
    c.dpiX = TextToInt(s.DPIX) > 0 ? TextToInt(s.DPIX) : 96;
    c.dpiY = TextToInt(s.DPIY) > 0 ? TextToInt(s.DPIY) : 96;
    c.resolutionIndex = std::max(0, TextToInt(s.ResolutionIndex));
    c.showFlag = TextToInt(s.ShowFlag);
    c.addPageIndex = TextToInt(s.AddPageIndex);
    c.blankPaperCheck = TextToInt(s.BlankPaperCheck);
    return c;
}

}  // namespace qm
