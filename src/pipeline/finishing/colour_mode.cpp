/*
 * Converts a page to one of five colour codes, either in memory or by rewriting its file. Apply
 * runs ConvertFile, which loads the image, passes its pixels to ConvertColourImage and saves the
 * result under the same path. The converter holds just the threshold, so SetThreshold has to come
 * before Apply; otherwise 51 is used. A caller with decoded pixels can call ConvertColourImage
 * directly and take the adjusted value from Threshold().
 */
#include "pipeline/finishing/colour_mode.h"

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"
#include "imaging/qm/qm.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

int ColourCodeFromRadioIndex(int index) {
    static constexpr int kCodes[] = {ClrMode_clr, ClrMode_gray, ClrMode_bw, ClrMode_RemoveBG, ClrMode_bzyz};
    return index >= 0 && index < 5 ? kCodes[index] : ClrMode_clr;
}

int BlackWhiteThresholdFromSetting(int setting) { return setting < 1 || setting > 100 ? 51 : setting; }

void ColourModeConverter::SetThreshold(int threshold) {
    // Being odd, 1 would pass both later checks unchanged, so it is raised here.
    if (threshold == 1) threshold = 3;
    if (threshold < 1 || threshold > 100) threshold = 21;
    // Runs after the range check, so 100 is stored as 101, just above the accepted range.
    if (threshold % 2 == 0) ++threshold;
    threshold_ = threshold;
}

int ConvertColourImage(const cv::Mat& page, int code, int threshold, cv::Mat& out) {
    if (code == ClrMode_clr) {
        // Shares the page's pixel buffer instead of copying it, so writing into out also changes
        // page.
        out = page;
        return 0;
    }
    if (code != ClrMode_gray && code != ClrMode_bw && code != ClrMode_bzyz && code != ClrMode_RemoveBG) return -3;
    if (page.empty()) return -1;
    // Grey and black and white need no colour: a grey picture goes straight in.
    if (page.type() == CV_8UC1 && code == ClrMode_gray) {
        out = page;
        return 0;
    }
    if (page.type() == CV_8UC1 && code == ClrMode_bw) return Vistrel_bw(page, out, threshold) == 0 && !out.empty() ? 0 : -1;
    cv::Mat colour = page;
    // The result has another type, so cvtColor allocates a new buffer and the caller's page keeps
    // its pixels.
    if (colour.channels() == 1) cv::cvtColor(colour, colour, cv::COLOR_GRAY2BGR);
    cv::Mat converted;
    int result = 0;
    switch (code) {
    case ClrMode_gray: cv::cvtColor(colour, converted, cv::COLOR_BGR2GRAY); break;
    case ClrMode_bw: result = Vistrel_bw(colour, converted, threshold); break;
    case ClrMode_bzyz: result = Vistrel_bzyz(colour, converted); break;
    default: result = Vistrel_DelBackground(colour, converted); break;
    }
    if (result != 0 || converted.empty()) return -1;
    out = converted;
    return 0;
}

static int ConvertFile(const QString& file, int code, int threshold) {
    if (file.isEmpty()) return -2;
    if (code == ClrMode_clr) return 0;
    // Tested here as well because any conversion error below is returned as -1, which would hide
    // -3.
    if (code != ClrMode_gray && code != ClrMode_bw && code != ClrMode_bzyz && code != ClrMode_RemoveBG) return -3;

    QmImagePtr image(qmLoadImage(file));
    if (!image) return -1;
    cv::Mat converted;
    if (ConvertColourImage(image->mat, code, threshold, converted) != 0) return -1;
    // Swaps the pixels alone; the image object keeps its loaded resolution for the save.
    image->mat = converted;
    return qmSaveImage(image.get(), file) == QM_OK ? 0 : -1;
}

// The exception boundary: pages are converted on worker threads.
int ColourModeConverter::Apply(const QString& file, int code) const {
    return engine::GuardEntry("ColourModeConverter::Apply", -1, [&] { return ConvertFile(file, code, threshold_); });
}

}  // namespace qm
