#pragma once

// Edits are recorded once and replayed on pictures of different sizes: the screen-size
// working copy of the editor and the full page on save. An edit's positions are
// fractions of the picture it was made on; sizes given in physical units (pen width,
// font size, hole diameter) are turned into pixels with this scale.

namespace qm::edit {

struct EditScale {
    // Pixels of the picture being edited per pixel of the full page (1 for the page
    // itself, e.g. 0.35 for a 1600-pixel working copy of a 4608-pixel page).
    double scale = 1.0;
    // The page's resolution; 0 (unrecorded) is taken as kDefaultDpi.
    int dpi = 0;

    static constexpr int kDefaultDpi = 300;
    int Dpi() const { return dpi > 0 ? dpi : kDefaultDpi; }
    // Pixels of the edited picture for a length in points (1/72 inch) or millimetres of the page.
    double PointsToPixels(double points) const { return points * Dpi() / 72.0 * scale; }
    double MillimetresToPixels(double mm) const { return mm * Dpi() / 25.4 * scale; }
};

}  // namespace qm::edit
