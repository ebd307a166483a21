#pragma once

// The engine's judgement of its own page models: a ladder that does no harm. Each page
// can be flattened by models from the strongest (the curved surface, refined by the
// print) to the mildest (the page cut out as a flat sheet). The strongest model is kept
// unless its page, measured by its lines of print on a small copy, is clearly less
// straight than the part of the photo it shows, loses lines of print, or blows a small
// region up over the page; only then is the bend its remaining lines show tried on top
// of it, and then the milder models in turn. Models are built only when reached.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/engine/line_field.h"
#include "imaging/engine/line_measure.h"
#include "imaging/engine/page_surface.h"

namespace qm::engine {

struct PageModel {
    std::string name;
    PageWarp warp;
};

struct ModelChoice {
    size_t model = 0;                  // index into the ladder's models
    std::optional<LineField> field;    // the bend of the lines to apply on top, if any
    std::string name;                  // for diagnostics: model name, "+lines" with a field
    int photoLines = 0;                // lines of print in the photo's part of the page
    int pageLines = 0;                 // lines in the chosen result (both on the small copy)
    bool passed = false;               // the result is as straight as the photo
};

// A grey copy of the photo small enough to measure quickly; `scale` is its pixels per
// photo pixel.
struct SmallPhoto {
    cv::Mat grey;
    double scale = 1;
};
SmallPhoto ShrinkPhoto(const cv::Mat& bgr, int longSide);

// Builds the ladder's model `index` (maps in photo pixels, any output size), or nothing
// when that model does not apply to the page.
using ModelBuilder = std::function<std::optional<PageWarp>(size_t index)>;

// Walks the ladder of `names` (strongest first) and returns the choice; `chosen` receives
// the chosen model's warp as built (without the field). `warpScale` is the built pages'
// pixels per photo pixel. `cut`, when given, cuts the page out of the photo unchanged
// (any scale): the photo's lines are measured on it; else over the page's part of the photo.
// Nothing when no model applies.
std::optional<ModelChoice> ClimbDownLadder(const SmallPhoto& photo, const std::vector<std::string>& names,
                                           const ModelBuilder& build, double warpScale, PageWarp& chosen,
                                           const PageWarp* cut = nullptr);

// The same over models already built, strongest first, not empty; the last one cuts the
// page out unchanged.
ModelChoice ChoosePageModel(const SmallPhoto& photo, const std::vector<PageModel>& models);

}  // namespace qm::engine
