#pragma once

// A page's remaining bend read from its lines of print: every measured line is brought
// to the height it has at the page's middle column. The shift is one smooth field over
// the page (a polynomial across and down the page), so that lines too short or too few
// to be measured in one place follow their neighbours.

#include <optional>

#include <opencv2/core.hpp>

#include "imaging/engine/line_measure.h"
#include "imaging/engine/page_surface.h"

namespace qm::engine {

struct LineField {
    cv::Size size;                 // the page the field was measured on, pixels
    cv::Mat coefficients;          // CV_64F, one per term (see line_field.cpp)
    int degreeY = 1;
    cv::Rect2d covered;            // the part of the page its lines cover; held beyond
    double largestShift = 0;       // pixels of `size`
    double fitResidual = 0;        // RMS of the fit, character heights
    // Rows of `size` the applied page gains above and below (see MakeRoomForMovedPrint).
    double roomAbove = 0, roomBelow = 0;

    // Vertical shift (pixels of `size`) at a point of the page.
    double ShiftAt(double x, double y) const;
};

// Nothing when the lines are too few, cover too little of the page, disagree, or the
// field would fold or stretch the page. `measure` must hold its lines' detail and come
// from an image of `pageSize` (possibly shrunk by the measure itself).
std::optional<LineField> FitLineField(const LineMeasure& measure, cv::Size pageSize);

// Gives the page room for what the field moves beyond its head and foot: a page whose
// edges are the photo's own has print there, part of a line the frame cuts, which
// straightened would leave the page. The applied page grows by as many rows above and
// below as the field moves its first and last rows out; those rows show what lies
// beyond the page's map (beyond the photo: paper, see RemapOntoPaper).
void MakeRoomForMovedPrint(LineField& field);

// The field's shift of every output row for a map of `mapSize` (CV_32F, as wide as the
// map and as high as the map with the field's room above and below), the field scaled
// to the map.
cv::Mat RowShifts(const LineField& field, cv::Size mapSize);

// Moves the map so that output row y at column x shows what it showed at y + shift,
// with the field's room added above and below (the map carried on straight there).
// The field may come from a smaller copy of the page: it is scaled to the warp.
void ApplyLineField(const LineField& field, PageWarp& warp);

}  // namespace qm::engine
