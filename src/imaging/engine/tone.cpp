// Saturation, contrast and sharpness steps of the tone tool.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"

namespace {

// Rows of a page worked on together: the steps below keep only band-sized buffers, so a
// whole page changes in place without a second page-sized picture.
constexpr int kBandRows = 64;

void ApplySaturation(cv::Mat& bgr, int step) {
    // Move every pixel away from (or towards) its own grey value: out = g * bgr + (1 - g) * grey.
    // Band by band through OpenCV's vectorised colour conversion and blend; a per-pixel
    // 3 x 3 colour transform of a 16-megapixel page costs ten times as much.
    const double gain = 1.0 + 0.3 * step;
    cv::Mat grey, grey3;
    for (int top = 0; top < bgr.rows; top += kBandRows) {
        cv::Mat band = bgr.rowRange(top, std::min(bgr.rows, top + kBandRows));
        cv::cvtColor(band, grey, cv::COLOR_BGR2GRAY);
        cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
        cv::addWeighted(band, gain, grey3, 1.0 - gain, 0.0, band);
    }
}

void ApplyContrast(cv::Mat& image, int step) {
    // Stretch (or compress) the tones around mid-grey, through a table, in place.
    const double gain = step > 0 ? 1.0 + 0.2 * step : 1.0 + 0.15 * step;
    cv::Mat table(1, 256, CV_8U);
    for (int value = 0; value < 256; ++value)
        table.at<std::uint8_t>(value) = cv::saturate_cast<std::uint8_t>(gain * value + 128.0 * (1.0 - gain));
    cv::LUT(image, table, image);
}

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
    for (int top = 0; top < image.rows; top += kBandRows) {
        const int bottom = std::min(image.rows, top + kBandRows);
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
