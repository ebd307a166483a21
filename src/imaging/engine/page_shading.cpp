#include "imaging/engine/page_shading.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/byte_rank.h"

namespace qm::engine {
namespace {

// Working width of the measurement: the light varies slowly.
constexpr int kWorkWidth = 400;

// The share of a column's (or row's) pixels darker than the level taken as its paper:
// print, pictures and stains may cover up to this much of it.
constexpr double kPaperRank = 0.9;

// Light below this share of the best-lit paper is no shaded paper: it is left alone.
// From kFullGainLight up, shaded paper is brought to the full paper level.
constexpr float kNoGainLight = 0.25f;
constexpr float kFullGainLight = 1.0f / kMaxShadingGain;

// Gains closer to 1 than this everywhere: the page is evenly lit.
constexpr float kEvenGain = 1.03f;

// The gain for light at `share` of the best-lit paper.
float GainForShare(float share) {
    if (share >= 1.0f) return 1.0f;
    if (share >= kFullGainLight) return 1.0f / share;
    if (share <= kNoGainLight) return 1.0f;
    const float t = (share - kNoGainLight) / (kFullGainLight - kNoGainLight);
    return 1.0f + t * (kMaxShadingGain - 1.0f);
}

// The level at kPaperRank of each column (byColumn) or row of `grey`.
std::vector<float> PaperOfLines(const cv::Mat& grey, bool byColumn) {
    const int count = byColumn ? grey.cols : grey.rows;
    std::vector<ByteCounts> counts(count);
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) counts[byColumn ? x : y].Add(row[x]);
    }
    std::vector<float> levels(count);
    for (int i = 0; i < count; ++i)
        levels[i] = std::max<float>(1.0f, counts[i].Nth(static_cast<size_t>(kPaperRank * (counts[i].Total() - 1))));
    return levels;
}

// `profile` smoothed over about 1/50 of its length, then stretched to `size` entries.
std::vector<float> SmoothedTo(const std::vector<float>& profile, int size) {
    cv::Mat line(1, static_cast<int>(profile.size()), CV_32F, const_cast<float*>(profile.data()));
    cv::Mat smooth;
    const double sigma = std::max(1.0, profile.size() / 50.0);
    cv::GaussianBlur(line, smooth, {0, 0}, sigma, 0, cv::BORDER_REPLICATE);
    cv::Mat full;
    cv::resize(smooth, full, {size, 1}, 0, 0, cv::INTER_LINEAR);
    return std::vector<float>(full.begin<float>(), full.end<float>());
}

// The value at `rank` (0...1) of `values`.
float RankOf(std::vector<float> values, double rank) {
    const auto nth = values.begin() + static_cast<long>(rank * (values.size() - 1));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

}  // namespace

float PageShading::GainAt(int x, int y) const {
    if (paper <= 0 || across.empty() || down.empty()) return 1.0f;
    return GainForShare(across[x] * down[y] / paper);
}

PageShading MeasurePageShading(const cv::Mat& page) {
    CV_Assert(!page.empty() && page.depth() == CV_8U && (page.channels() == 1 || page.channels() == 3));
    const double scale = std::min(1.0, kWorkWidth / static_cast<double>(page.cols));
    cv::Mat small, grey;
    cv::resize(page, small, {}, scale, scale, cv::INTER_AREA);
    if (small.channels() == 3) cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    else grey = small;

    // Across: the bright paper of every column. Down: what is left of each row once the
    // columns' light is divided out, as a share of its best-lit part.
    const std::vector<float> across = SmoothedTo(PaperOfLines(grey, true), grey.cols);
    cv::Mat relative(grey.size(), CV_8U);
    constexpr float kUnit = 200.0f;  // relative light 1 as a byte, with room above it
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* in = grey.ptr<uchar>(y);
        uchar* out = relative.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) out[x] = cv::saturate_cast<uchar>(kUnit * in[x] / across[x]);
    }
    std::vector<float> down = SmoothedTo(PaperOfLines(relative, false), grey.rows);
    const float downTop = RankOf(down, kPaperRank);
    for (float& d : down) d /= downTop;

    PageShading shading;
    shading.paper = RankOf(across, kPaperRank);
    shading.across = SmoothedTo(across, page.cols);
    shading.down = SmoothedTo(down, page.rows);
    return shading;
}

bool EvenOutShading(cv::Mat& page) {
    if (page.empty() || page.depth() != CV_8U || (page.channels() != 1 && page.channels() != 3)) return false;
    const PageShading shading = MeasurePageShading(page);
    float strongest = 1.0f;
    for (int y = 0; y < page.rows; y += std::max(1, page.rows / 64))
        for (int x = 0; x < page.cols; x += std::max(1, page.cols / 64)) strongest = std::max(strongest, shading.GainAt(x, y));
    if (strongest < kEvenGain) return false;

    const int channels = page.channels();
    cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
        std::vector<float> gain(page.cols);
        for (int y = rows.start; y < rows.end; ++y) {
            for (int x = 0; x < page.cols; ++x) gain[x] = shading.GainAt(x, y);
            uchar* p = page.ptr<uchar>(y);
            for (int x = 0; x < page.cols; ++x)
                for (int c = 0; c < channels; ++c, ++p) *p = cv::saturate_cast<uchar>(*p * gain[x]);
        }
    });
    return true;
}

}  // namespace qm::engine
