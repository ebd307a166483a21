#pragma once

// Evening out the shading of a flattened page: the light falling off towards the gutter
// and over the curve of the page, and a lamp's gradient across it, which flattening the
// geometry leaves in the picture.

#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

// The page's light as a product of a profile across the page and one down it, each the
// bright paper of its column or row (most columns and rows of a page show some bare
// paper, even beside a picture), smoothed. Light that varies along one direction (a
// gutter or an edge falling away, a head or foot curled up) and a lamp's gradient or
// fall-off fit it; a picture or a stain, which darkens part of a column only, does not
// move it.
struct PageShading {
    std::vector<float> across;  // one per column: the light over that column's best-lit paper
    std::vector<float> down;    // one per row: that row's light relative to its best-lit
    float paper = 0;            // the level of the page's best-lit paper
    // The light at (x, y) as a share of `paper`.
    float ShareAt(int x, int y) const;
    // The gain that brings the paper at (x, y) to `paper`: at least 1, at most
    // kMaxShadingGain, and 1 where the light is so low it is no shaded paper (desk,
    // cover, a stack's edge), which brightening would only wash out.
    float GainAt(int x, int y) const;
};

// The most a shaded part of a page is brightened.
inline constexpr float kMaxShadingGain = 2.5f;

// The shading of `page` (8-bit grey or BGR), measured on a small copy; profiles at the
// page's own size.
PageShading MeasurePageShading(const cv::Mat& page);

// Brightens every pixel of `page` (8-bit grey or BGR, in place) by the gain of its
// place, all channels alike, so the paper keeps its colour and the print its contrast
// against it. Returns false (and leaves the page) where no paper of the page, away from
// its outermost strips, lies in shade deeper than half the best-lit paper's light:
// milder unevenness is the photo's.
bool EvenOutShading(cv::Mat& page);

}  // namespace qm::engine
