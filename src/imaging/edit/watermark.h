#pragma once

// A text watermark drawn over a page with the program's font stand-ins (so Chinese text
// finds its glyphs). Needs a QGuiApplication (fonts); without one nothing is drawn.

#include <QString>

#include <cstdint>

#include <opencv2/core.hpp>

#include "imaging/edit/edit_scale.h"

namespace qm::edit {

// The watermark kinds of the panel's type combo.
enum class WatermarkType : int {
    None = 0,        // no watermark
    CustomText = 1,  // the typed text
    Time = 2,        // the date and time of drawing, "yyyy-MM-dd HH:mm:ss"
};

struct WatermarkStyle {
    WatermarkType type = WatermarkType::None;
    int fontSize = 60;             // points at the page's resolution (60 pt at 300 dpi: 250 pixels)
    std::uint32_t colour = 0xFF;   // COLORREF (default red)
    float angle = 0;               // degrees counter-clockwise, as text is usually tilted
    int alpha = 0;                 // transparency in percent: 0 opaque ... 100 invisible
    QString text;                  // CustomText's text; Time fills it in when recorded
    // Where the mark's centre sits: its offset from the page's centre in percent of the
    // page's width (x, to the right) and height (y, downwards), -50...50; 0, 0 centres it.
    // Fractions of the page, so the preview and the saved full page agree.
    int x = 0, y = 0;
};

// The text a style draws (Time: its recorded text, else `now`; None: empty).
QString WatermarkText(const WatermarkStyle& style, const QString& now);

// The current date and time as a Time watermark shows it, "yyyy-MM-dd HH:mm:ss".
QString WatermarkTimeNow();

// Draws the watermark once, at the style's place (clipped to the page). Returns 0 when drawn, 1 when there is
// nothing to draw (type None, empty text or fully transparent), -1 when the picture is
// unsupported or no QGuiApplication exists.
int DrawWatermark(cv::Mat& image, const WatermarkStyle& style, const EditScale& scale);

}  // namespace qm::edit
