#pragma once

// The engine's judgement of its own page models. Each page can be flattened by models
// from the strongest (the curved surface, refined by the print) to the mildest (the page
// cut out as a flat sheet). The lines of print of each result are measured on a small
// copy, each model is also tried with the bend its remaining lines show, and the
// strongest result that is as straight as the best one and keeps every line of the photo
// is taken. A page with too little print to judge keeps the strongest model.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/engine/line_field.h"
#include "imaging/engine/page_surface.h"

namespace qm::engine {

struct PageModel {
    std::string name;
    PageWarp warp;
};

struct ModelChoice {
    size_t model = 0;                  // index into the models given
    std::optional<LineField> field;    // the bend of the lines to apply on top, if any
    std::string name;                  // for diagnostics: model name, "+lines" with a field
    int photoLines = 0;                // lines of print in the photo's part of the page
    int pageLines = 0;                 // lines in the chosen result (both on the small copy)
};

// A grey copy of the photo small enough to measure quickly; `scale` is its pixels per
// photo pixel.
struct SmallPhoto {
    cv::Mat grey;
    double scale = 1;
};
SmallPhoto ShrinkPhoto(const cv::Mat& bgr, int longSide);

// `models` from the strongest to the mildest, not empty; their maps are in photo pixels.
ModelChoice ChoosePageModel(const SmallPhoto& photo, const std::vector<PageModel>& models);

}  // namespace qm::engine
