#pragma once

// One applied edit of the page editor, recorded so it can be replayed: on the working
// copy while the operator works, and on the full page when it is saved. Positions are
// fractions of the picture as it was when the edit was made (after the edits before it).

#include <variant>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/edit/geometry_edits.h"
#include "imaging/edit/hole_fill.h"
#include "imaging/edit/pen_annotation.h"
#include "imaging/edit/watermark.h"

namespace qm::edit {

struct CropEdit { RelativeRect rect; };
struct RotateEdit { double degrees = 0; };
struct PenEdit { PenMark mark; };
struct RegionFillEdit { RelativeRect rect; };
struct HoleFillEdit { HoleFillOptions options; };
struct ToneEdit { int saturation = 0, contrast = 0, sharpness = 0; };  // each -3...3
struct WatermarkEdit { WatermarkStyle style; };  // Time's text already filled in

using PageEdit = std::variant<CropEdit, RotateEdit, PenEdit, RegionFillEdit, HoleFillEdit, ToneEdit, WatermarkEdit>;

// Applies one edit. 0 when the picture changed or the edit is a no-op by its values;
// -1 when the edit could not be made (the picture is then unchanged).
int ApplyEdit(cv::Mat& image, const PageEdit& edit, const EditScale& scale);

// Applies the edits in order; stops at the first failure and returns its index, or -1
// when all were applied.
int ApplyEdits(cv::Mat& image, const std::vector<PageEdit>& edits, const EditScale& scale);

}  // namespace qm::edit
