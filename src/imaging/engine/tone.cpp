// Saturation, contrast and sharpness steps of the tone tool.

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"

namespace {

void ApplySaturation(cv::Mat& bgr, int step) {
    // Move every pixel away from (or towards) its own grey value.
    const double gain = 1.0 + 0.3 * step;
    cv::Mat grey, grey3;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
    cv::addWeighted(bgr, gain, grey3, 1.0 - gain, 0.0, bgr);
}

void ApplyContrast(cv::Mat& image, int step) {
    // Stretch (or compress) the tones around mid-grey.
    const double gain = step > 0 ? 1.0 + 0.2 * step : 1.0 + 0.15 * step;
    image.convertTo(image, -1, gain, 128.0 * (1.0 - gain));
}

void ApplySharpness(cv::Mat& image, int step) {
    // Unsharp mask for positive steps, a blend towards a blur for negative ones.
    cv::Mat blurred;
    cv::GaussianBlur(image, blurred, {0, 0}, 1.5);
    const double amount = step > 0 ? 0.6 * step : 0.3 * step;
    cv::addWeighted(image, 1.0 + amount, blurred, -amount, 0.0, image);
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
