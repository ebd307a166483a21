#include "imaging/engine/page_ladder.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/line_measure.h"

namespace qm::engine {
namespace {

// Results are measured with their long side about this long: enough for the print of a
// full page to stay a few pixels high, small enough to measure every model quickly.
constexpr int kMeasureSide = 1100;
// Below this many lines a page says too little to overrule the strongest model.
constexpr int kMinJudgedLines = 6;
// Straightness within this of the best counts as equally straight (character heights;
// a degree of slope spread counts as a tenth of a character height).
constexpr double kScoreNoise = 0.012;
// A page may show at most this much more area than it covers in the photo (a page
// bending away into the gutter shows less than its area; half as much is already steep).
constexpr double kMaxStretch = 1.6;

double Score(const LineMeasure& m) { return m.residual + m.slopeSpreadDeg / 10.0; }

// The model's map shrunk to a page of `size`, in pixels of the small photo.
void SmallMaps(const PageWarp& warp, cv::Size size, double photoScale, cv::Mat& mx, cv::Mat& my) {
    cv::resize(warp.mapX, mx, size, 0, 0, cv::INTER_LINEAR);
    cv::resize(warp.mapY, my, size, 0, 0, cv::INTER_LINEAR);
    // Pixel centres: x_small = (x + 0.5) * s - 0.5.
    mx.convertTo(mx, CV_32F, photoScale, 0.5 * photoScale - 0.5);
    my.convertTo(my, CV_32F, photoScale, 0.5 * photoScale - 0.5);
}

cv::Mat Footprint(const cv::Mat& mx, const cv::Mat& my, cv::Size photo) {
    std::vector<cv::Point> poly;
    const int w = mx.cols, h = mx.rows;
    auto add = [&](int x, int y) { poly.emplace_back(cvRound(mx.at<float>(y, x)), cvRound(my.at<float>(y, x))); };
    for (int x = 0; x < w; x += 4) add(x, 0);
    for (int y = 0; y < h; y += 4) add(w - 1, y);
    for (int x = w - 1; x >= 0; x -= 4) add(x, h - 1);
    for (int y = h - 1; y >= 0; y -= 4) add(0, y);
    cv::Mat mask = cv::Mat::zeros(photo, CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255));
    return mask;
}

struct Tried {
    size_t model;
    std::optional<LineField> field;
    LineMeasure measure;
};

}  // namespace

SmallPhoto ShrinkPhoto(const cv::Mat& bgr, int longSide) {
    SmallPhoto small;
    cv::Mat grey;
    if (bgr.channels() == 3) cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    else grey = bgr;
    small.scale = std::min(1.0, double(longSide) / std::max(grey.cols, grey.rows));
    if (small.scale < 1) cv::resize(grey, small.grey, {}, small.scale, small.scale, cv::INTER_AREA);
    else small.grey = grey;
    return small;
}

ModelChoice ChoosePageModel(const SmallPhoto& photo, const std::vector<PageModel>& models) {
    ModelChoice choice;
    choice.name = models.empty() ? std::string() : models.front().name;
    if (models.size() < 1 || photo.grey.empty()) return choice;

    std::vector<Tried> tried;
    LineMeasureOptions options;
    options.maxSide = 1 << 20;  // already small
    options.keepDetail = true;
    for (size_t i = 0; i < models.size(); ++i) {
        const PageWarp& warp = models[i].warp;
        // The models come at the small photo's resolution; a page blown far beyond the
        // photo's size is measured smaller (and is no page, see below).
        const double f = std::min(1.0, 2.0 * std::max(photo.grey.cols, photo.grey.rows) /
                                           std::max(warp.size.width, warp.size.height));
        const cv::Size size(std::max(16, int(std::lround(warp.size.width * f))),
                            std::max(16, int(std::lround(warp.size.height * f))));
        cv::Mat mx, my, page;
        SmallMaps(warp, size, photo.scale, mx, my);
        cv::remap(photo.grey, page, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        // A model that makes the page much larger than the part of the photo it shows
        // stretches a small region over the page: not a page of paper.
        const cv::Mat footprint = Footprint(mx, my, photo.grey.size());
        const double shown = cv::countNonZero(footprint);
        const bool stretched = double(warp.size.width) * warp.size.height > kMaxStretch * shown;
        // The photo's lines in the largest part any model shows (the mildest, last).
        if (i + 1 == models.size()) {
            LineMeasureOptions region = options;
            region.keepDetail = false;
            region.mask = footprint;
            choice.photoLines = MeasureTextLines(photo.grey, region).lines;
        }
        if (stretched) continue;
        Tried plain{i, std::nullopt, MeasureTextLines(page, options)};
        // The same model with the bend its remaining lines show.
        if (auto field = FitLineField(plain.measure, size)) {
            PageWarp small;
            small.size = size;
            small.mapX = mx;
            small.mapY = my;
            ApplyLineField(*field, small);
            cv::remap(photo.grey, page, small.mapX, small.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            Tried bent{i, std::move(field), MeasureTextLines(page, options)};
            bent.measure.detail.clear();
            tried.push_back(std::move(bent));
        }
        plain.measure.detail.clear();
        tried.push_back(std::move(plain));
    }

    int mostLines = 0;
    for (const Tried& t : tried) mostLines = std::max(mostLines, t.measure.lines);
    if (tried.empty()) {  // every model stretches the page: the mildest
        choice.model = models.size() - 1;
        choice.name = models.back().name;
        return choice;
    }
    if (mostLines < kMinJudgedLines) {  // too little print to judge: the strongest model left
        choice.model = tried.front().model;
        choice.name = models[choice.model].name;
        return choice;
    }  // too little print to judge: the strongest model
    // No result may lose lines of the photo: those that keep as many as the best one
    // (or as the photo) are eligible, and of these the straightest.
    const int needed = std::min(mostLines, choice.photoLines);
    double best = 1e9;
    for (const Tried& t : tried)
        if (t.measure.lines >= needed) best = std::min(best, Score(t.measure));
    for (const Tried& t : tried) {
        if (t.measure.lines < needed || Score(t.measure) > best + kScoreNoise) continue;
        choice.model = t.model;
        choice.field = t.field;
        choice.name = models[t.model].name + (t.field ? "+lines" : "");
        choice.pageLines = t.measure.lines;
        break;
    }
    return choice;
}

}  // namespace qm::engine
