#pragma once

// The outline of an opened book in a photo: the head (top) and foot (bottom) edges of
// its pages as dense polylines and the gutter between the two pages.

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/engine/curve_dots.h"

namespace qm::engine {

struct BookOutline {
    // Source pixels. `top` and `bottom` run from the left outer corner to the right
    // outer corner of the book (of the page, for a single page).
    std::vector<cv::Point2f> top, bottom;
    // From the head to the foot; its ends lie on `top` and `bottom`. Empty for a
    // single page.
    std::vector<cv::Point2f> gutter;

    bool Split() const { return !gutter.empty(); }
    // Unit vector along the book, from the left to the right edge.
    cv::Point2f Axis() const;
};

// Finds the book page(s) against the desk. `ignoreSkin` keeps skin-coloured areas
// (fingers) out of the page. Returns nothing when no page can be found.
std::optional<BookOutline> DetectBookOutline(const cv::Mat& bgr, bool split, bool ignoreSkin = true);

// Editable dots from an outline and back (the dots are joined by straight pieces).
CurveDots DotsFromOutline(const BookOutline& outline, int dotsPerEdge = 24);
std::optional<BookOutline> OutlineFromDots(const CurveDots& dots);

}  // namespace qm::engine
