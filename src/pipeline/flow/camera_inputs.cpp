/*
 * Derives from the camera model and the chosen resolution what a capture needs to know: the
 * nominal page size, the laser trait, the rotation and whether the still is interpolated. The
 * capture settings are read as well as written, so resolution index, process type, crop modes and
 * tracker flag must be filled in before the call.
 */
#include "pipeline/flow/camera_inputs.h"

#include <algorithm>

namespace qm {

namespace {

constexpr int kGroupWithFixedSize = 15;
const cv::Size kFixedNominalSize(5456, 4092);

bool IsInterpolatedEntry(const capture::CameraModel& model, const capture::ResolutionEntry& entry) {
    return std::any_of(model.interpolated.begin(), model.interpolated.end(), [&](const capture::InterpolatedSize& s) {
        return s.width == entry.width && s.height == entry.height;
    });
}

}  // namespace

void ApplyCameraFacts(const CameraCaptureFacts& facts, CaptureSettings& settings, StillSaving& saving) {
    settings.laser = facts.model.laser;
    settings.rotation = facts.rotation;
    const auto list = capture::ResolutionList(facts.model, facts.deviceSizes);
    const bool listed = settings.resolutionIndex < int(list.size());
    // Points into `list`. An index past its end gives null, which leaves the nominal size empty,
    // unless the group has a fixed one, and the interpolating writer off.
    const capture::ResolutionEntry* entry = listed ? &list[size_t(settings.resolutionIndex)] : nullptr;
    if (facts.model.group == kGroupWithFixedSize)
        settings.nominalSize = kFixedNominalSize;
    else if (entry && entry->width > 0 && entry->height > 0)
        settings.nominalSize = cv::Size(entry->width, entry->height);
    else
        settings.nominalSize = cv::Size();
    saving.interpolate = facts.model.group != 0 && facts.model.group != kGroupWithFixedSize &&
                         (facts.viewMode == 1 || facts.viewMode == 5) && settings.processType == 2 &&
                         settings.deskewCrop <= 0 && settings.multiDeskewCrop <= 0 && settings.showFlag <= 0 &&
                         entry && IsInterpolatedEntry(facts.model, *entry);
    // The entry is not null when interpolation is on, because that choice required one.
    saving.nominalSize = saving.interpolate ? cv::Size(entry->width, entry->height) : cv::Size();
}

}  // namespace qm
