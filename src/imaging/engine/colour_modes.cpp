// Colour modes of a finished page: black and white, white-paper seal, background removed.

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/paper_light.h"
#include "imaging/engine/vistrel.h"

namespace qm::engine {
namespace {

// Grey level (of the paper-normalised page) below which a pixel is ink. threshold 1
// gives 0.45 of the paper level, 101 gives 0.95: higher values make more pixels black.
double InkCut(int threshold) {
    const int t = std::clamp(threshold, 1, 101);
    return 255.0 * (0.45 + 0.5 * (t - 1) / 100.0);
}

// Empty for a picture that is neither 8-bit grey nor colour. A grey picture is taken as
// it is: its grey through BGR and back would be the same.
cv::Mat NormalisedGrey(const cv::Mat& picture) {
    cv::Mat grey;
    if (picture.type() == CV_8UC1) {
        grey = picture;
    } else {
        const cv::Mat bgr = ToBgr(picture);
        if (bgr.empty()) return {};
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    }
    return NormaliseToPaper(grey, EstimatePaperLight(grey));
}

// Paper-normalised colours with the light tones lifted to white: every channel value
// at or above `knee` becomes 255, the rest is stretched linearly.
cv::Mat WhitenPaper(const cv::Mat& bgr, double knee) {
    cv::Mat even = NormaliseToPaper(bgr, EstimatePaperLight(bgr));
    cv::Mat lut(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) lut.at<uchar>(i) = cv::saturate_cast<uchar>(i * 255.0 / knee);
    cv::Mat out;
    cv::LUT(even, lut, out);
    return out;
}

}  // namespace
}  // namespace qm::engine

using namespace qm::engine;

static int BlackWhite(const cv::Mat& src, cv::Mat& dst, int threshold) {
    const cv::Mat even = NormalisedGrey(src);
    if (even.empty()) return -1;
    cv::Mat out;
    cv::threshold(even, out, InkCut(threshold) - 0.5, 255, cv::THRESH_BINARY);
    dst = out;
    return 0;
}

static int WhitePaperSeal(const cv::Mat& src, cv::Mat& dst) {
    const cv::Mat bgr = ToBgr(src);
    if (bgr.empty()) return -1;
    const cv::Mat even = NormaliseToPaper(bgr, EstimatePaperLight(bgr));

    cv::Mat grey;
    cv::cvtColor(even, grey, cv::COLOR_BGR2GRAY);
    cv::Mat ink = grey < InkCut(51);

    // Seal and signature ink: clearly red or blue, paper-normalised so that a tinted
    // paper or a coloured light does not count.
    cv::Mat hsv;
    cv::cvtColor(even, hsv, cv::COLOR_BGR2HSV);
    cv::Mat red1, red2, blue, seal;
    cv::inRange(hsv, cv::Scalar(0, 50, 40), cv::Scalar(12, 255, 255), red1);
    cv::inRange(hsv, cv::Scalar(155, 50, 40), cv::Scalar(180, 255, 255), red2);
    cv::inRange(hsv, cv::Scalar(95, 50, 30), cv::Scalar(135, 255, 255), blue);
    // Dark print is never perfectly neutral: ask for a clear difference between the
    // strongest and the weakest channel as well.
    std::vector<cv::Mat> ch;
    cv::split(even, ch);
    cv::Mat strongest, weakest, chroma;
    cv::max(cv::max(ch[0], ch[1]), ch[2], strongest);
    cv::min(cv::min(ch[0], ch[1]), ch[2], weakest);
    cv::subtract(strongest, weakest, chroma);
    seal = (red1 | red2 | blue) & (chroma > 45);
    // Bridge the anti-aliased rims of seal strokes so they do not turn black.
    cv::Mat sealWide;
    cv::dilate(seal, sealWide, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));

    cv::Mat out(bgr.size(), CV_8UC3, cv::Scalar::all(255));
    out.setTo(cv::Scalar::all(0), ink & ~sealWide);
    // Seal pixels keep their colour, lifted where the ink is faint so it reads as a seal.
    cv::Mat sealColour = WhitenPaper(bgr, 235.0);
    sealColour.copyTo(out, sealWide & (seal | ink));
    dst = out;
    return 0;
}

int Vistrel_DelBackground(const cv::Mat& src, cv::Mat& dst) {
    return Vistrel_Threshold_DelBack(src, dst, 30);
}

static int RemoveBackground(const cv::Mat& src, cv::Mat& dst, int value) {
    const cv::Mat bgr = ToBgr(src);
    if (bgr.empty()) return -1;
    const int v = std::clamp(value, 1, 100);
    dst = WhitenPaper(bgr, 255.0 * (1.0 - v / 200.0));
    return 0;
}

// The exception boundary: the colour modes run on the pipeline's worker threads.
int Vistrel_bw(const cv::Mat& src, cv::Mat& dst, int threshold) {
    return GuardEntry("Vistrel_bw", -1, [&] { return BlackWhite(src, dst, threshold); });
}

int Vistrel_bzyz(const cv::Mat& src, cv::Mat& dst) {
    return GuardEntry("Vistrel_bzyz", -1, [&] { return WhitePaperSeal(src, dst); });
}

int Vistrel_Threshold_DelBack(const cv::Mat& src, cv::Mat& dst, int value) {
    return GuardEntry("Vistrel_Threshold_DelBack", -1, [&] { return RemoveBackground(src, dst, value); });
}
