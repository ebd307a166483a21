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

// Moves every pixel of `rows` away from (or towards) its own grey value:
// out = a * bgr + b * grey + offset (a = g, b = 1 - g for saturation alone), through
// OpenCV's vectorised colour conversion and blend; a per-pixel 3 x 3 colour transform of
// a 16-megapixel page costs ten times as much.
void SaturateRows(cv::Mat rows, double pixelWeight, double greyWeight, double offset, cv::Mat& grey, cv::Mat& grey3) {
    cv::cvtColor(rows, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
    cv::addWeighted(rows, pixelWeight, grey3, greyWeight, offset, rows);
}

// The contrast step stretches (or compresses) the tones around mid-grey:
// out = gain * in + 128 * (1 - gain).
double ContrastGain(int step) { return step > 0 ? 1.0 + 0.2 * step : 1.0 + 0.15 * step; }

constexpr double kSharpenSigma = 1.5;

// The three steps run band by band in one sweep down the page, so each band is changed
// while it is still in the cache and no page-sized picture is made besides the page.
// Saturation and contrast reach a little ahead of the sharpening, which blurs a band
// together with `pad` rows below it and needs them already saturated and contrasted.
class ToneSweep {
public:
    ToneSweep(cv::Mat& image, int saturation, int contrast)
        : m_image(image), m_saturation(saturation != 0 && image.channels() == 3), m_contrast(contrast != 0),
          m_gain(1.0 + 0.3 * saturation), m_contrastGain(ContrastGain(contrast)),
          // Both in one blend: gc * (g * v + (1 - g) * grey) + b. Exact where the saturated
          // value needs no clipping before the contrast (saturation lowered: it stays
          // between the pixel and its grey) or where clipping commutes with the contrast
          // (contrast raised: what was clipped stays clipped).
          m_together(m_saturation && m_contrast && (saturation < 0 || contrast > 0)) {}

    // Saturation and contrast applied to every row above `row`.
    void PrepareTo(int row) {
        row = std::min(row, m_image.rows);
        if (!m_saturation && !m_contrast) {
            m_prepared = row;
            return;
        }
        while (m_prepared < row) {
            const int end = std::min(row, m_prepared + kBandRows);
            cv::Mat rows = m_image.rowRange(m_prepared, end);
            const double offset = 128.0 * (1.0 - m_contrastGain);
            if (m_together) {
                SaturateRows(rows, m_contrastGain * m_gain, m_contrastGain * (1.0 - m_gain), offset, m_grey, m_grey3);
            } else {
                if (m_saturation) SaturateRows(rows, m_gain, 1.0 - m_gain, 0.0, m_grey, m_grey3);
                if (m_contrast) rows.convertTo(rows, -1, m_contrastGain, offset);
            }
            m_prepared = end;
        }
    }

    // Unsharp mask for positive steps, a blend towards a blur for negative ones:
    // out = (1 + a) * image - a * blur(image), with blur a Gaussian of sigma 1.5.
    void Sharpen(int step) {
        const double amount = step > 0 ? 0.6 * step : 0.3 * step;
        // The kernel width GaussianBlur takes for 8-bit pictures at this sigma (11 taps).
        const int pad = int(std::lround(kSharpenSigma * 3));
        // Each band is blurred with `pad` original rows above and below it (or the page's
        // edge, mirrored as a whole-page blur would), so the result equals a blur of the
        // whole page. The rows above a band were already changed: their originals are kept.
        cv::Mat originalAbove;  // the `pad` unsharpened rows just above the current band
        cv::Mat band, blurred;
        for (int top = 0; top < m_image.rows; top += kBandRows) {
            const int bottom = std::min(m_image.rows, top + kBandRows);
            const int below = std::min(m_image.rows, bottom + pad);
            PrepareTo(below);
            band.create(originalAbove.rows + (below - top), m_image.cols, m_image.type());
            if (!originalAbove.empty()) originalAbove.copyTo(band.rowRange(0, originalAbove.rows));
            m_image.rowRange(top, below).copyTo(band.rowRange(originalAbove.rows, band.rows));
            const int above = originalAbove.rows;
            m_image.rowRange(std::max(top, bottom - pad), bottom).copyTo(originalAbove);
            // Mirrored borders only where the band meets the page's edge; inside the page the
            // padding rows stand in for them and are thrown away after.
            cv::GaussianBlur(band, blurred, cv::Size(2 * pad + 1, 2 * pad + 1), kSharpenSigma, kSharpenSigma,
                             cv::BORDER_REFLECT_101);
            cv::Mat rows = m_image.rowRange(top, bottom);
            cv::addWeighted(band.rowRange(above, above + rows.rows), 1.0 + amount,
                            blurred.rowRange(above, above + rows.rows), -amount, 0.0, rows);
        }
    }

private:
    cv::Mat& m_image;
    const bool m_saturation;
    const bool m_contrast;
    const double m_gain;
    const double m_contrastGain;
    const bool m_together;
    cv::Mat m_grey, m_grey3;
    int m_prepared = 0;
};

}  // namespace

static int SaturationContrastSharpness(cv::Mat& image, int saturation, int contrast, int sharpness) {
    if (image.empty() || image.depth() != CV_8U) return -1;
    saturation = std::clamp(saturation, -3, 3);
    contrast = std::clamp(contrast, -3, 3);
    sharpness = std::clamp(sharpness, -3, 3);
    ToneSweep sweep(image, saturation, contrast);
    if (sharpness != 0)
        sweep.Sharpen(sharpness);
    else
        sweep.PrepareTo(image.rows);
    return 0;
}

int Vistrel_SaturaionContrastSharpen2(cv::Mat& image, int saturation, int contrast, int sharpness) {
    return qm::engine::GuardEntry("Vistrel_SaturaionContrastSharpen2", -1, [&] {
        return SaturationContrastSharpness(image, saturation, contrast, sharpness);
    });
}
