#pragma once

// The pen panel's choices: shape, width and colour.

#include <array>
#include <cstdint>

#include "imaging/edit/pen_annotation.h"

namespace qm {

// The eight colour buttons in panel order (COLORREF, 0x00BBGGRR): black, white, red,
// green, blue, grey, magenta (blue 254), dark red.
inline constexpr std::array<std::uint32_t, 8> kPenColours{
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0xFE00FF, 0x000080};

class PenSettings {
public:
    static constexpr int kInitialWidth = 29;

    edit::PenShape Shape() const { return m_shape; }
    int Width() const { return m_width; }
    std::uint32_t Colour() const { return m_colour; }
    // The width combo is shown only for the free brush.
    bool WidthShown() const { return m_shape == edit::PenShape::Brush; }

    void SetShape(edit::PenShape shape) { m_shape = shape; }
    void SetWidth(int width);  // clamped to 1...29
    // A colour button (index 0...7) or the colour picker's result: also selects the rectangle.
    bool ChooseColourButton(int index);
    void ChooseColour(std::uint32_t colourRef);

private:
    edit::PenShape m_shape = edit::PenShape::Rectangle;
    int m_width = kInitialWidth;
    std::uint32_t m_colour = kPenColours[2];
};

}  // namespace qm
