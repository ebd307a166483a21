/*
 * Holds the tables that tie XML names to AppSettings members, so that reading, saving and creating
 * files share one mapping. Each entry pairs a name with a pointer to member, which callers apply
 * to their own AppSettings object; the tables themselves hold no values. Root texts form one flat
 * list, while groups add a flag for how their keys are stored.
 */
#include "core/settings/settings_keys.h"

#include <cstring>

namespace qm {
namespace {

using S = AppSettings;

// An entry here is enough for a setting to be read and updated. To appear in new files it also
// needs an AddText call in BuildDefaultDocument, since saving does not create it. Order has no
// effect on lookups by name.
const SettingKey kRootText[] = {
    {"LanguageMode", &S::LanguageMode},
    {"OutputImageFormat", &S::OutputImageFormat},
    {"FlatOutputFormat", &S::FlatOutputFormat},
    {"AutoFlat", &S::AutoFlat},
    {"RemoveFinger", &S::RemoveFinger},
    {"RemoveEdge", &S::RemoveEdge},
    {"AddPageIndex", &S::AddPageIndex},
    {"DeskVal", &S::DeskVal},
    {"Log", &S::Log},
    {"Threshold_FlatToBlackWhite", &S::Threshold_FlatToBlackWhite},
    {"OcrSaveType", &S::OcrSaveType},
    {"DPIX", &S::DPIX},
    {"DPIY", &S::DPIY},
    {"ImageNamePrefix", &S::ImageNamePrefix},
    {"ResolutionIndex", &S::ResolutionIndex},
    {"ImageXuLie", &S::ImageXuLie},
    {"ImageQuality", &S::ImageQuality},
    {"PDFQuality", &S::PDFQuality},
    {"KeepVal_SaturationContrastSharpen", &S::KeepVal_SaturationContrastSharpen},
    {"BlankPaperCheck", &S::BlankPaperCheck},
    {"OcrElseOption", &S::OcrElseOption},
    {"OcrLanguage", &S::OcrLanguage},
    {"OutputDir", &S::OutputDir},
    {"lastSelNode", &S::lastSelNode},
    {"OrderAdjust", &S::OrderAdjust},
    {"GongWenOCR", &S::GongWenOCR},
    {"HWOCROptions", &S::HWOCROptions},
    {"HWProcessMode", &S::HWProcessMode},
};

// Stored as attributes, so saving adds any that the element lacks.
const SettingKey kCameraTracker[] = {
    {"ShowFlag", &S::ShowFlag}, {"Left", &S::Left}, {"Top", &S::Top}, {"Right", &S::Right}, {"Bottom", &S::Bottom},
};

const SettingKey kCameraSetting[] = {
    {"ClrMode", &S::ClrMode},
    {"ScanType", &S::ScanType},
    {"ImageProcessType", &S::ImageProcessType},
    {"DeskewCrop", &S::DeskewCrop},
    {"MultiDeskewCrop", &S::MultiDeskewCrop},
};

// Stored as child elements, so saving updates only those already present.
const SettingKey kExportSetting[] = {
    {"ImageType_SourceCheck", &S::ImageType_SourceCheck},
    {"ImageType_ProcessedCheck", &S::ImageType_ProcessedCheck},
    {"SplitCheck", &S::SplitCheck},
    {"ExportType", &S::ExportType},
    {"Image", &S::Image},
    {"ExportDirectory", &S::ExportDirectory},
};

const SettingKey kVideoRecord[] = {
    {"Format", &S::Format},
    {"Size", &S::Size},
    {"FrameRate", &S::FrameRate},
    {"CompressionRatio", &S::CompressionRatio},
    {"SavePath", &S::SavePath},
};

const SettingKey kWaterMark[] = {
    {"Type", &S::Type},   {"FontSize", &S::FontSize}, {"FontColor", &S::FontColor}, {"ShowText", &S::ShowText},
    {"Angle", &S::Angle}, {"Alpha", &S::Alpha},       {"x", &S::x},                 {"y", &S::y},
};

// The flag is asAttributes and must fit existing files: switching it makes ReadFrom look in the
// other place and miss the stored values.
const SettingGroup kGroups[] = {
    {"CameraTracker", true, kCameraTracker}, {"CameraSetting", true, kCameraSetting},
    {"ExportSetting", false, kExportSetting}, {"VideoRecord", false, kVideoRecord},
    {"WaterMark", true, kWaterMark},
};

}  // namespace

// The span views a static array, so callers may keep it and the pointers into it.
std::span<const SettingKey> RootTextKeys() { return kRootText; }

std::span<const SettingGroup> SettingGroups() { return kGroups; }

// Matches case exactly and returns null for names that are not groups, which ReadFrom and
// WriteInto use to go on to their next case.
const SettingGroup* FindSettingGroup(const char* name) {
    for (const SettingGroup& group : kGroups) {
        if (std::strcmp(group.name, name) == 0) return &group;
    }
    return nullptr;
}

}  // namespace qm
