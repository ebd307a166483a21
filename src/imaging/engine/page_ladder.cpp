#include "imaging/engine/page_ladder.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace qm::engine {
namespace {

// Results are measured with their long side at most this long: enough for the print of
// a full page to stay a few pixels high, small enough to measure quickly.
constexpr int kMeasureSide = 1100;
// Below this many lines a page says too little to overrule the strongest model.
constexpr int kMinJudgedLines = 6;
// A page is clearly less straight than the photo when its lines lie this much further
// from straight (character heights) or their slopes spread this much more (degrees);
// it loses lines of print when it counts more than this share (at least two) fewer.
// The margins are well above the measure's noise, which on the small copy is larger
// than on the full page (a bent line of the photo is also often counted as two).
constexpr double kWorseResidual = 0.04, kWorseSlopeDeg = 0.4, kLineCountNoise = 0.15;
// A page that passes but still shows lines this bent has the bend of its lines tried
// on top; taken only when that brings its straightness score (character heights, a
// degree of slope spread counting as a tenth of one) below this share.
constexpr double kBentResidual = 0.07, kBentSlopeDeg = 0.4, kBentGain = 0.6;
// A page may show at most this much more area than it covers in the photo (a page
// bending away into the gutter shows less than its area; half as much is already steep).
constexpr double kMaxStretch = 1.6;

double Score(const LineMeasure& m) { return m.residual + m.slopeSpreadDeg / 10.0; }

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

// One model's page on the small copy of the photo.
struct Measured {
    cv::Size size;
    cv::Mat mx, my;        // its maps, in pixels of the small photo
    double area = 0;       // the page's area, in pixels of the small photo
    LineMeasure measure;   // with the lines' detail
};

class Judge {
public:
    Judge(const SmallPhoto& photo, double warpScale) : photo_(photo), warpScale_(warpScale) {}

    // The photo's lines over the part of it the page shows, measured on the page cut out
    // by `cut` (a turn and a crop): on the same footing as the models' pages, and
    // without the print of a facing page beside it.
    void MeasurePhoto(const PageWarp& cut) {
        Measured m = Resample(cut);
        photoLines_ = Remeasure(m);
        photoLines_.detail.clear();
        cutMeasured_ = true;
    }

    Measured Measure(const PageWarp& warp) {
        Measured m = Resample(warp);
        const double toSmall = photo_.scale / warpScale_;
        m.area = double(warp.size.width) * warp.size.height * toSmall * toSmall;
        const cv::Mat footprint = Footprint(m.mx, m.my, photo_.grey.size());
        if (!photoMeasured_) {
            // The lines the photo shows in the page's outline: the cut-out page may also
            // hold print of the facing page beside the outline.
            LineMeasureOptions region = Options(false);
            region.mask = footprint;
            const LineMeasure inOutline = MeasureTextLines(photo_.grey, region);
            if (cutMeasured_) photoLines_.lines = std::min(photoLines_.lines, inOutline.lines);
            else photoLines_ = inOutline;
            photoMeasured_ = true;
        }
        stretched_ = m.area > kMaxStretch * cv::countNonZero(footprint);
        if (!stretched_) m.measure = Remeasure(m);
        return m;
    }

    Measured Resample(const PageWarp& warp) const {
        Measured m;
        const double f = std::min(1.0, double(kMeasureSide) / std::max(warp.size.width, warp.size.height));
        m.size = cv::Size(std::max(16, int(std::lround(warp.size.width * f))),
                          std::max(16, int(std::lround(warp.size.height * f))));
        cv::resize(warp.mapX, m.mx, m.size, 0, 0, cv::INTER_LINEAR);
        cv::resize(warp.mapY, m.my, m.size, 0, 0, cv::INTER_LINEAR);
        // Pixel centres: x_small = (x + 0.5) * s - 0.5.
        const double s = photo_.scale;
        m.mx.convertTo(m.mx, CV_32F, s, 0.5 * s - 0.5);
        m.my.convertTo(m.my, CV_32F, s, 0.5 * s - 0.5);
        return m;
    }

    LineMeasure Remeasure(const Measured& m) const {
        cv::Mat page;
        cv::remap(photo_.grey, page, m.mx, m.my, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        return MeasureTextLines(page, Options(true));
    }

    bool Stretched() const { return stretched_; }
    const LineMeasure& Photo() const { return photoLines_; }
    bool Judgeable() const { return photoLines_.lines >= kMinJudgedLines; }
    int LinesNeeded() const {
        return photoLines_.lines - std::max(2, int(std::lround(kLineCountNoise * photoLines_.lines)));
    }
    // Not clearly less straight than the photo, and keeping its lines (a page with too little print to
    // judge passes as long as it keeps what print there is).
    bool Passes(const LineMeasure& m) const {
        if (!Judgeable()) return m.lines >= LinesNeeded();
        return m.lines >= LinesNeeded() && m.residual <= photoLines_.residual + kWorseResidual &&
               m.slopeSpreadDeg <= photoLines_.slopeSpreadDeg + kWorseSlopeDeg;
    }

private:
    static LineMeasureOptions Options(bool detail) {
        LineMeasureOptions o;
        o.maxSide = 1 << 20;  // already small
        o.keepDetail = detail;
        return o;
    }
    const SmallPhoto& photo_;
    double warpScale_;
    bool photoMeasured_ = false, cutMeasured_ = false;
    bool stretched_ = false;
    LineMeasure photoLines_;
};

// The model with the bend its lines show, measured; nothing without a trusted bend.
std::optional<std::pair<LineField, LineMeasure>> WithField(const Judge& judge, const Measured& m) {
    auto field = FitLineField(m.measure, m.size);
    if (!field) return std::nullopt;
    PageWarp small{m.size, m.mx.clone(), m.my.clone()};
    ApplyLineField(*field, small);
    Measured bent = m;
    bent.mx = small.mapX;
    bent.my = small.mapY;
    return std::make_pair(std::move(*field), judge.Remeasure(bent));
}

struct Candidate {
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

std::optional<ModelChoice> ClimbDownLadder(const SmallPhoto& photo, const std::vector<std::string>& names,
                                           const ModelBuilder& build, double warpScale, PageWarp& chosen,
                                           const PageWarp* cut) {
    Judge judge(photo, warpScale);
    if (cut) judge.MeasurePhoto(*cut);
    std::vector<Candidate> tried;
    std::optional<PageWarp> firstBuilt;
    size_t firstIndex = 0;
    auto take = [&](size_t index, std::optional<LineField> field, const LineMeasure& m, PageWarp&& warp) {
        ModelChoice choice;
        choice.model = index;
        choice.name = names[index] + (field ? "+lines" : "");
        choice.field = std::move(field);
        choice.photoLines = judge.Photo().lines;
        choice.pageLines = m.lines;
        choice.passed = judge.Passes(m);
        chosen = std::move(warp);
        return choice;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        std::optional<PageWarp> warp = build(i);
        if (!warp || warp->size.width < 16 || warp->size.height < 16) continue;
        if (!firstBuilt) {
            firstBuilt = *warp;
            firstIndex = i;
        }
        const Measured m = judge.Measure(*warp);
        if (judge.Stretched()) continue;  // a small region blown up over the page: no page
        if (judge.Passes(m.measure)) {
            // Kept. Where its lines still run clearly bent, the bend they show is tried on
            // top, and taken only where it straightens them by far (the measure cannot
            // see a page squeezed sideways, and seals or pictures can mislead it).
            const bool bent = m.measure.residual > kBentResidual || m.measure.slopeSpreadDeg > kBentSlopeDeg;
            if (bent && judge.Judgeable()) {
                auto withField = WithField(judge, m);
                if (withField && judge.Passes(withField->second) &&
                    Score(withField->second) < kBentGain * Score(m.measure))
                    return take(i, std::move(withField->first), withField->second, std::move(*warp));
            }
            return take(i, std::nullopt, m.measure, std::move(*warp));
        }
        // Clearly worse than the photo: the same model straightened by its lines, else
        // the next milder model.
        tried.push_back({i, std::nullopt, m.measure});
        if (auto withField = WithField(judge, m)) {
            if (judge.Passes(withField->second))
                return take(i, std::move(withField->first), withField->second, std::move(*warp));
            tried.push_back({i, std::move(withField->first), withField->second});
        }
    }
    if (!firstBuilt) return std::nullopt;
    // No model passes. Of the results that keep the photo's lines the straightest; else
    // the one keeping the most lines; a page where every model stretches: the strongest.
    const Candidate* best = nullptr;
    for (const Candidate& c : tried) {
        const bool keeps = c.measure.lines >= judge.LinesNeeded();
        const bool bestKeeps = best && best->measure.lines >= judge.LinesNeeded();
        if (!best || (keeps && !bestKeeps) || (keeps == bestKeeps && keeps && Score(c.measure) < Score(best->measure)) ||
            (!keeps && !bestKeeps && c.measure.lines > best->measure.lines))
            best = &c;
    }
    if (!best) return take(firstIndex, std::nullopt, LineMeasure{}, std::move(*firstBuilt));
    std::optional<PageWarp> warp = build(best->model);
    if (!warp) return take(firstIndex, std::nullopt, LineMeasure{}, std::move(*firstBuilt));
    return take(best->model, best->field, best->measure, std::move(*warp));
}

ModelChoice ChoosePageModel(const SmallPhoto& photo, const std::vector<PageModel>& models) {
    std::vector<std::string> names;
    for (const PageModel& m : models) names.push_back(m.name);
    PageWarp chosen;
    const auto choice = ClimbDownLadder(
        photo, names, [&](size_t i) { return std::optional<PageWarp>(models[i].warp); }, 1.0, chosen,
        &models.back().warp);
    return choice ? *choice : ModelChoice{};
}

}  // namespace qm::engine
