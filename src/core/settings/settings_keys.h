#pragma once

#include <QString>
#include <span>

#include "core/settings/app_settings.h"

namespace qm {

// One setting stored as the text of an element or as an attribute.
struct SettingKey {
    const char* name;
    QString AppSettings::*member;
};

// A group element whose settings are its attributes or the texts of its children.
struct SettingGroup {
    const char* name;
    bool asAttributes;
    std::span<const SettingKey> keys;
};

// Settings that are the text of a direct child of the root element.
std::span<const SettingKey> RootTextKeys();
// CameraTracker, CameraSetting, WaterMark (attributes); ExportSetting, VideoRecord (children).
std::span<const SettingGroup> SettingGroups();
const SettingGroup* FindSettingGroup(const char* name);

}  // namespace qm
