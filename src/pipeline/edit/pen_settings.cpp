/*
 * Stores pen choices, with both colour paths ending in ChooseColour.
 */
#include "pipeline/edit/pen_settings.h"

#include <algorithm>

namespace qm {

void PenSettings::SetWidth(int width) { m_width = std::clamp(width, edit::kMinPenWidth, edit::kMaxPenWidth); }

bool PenSettings::ChooseColourButton(int index) {
    if (index < 0 || index >= int(kPenColours.size())) return false;
    ChooseColour(kPenColours[std::size_t(index)]);
    return true;
}

void PenSettings::ChooseColour(std::uint32_t colourRef) {
    // The mask clears the top byte, so 0x010000FF is stored as 0x0000FF.
    m_colour = colourRef & 0xFFFFFF;
    m_shape = edit::PenShape::Rectangle;
}

}  // namespace qm
