#pragma once

// The pen tool's marks: a free brush line, a rectangle or an ellipse in one colour.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/edit/edit_scale.h"

namespace qm::edit {

// The tool's shape codes.
enum class PenShape : int { Brush = 4, Rectangle = 5, Ellipse = 6 };

inline constexpr int kMinPenWidth = 1;
inline constexpr int kMaxPenWidth = 29;

// A COLORREF value (0x00BBGGRR) as an OpenCV BGR colour.
cv::Scalar ColourRefToBgr(std::uint32_t colourRef);

struct PenMark {
    PenShape shape = PenShape::Rectangle;
    // The line width in pixels of the working copy it was drawn on (1...29), stored as a
    // fraction of that picture's width so the saved page looks like the preview.
    double widthFraction = 0;
    std::uint32_t colour = 0;  // COLORREF
    // Fractions (0...1) of the picture: the brush's points in order, or the two opposite
    // corners of the rectangle / the ellipse's bounding box.
    std::vector<cv::Point2d> points;
};

// Makes a mark from working-copy pixels (width 1...29, clamped).
PenMark MakePenMark(PenShape shape, int widthPixels, std::uint32_t colour, const std::vector<cv::Point2d>& pixelPoints,
                    cv::Size pictureSize);

// Draws the mark (anti-aliased) on an 8-bit grey or BGR picture. Grey pictures get the
// colour's grey value. False, drawing nothing, for a mark without enough points (one
// brush point draws a dot; rectangle and ellipse need two).
bool DrawPenMark(cv::Mat& image, const PenMark& mark);

}  // namespace qm::edit
