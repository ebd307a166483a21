#pragma once

// The engine's judgement of its own page models: a ladder that does no harm. Each page
// can be flattened by models from the strongest (the curved surface, refined by the
// print) to the mildest (the page's region of the photo cropped out unchanged). A model
// passes when its page, measured by its lines of print on a small copy, is at least as
// straight and parallel as the part of the photo it shows (within the line measure's
// noise, and allowing for what the measure loses on the floor's page, the photo's own
// region resampled), keeps the photo's lines there and blows no small region up over
// the page; else the bend its remaining lines show is tried on top of it, and then the
// milder models in turn, down to the mildest, which is kept whatever it measures. Of
// the models above the one that passes, the strongest whose page is not measurably
// less straight than that one's is kept. Models are built only when reached. The page
// chosen so is measured once more as it is written, at its own size, against the
// photo's region at the photo's; where it is less straight there the ladder steps down
// past it. Pieces of print only one of the two measures follows (a seal the page's
// clean-up brings out) are left out of that comparison, as many as the line count's
// noise allows.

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
    std::optional<LineField> field;    // the bend of the lines on top, if any (in `chosen`)
    std::string name;                  // for diagnostics: model name, "+lines" with a field
    int photoLines = 0;                // lines of print in the photo's part of the page
    int pageLines = 0;                 // lines in the chosen result (both on the small copy)
    double pageResidual = 0;           // and how straight they are there (character heights)
    double pageSlopeDeg = 0;           // and how far their slopes spread there (degrees)
    bool passed = false;               // the result is as straight as the photo
};

// A grey copy of the photo small enough to measure quickly; `scale` is its pixels per
// photo pixel.
struct SmallPhoto {
    cv::Mat grey;
    double scale = 1;
    // Lines of print a quick look at the photo found (at most kProbeSide long); 0 when
    // not looked at.
    int probedLines = 0;
    // The photo itself, grey (the same pixels as `grey` where that is not shrunk): the
    // chosen page is measured as it is written, on it.
    cv::Mat whole;
};
SmallPhoto ShrinkPhoto(const cv::Mat& bgr, int longSide);

// The copy the judgement measures. A photo up to the line measure's own working size
// (kJudgeWholeSide) is taken as it is: shrunk by a little, its small print would blur
// unevenly between the pages. A larger one is shrunk to kJudgeSide, where the print of a
// full page stays several pixels high. Either is shrunk further while its print stays
// above kJudgeCharPx: the line measure judges straightness in character heights, which
// it finds as well at that height, and its cost grows with the pixels (judging two or
// three models a page at the photo's own print size cost many times the rest of the
// flattening). On a shrunk copy the judged pages are measured at most at the copy's
// size; on a copy that is the photo itself, at the size they are written.
constexpr int kJudgeSide = 1500, kJudgeWholeSide = 2000;
constexpr double kJudgeCharPx = 12;
// The print's height is first looked at on a copy this long.
constexpr int kProbeSide = 800;
SmallPhoto JudgeCopy(const cv::Mat& bgr);

// Builds the ladder's model `index` at `scale` output pixels per photo pixel (maps in
// photo pixels), or nothing when that model does not apply to the page. The floor and
// the strongest model are built at once, on two threads.
using ModelBuilder = std::function<std::optional<PageWarp>(size_t index, double scale)>;

// Writes the page of `warp` as its caller keeps it (the photo resampled, `roomGiven`: the
// page reaches beyond the photo, and that room is its paper; then cleaned up) and returns
// its image.
using PageWriter = std::function<cv::Mat(const PageWarp& warp, bool roomGiven)>;

// Walks the ladder of `names` (strongest first; the last is the floor, kept whatever it
// measures) and returns the choice; `chosen` receives the chosen model's warp (with the
// field applied) at `warpScale` output pixels per photo pixel. The models are built and
// judged at about the small copy's resolution; only the chosen one is brought to
// `warpScale`: the floor built again (pixel for pixel), the others' smooth maps
// enlarged. A chosen page is written by `write` (without one: `photo.whole` resampled)
// and measured; where it is less straight than the photo's region it shows, it is
// refused and the climb goes on below it (the floor is kept). The last page `write`
// wrote is the chosen one. Nothing when no model applies. `roomBeyondEdges`: the pages'
// edges are the photo's own (a page filling the frame), and the bend of the lines on
// top gives them room for the print it moves beyond those edges
// (MakeRoomForMovedPrint), so that a correction is not refused for lines the frame cuts.
std::optional<ModelChoice> ClimbDownLadder(const SmallPhoto& photo, const std::vector<std::string>& names,
                                           const ModelBuilder& build, double warpScale, PageWarp& chosen,
                                           bool roomBeyondEdges = false, const PageWriter& write = {});

// The rows of print among lines measured with their detail. The measure follows a line
// of print as far as it runs unbroken: a line broken at a wide gap (a comma in Chinese
// print, a gap between words) counts as two pieces, and a page and the photo it was
// taken from can break the same line differently. Pieces side by side whose straight
// lines meet across the gap within half a character height are one row.
int RowsOfPrint(const LineMeasure& measure);

// The photo (or its grey copy) resampled by the page's maps as a page is written:
// `roomGiven`, the page reaches beyond the photo, and that room is its paper.
cv::Mat ResamplePage(const cv::Mat& photo, const PageWarp& warp, bool roomGiven);

// The same over models already built, strongest first, not empty; the last one is the
// floor.
ModelChoice ChoosePageModel(const SmallPhoto& photo, const std::vector<PageModel>& models,
                            bool roomBeyondEdges = false);

}  // namespace qm::engine
