// Saturation, contrast and sharpness steps of the tone tool.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"

namespace {

void ApplySaturation(cv::Mat& bgr, int step) {
    // Move every pixel away from (or towards) its own grey value: out = g * bgr + (1 - g) * grey,
    // one linear map per pixel, done in place in one pass (no grey copies of a whole page).
    const float gain = float(1.0 + 0.3 * step);
    const float weights[3] = {0.114f, 0.587f, 0.299f};  // B, G, R of the grey value
    cv::Matx33f map;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            map(row, column) = (1.0f - gain) * weights[column] + (row == column ? gain : 0.0f);
    cv::transform(bgr, bgr, map);
}

void ApplyContrast(cv::Mat& image, int step) {
    // Stretch (or compress) the tones around mid-grey, through a table, in place.
    const double gain = step > 0 ? 1.0 + 0.2 * step : 1.0 + 0.15 * step;
    cv::Mat table(1, 256, CV_8U);
    for (int value = 0; value < 256; ++value)
        table.at<std::uint8_t>(value) = cv::saturate_cast<std::uint8_t>(gain * value + 128.0 * (1.0 - gain));
    cv::LUT(image, table, image);
}

// Rows of a page sharpened together: the blur of one band needs only a small buffer, so
// a whole page is sharpened in place without a second page-sized picture.
constexpr int kSharpenBand = 64;
constexpr double kSharpenSigma = 1.5;

void ApplySharpness(cv::Mat& image, int step) {
    // Unsharp mask for positive steps, a blend towards a blur for negative ones:
    // out = (1 + a) * image - a * blur(image), with blur a Gaussian of sigma 1.5.
    const double amount = step > 0 ? 0.6 * step : 0.3 * step;
    // The kernel width GaussianBlur takes for 8-bit pictures at this sigma (11 taps).
    const int pad = int(std::lround(kSharpenSigma * 3));
    // Each band is blurred with `pad` original rows above and below it (or the page's
    // edge, mirrored as a whole-page blur would), so the result equals a blur of the
    // whole page. The rows above a band were already changed: their originals are kept.
    cv::Mat originalAbove;  // the `pad` original rows just above the current band
    cv::Mat band, blurred;
    for (int top = 0; top < image.rows; top += kSharpenBand) {
        const int bottom = std::min(image.rows, top + kSharpenBand);
        const int below = std::min(image.rows, bottom + pad);
        band.create(originalAbove.rows + (below - top), image.cols, image.type());
        if (!originalAbove.empty()) originalAbove.copyTo(band.rowRange(0, originalAbove.rows));
        image.rowRange(top, below).copyTo(band.rowRange(originalAbove.rows, band.rows));
        const int above = originalAbove.rows;
        image.rowRange(std::max(top, bottom - pad), bottom).copyTo(originalAbove);
        // Mirrored borders only where the band meets the page's edge; inside the page the
        // padding rows stand in for them and are thrown away after.
        cv::GaussianBlur(band, blurred, cv::Size(2 * pad + 1, 2 * pad + 1), kSharpenSigma, kSharpenSigma,
                         cv::BORDER_REFLECT_101);
        cv::Mat rows = image.rowRange(top, bottom);
        cv::addWeighted(band.rowRange(above, above + rows.rows), 1.0 + amount,
                        blurred.rowRange(above, above + rows.rows), -amount, 0.0, rows);
    }
}

}  // namespace

static int SaturationContrastSharpness(cv::Mat& image, int saturation, int contrast, int sharpness) {
    if (image.empty() || image.depth() != CV_8U) return -1;
    saturation = std::clamp(saturation, -3, 3);
    contrast = std::clamp(contrast, -3, 3);
    sharpness = std::clamp(sharpness, -3, 3);
    if (saturation != 0 && image.channels() == 3) ApplySaturation(image, saturation);
    if (contrast != 0) ApplyContrast(image, contrast);
    if (sharpness != 0) ApplySharpness(image, sharpness);
    return 0;
}

int Vistrel_SaturaionContrastSharpen2(cv::Mat& image, int saturation, int contrast, int sharpness) {
    return qm::engine::GuardEntry("Vistrel_SaturaionContrastSharpen2", -1, [&] {
        return SaturationContrastSharpness(image, saturation, contrast, sharpness);
    });
}
