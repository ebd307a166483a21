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
    // The wide mean is taken on a grid kBlurCells times coarser still: it is smooth over
    // many cells, and the cells' own test stays fine.
    constexpr int kBlurCells = 4;
    const cv::Size blurGrid((cells.width + kBlurCells - 1) / kBlurCells, (cells.height + kBlurCells - 1) / kBlurCells);
    const double sigma = std::max(1.0, kDriftReach * std::max(blurGrid.width, blurGrid.height));
    cv::Mat expected(cells, CV_32FC2, cv::Scalar(tone[1], tone[2]));
    for (int round = 0; round < kDriftRounds; ++round) {
        cv::Mat off = cv::abs(chroma - expected), offPlanes[2];
        cv::split(off, offPlanes);
        const cv::Mat usable = isPaper & (offPlanes[0] <= kPaperChroma) & (offPlanes[1] <= kPaperChroma);
        cv::Mat use, use2, weight, sum;
        usable.convertTo(use, CV_32F, 1.0 / 255);
        cv::merge(std::vector<cv::Mat>{use, use}, use2);
        cv::resize(use, weight, blurGrid, 0, 0, cv::INTER_AREA);
        cv::resize(chroma.mul(use2), sum, blurGrid, 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(weight, weight, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        cv::GaussianBlur(sum, sum, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        // Where hardly any paper lies within reach, the estimate stays as it was.
        cv::Mat estimate(blurGrid, CV_32FC2, cv::Scalar(-1, -1));
        for (int y = 0; y < blurGrid.height; ++y)
            for (int x = 0; x < blurGrid.width; ++x) {
                const float w = weight.at<float>(y, x);
                if (w > 0.02f) estimate.at<cv::Vec2f>(y, x) = sum.at<cv::Vec2f>(y, x) / w;
            }
        cv::Mat fine;
        cv::resize(estimate, fine, cells, 0, 0, cv::INTER_LINEAR);
        for (int y = 0; y < cells.height; ++y)
            for (int x = 0; x < cells.width; ++x) {
                const cv::Vec2f e = fine.at<cv::Vec2f>(y, x);
                if (e[0] >= 0) expected.at<cv::Vec2f>(y, x) = e;
            }
    }
    return expected;
}

// 255 where a pixel of `ycrcb` has the paper's own chroma there (see PaperChromaByCell).
cv::Mat PaperColoured(const cv::Mat& ycrcb, const cv::Mat& paper) {
    if (paper.empty() || cv::countNonZero(paper) == 0) return cv::Mat::zeros(ycrcb.size(), CV_8UC1);
    const cv::Scalar tone = cv::mean(ycrcb, paper);
    // One pass over the pixels against their cell's estimate: the estimate is smooth
    // over many cells, so the cell's own value serves every pixel in it.
    const cv::Mat byCell = PaperChromaByCell(ycrcb, paper, tone);
    cv::Mat coloured(ycrcb.size(), CV_8UC1);
    for (int y = 0; y < ycrcb.rows; ++y) {
        const uchar* in = ycrcb.ptr<uchar>(y);
        const cv::Vec2f* cell = byCell.ptr<cv::Vec2f>(y / kCellPx);
        uchar* out = coloured.ptr<uchar>(y);
        for (int x = 0; x < ycrcb.cols; ++x) {
            const cv::Vec2f& expected = cell[x / kCellPx];
            out[x] = std::abs(in[3 * x + 1] - expected[0]) <= kPaperChroma && std::abs(in[3 * x + 2] - expected[1]) <= kPaperChroma
                         ? 255
                         : 0;
        }
    }
    return coloured;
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
