#pragma once

// Removal of punched holes: dark, round marks near the page's edges (where a binder's
// punch leaves them) are found and, with their shadow, filled from the paper around
// them (region_fill.h).

#include <opencv2/core.hpp>

#include "imaging/edit/edit_scale.h"

namespace qm::edit {

enum class HoleProcessType : int {
    Automatic = 0,  // holes of any usual punch size, 3...12 mm across
    Diameter = 1,   // holes of the typed diameter in millimetres (within -40 % / +50 %)
};

struct HoleFillOptions {
    HoleProcessType type = HoleProcessType::Automatic;
    int diameterMm = 6;  // the typed value, used with Diameter (1...50 mm)
};

// The holes found: their centres and radii in pixels (for the panel and the tests).
struct FoundHole {
    cv::Point2f centre;
    float radius = 0;
};
std::vector<FoundHole> FindHoles(const cv::Mat& image, const HoleFillOptions& options, const EditScale& scale);

// Finds and fills the holes. Returns the number of holes filled (0: nothing found,
// picture unchanged), or -1 for an empty or unsupported picture or a typed diameter
// outside 1...50 mm.
int FillHoles(cv::Mat& image, const HoleFillOptions& options, const EditScale& scale);

}  // namespace qm::edit
