#include "imaging/engine/skin_mask.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace qm::engine {
namespace {

// How close to the paper's chroma (Cr and Cb, 8-bit units) a colour counts as paper.
// Paper under the light of one photo stays within a few units; skin on it lies 10 and
// more away in Cr.
constexpr double kPaperChroma = 7;
// The paper's colour drifts across a page (the light falls off, the edges yellow more,
// the gutter's shade is warmer), and a whole corner can drift further from the page's
// mean than a finger lies from the paper beside it. The drift is smooth across the
// page, a finger a patch of its own: the paper's chroma at each place is the weighted
// mean of the paper's chroma around it (a wide Gaussian, kDriftReach of the photo's
// longer side), over the cells no further than kPaperChroma from the last estimate,
// starting from the page's mean. A finger's cells never join: each estimate around them
// comes from the paper beside them.
constexpr double kDriftReach = 0.08;
constexpr int kDriftRounds = 3;
// The estimate works on cells this many pixels across (the drift needs no finer detail).
constexpr int kCellPx = 8;

// The paper's chroma (Cr, Cb) cell by cell. CV_32FC2 at the cells' size.
cv::Mat PaperChromaByCell(const cv::Mat& ycrcb, const cv::Mat& paper, const cv::Scalar& tone) {
    const cv::Size cells((ycrcb.cols + kCellPx - 1) / kCellPx, (ycrcb.rows + kCellPx - 1) / kCellPx);
    cv::Mat coarse, coarsePaper;
    cv::resize(ycrcb, coarse, cells, 0, 0, cv::INTER_AREA);
    cv::resize(paper, coarsePaper, cells, 0, 0, cv::INTER_AREA);
    cv::Mat planes[3];
    cv::split(coarse, planes);
    cv::Mat chroma, isPaper;
    cv::merge(std::vector<cv::Mat>{planes[1], planes[2]}, chroma);
    chroma.convertTo(chroma, CV_32FC2);
    coarsePaper.convertTo(isPaper, CV_32F, 1.0 / 255);
    isPaper = isPaper >= 0.5f;
    const double sigma = std::max(1.0, kDriftReach * std::max(cells.width, cells.height));
    cv::Mat expected(cells, CV_32FC2, cv::Scalar(tone[1], tone[2]));
    for (int round = 0; round < kDriftRounds; ++round) {
        cv::Mat off = cv::abs(chroma - expected), offPlanes[2];
        cv::split(off, offPlanes);
        const cv::Mat usable = isPaper & (offPlanes[0] <= kPaperChroma) & (offPlanes[1] <= kPaperChroma);
        cv::Mat use;
        usable.convertTo(use, CV_32F, 1.0 / 255);
        cv::Mat weight, sum, use2;
        cv::GaussianBlur(use, weight, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        cv::merge(std::vector<cv::Mat>{use, use}, use2);
        cv::GaussianBlur(chroma.mul(use2), sum, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        // Where hardly any paper lies within reach, the estimate stays as it was.
        for (int y = 0; y < cells.height; ++y)
            for (int x = 0; x < cells.width; ++x) {
                const float w = weight.at<float>(y, x);
                if (w > 0.02f) expected.at<cv::Vec2f>(y, x) = sum.at<cv::Vec2f>(y, x) / w;
            }
    }
    return expected;
}

// 255 where a pixel of `ycrcb` has the paper's own chroma there (see PaperChromaByCell).
cv::Mat PaperColoured(const cv::Mat& ycrcb, const cv::Mat& paper) {
    if (paper.empty() || cv::countNonZero(paper) == 0) return cv::Mat::zeros(ycrcb.size(), CV_8UC1);
    const cv::Scalar tone = cv::mean(ycrcb, paper);
    // In 8-bit units, as the photo's chroma comes: the drift needs no finer steps.
    cv::Mat byCell, local, planes[3], localPlanes[2];
    PaperChromaByCell(ycrcb, paper, tone).convertTo(byCell, CV_8UC2);
    cv::resize(byCell, local, ycrcb.size(), 0, 0, cv::INTER_LINEAR);
    cv::split(ycrcb, planes);
    cv::split(local, localPlanes);
    cv::Mat offCr, offCb;
    cv::absdiff(planes[1], localPlanes[0], offCr);
    cv::absdiff(planes[2], localPlanes[1], offCb);
    return (offCr <= kPaperChroma) & (offCb <= kPaperChroma);
}

}  // namespace

cv::Mat SkinMask(const cv::Mat& bgr, const cv::Mat& paper, cv::Mat* paperColoured) {
    cv::Mat ycrcb, skin;
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(255, 180, 127), skin);
    const cv::Mat coloured = PaperColoured(ycrcb, paper);
    skin &= ~coloured;
    if (paperColoured) *paperColoured = coloured;
    return skin;
}

cv::Mat PaperColouredMask(const cv::Mat& bgr, const cv::Mat& paper) {
    cv::Mat ycrcb;
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    return PaperColoured(ycrcb, paper);
}

}  // namespace qm::engine
