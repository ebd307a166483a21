#include "imaging/engine/skin_mask.h"

#include <opencv2/imgproc.hpp>

namespace qm::engine {
namespace {

// How close to the paper's chroma (Cr and Cb, 8-bit units) a colour counts as paper.
// Paper under the light of one photo stays within a few units; skin on it lies 10 and
// more away in Cr.
constexpr double kPaperChroma = 7;

}  // namespace

cv::Mat SkinMask(const cv::Mat& bgr, const cv::Mat& paper) {
    cv::Mat ycrcb, skin;
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(255, 180, 127), skin);
    if (paper.empty() || cv::countNonZero(paper) == 0) return skin;
    const cv::Scalar tone = cv::mean(ycrcb, paper);
    cv::Mat paperColoured;
    cv::inRange(ycrcb, cv::Scalar(0, tone[1] - kPaperChroma, tone[2] - kPaperChroma),
                cv::Scalar(255, tone[1] + kPaperChroma, tone[2] + kPaperChroma), paperColoured);
    skin &= ~paperColoured;
    return skin;
}

}  // namespace qm::engine
