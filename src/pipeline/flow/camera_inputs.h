#pragma once

// What a capture takes from the connected camera's model: the size kept-source pages
// are brought to, and whether the still is written by the interpolating writer (models
// sold at a larger size than their sensor delivers at some resolutions).

#include <utility>
#include <vector>

#include "pipeline/capture/camera_models.h"
#include "pipeline/flow/capture_settings.h"
#include "pipeline/flow/still_saving.h"

namespace qm {

struct CameraCaptureFacts {
    capture::CameraModel model;
    std::vector<std::pair<int, int>> deviceSizes;  // the device's still sizes by index
    int viewMode = 0;                              // 1 scanning, 5 page-turn scanning
    int rotation = 0;
};

// Fills the nominal size, the laser trait and the rotation into `settings`, and the
// interpolating writer's choice into `saving`.
void ApplyCameraFacts(const CameraCaptureFacts& facts, CaptureSettings& settings, StillSaving& saving);

}  // namespace qm
