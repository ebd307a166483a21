#include "imaging/engine/text_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace qm::engine {
namespace {

constexpr int kWorkWidth = 600;   // the page is measured at about this width
constexpr int kStrips = 7;        // vertical strips across the measured part
constexpr double kMargin = 0.08;  // left out on either side: page edges, gutter shadow
constexpr float kMinMatch = 0.75f; // normalised correlation a strip must reach to count

// Ink per row of one strip of the ink map, lightly smoothed.
std::vector<float> RowProfile(const cv::Mat& ink, int x0, int x1) {
    cv::Mat column;
    cv::reduce(ink.colRange(x0, x1), column, 1, cv::REDUCE_SUM, CV_32F);
    cv::GaussianBlur(column, column, cv::Size(1, 5), 0, 1.0);
    return std::vector<float>(column.begin<float>(), column.end<float>());
}

// The spacing of the lines of print: the first clear peak of the profile's
// autocorrelation. Nothing when the print does not come in regular lines.
std::optional<int> LinePitch(const std::vector<float>& profile) {
    const int n = static_cast<int>(profile.size());
    double mean = 0;
    for (float v : profile) mean += v;
    mean /= std::max(1, n);
    std::vector<double> centred(profile.begin(), profile.end());
    double energy = 0;
    for (double& v : centred) {
        v -= mean;
        energy += v * v;
    }
    if (energy <= 0) return std::nullopt;
    auto autocorrelation = [&](int lag) {
        double s = 0;
        for (int i = 0; i + lag < n; ++i) s += centred[i] * centred[i + lag];
        return s / energy;
    };
    const int maxLag = std::min(60, n / 4);
    double previous = autocorrelation(3), current = autocorrelation(4);
    for (int lag = 4; lag < maxLag; ++lag) {
        const double next = autocorrelation(lag + 1);
        if (current > previous && current >= next && current > 0.3) return lag;
        previous = current;
        current = next;
    }
    return std::nullopt;
}

// The shift s (rows, sub-row) for which strip[y + s] best matches reference[y] over
// the window, with its normalised correlation.
std::pair<double, float> BestShift(const std::vector<float>& strip, const std::vector<float>& reference, int y0,
                                   int y1, int maxShift) {
    const int n = static_cast<int>(strip.size());
    std::vector<float> scores(2 * maxShift + 1, -1.f);
    for (int s = -maxShift; s <= maxShift; ++s) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            if (y + s < 0 || y + s >= n) continue;
            const double a = strip[y + s], b = reference[y];
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
            ++count;
        }
        if (count < 8) continue;
        const double va = saa - sa * sa / count, vb = sbb - sb * sb / count;
        if (va <= 1e-6 || vb <= 1e-6) continue;
        scores[s + maxShift] = static_cast<float>((sab - sa * sb / count) / std::sqrt(va * vb));
    }
    const int best = static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
    double shift = best - maxShift;
    if (best > 0 && best < 2 * maxShift) {  // parabola through the peak and its neighbours
        const double l = scores[best - 1], c = scores[best], r = scores[best + 1];
        const double d = l - 2 * c + r;
        if (d < 0) shift += std::clamp(0.5 * (l - r) / d, -0.5, 0.5);
    }
    return {shift, scores[best]};
}

}  // namespace

bool RefineWithTextLines(const cv::Mat& sourceBgr, PageWarp& warp) {
    if (sourceBgr.empty() || warp.mapX.empty() || warp.size.width < 64 || warp.size.height < 64) return false;
    const double f = std::min(1.0, double(kWorkWidth) / warp.size.width);
    const cv::Size small(std::max(32, int(std::lround(warp.size.width * f))),
                         std::max(32, int(std::lround(warp.size.height * f))));
    cv::Mat mapX, mapY, page, grey;
    cv::resize(warp.mapX, mapX, small, 0, 0, cv::INTER_LINEAR);
    cv::resize(warp.mapY, mapY, small, 0, 0, cv::INTER_LINEAR);
    cv::remap(sourceBgr, page, mapX, mapY, cv::INTER_AREA, cv::BORDER_REPLICATE);
    if (page.channels() == 3) cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    else grey = page;

    // Print: clearly darker than the paper around it.
    cv::Mat paper, ink;
    cv::dilate(grey, paper, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    cv::subtract(paper, grey, ink);
    cv::threshold(ink, ink, 30, 1, cv::THRESH_BINARY);
    ink.convertTo(ink, CV_32F);

    const int x0 = int(small.width * kMargin), x1 = int(small.width * (1 - kMargin));
    const double stripWidth = double(x1 - x0) / kStrips;
    std::vector<std::vector<float>> profiles;
    std::vector<double> stripCentres;
    for (int k = 0; k < kStrips; ++k) {
        const int a = x0 + int(k * stripWidth), b = x0 + int((k + 1) * stripWidth);
        profiles.push_back(RowProfile(ink, a, b));
        stripCentres.push_back(0.5 * (a + b));
    }
    const int middle = kStrips / 2;
    const auto pitch = LinePitch(profiles[middle]);
    if (!pitch) return false;
    // Less than half a line apart, so that no strip is matched to the neighbouring line.
    const int maxShift = std::max(1, int(0.4 * *pitch));
    const int windowHeight = 5 * *pitch, step = 2 * *pitch;
    if (windowHeight >= small.height) return false;

    // Per window: the shift of each strip against the middle one, fitted by a parabola
    // across the page (a bent line of print is smooth).
    struct Window {
        double centre;
        cv::Vec3d fit;  // shift = a + b·u + c·u², u = x / width
    };
    std::vector<Window> windows;
    int tried = 0;
    for (int y0 = 0; y0 + windowHeight <= small.height; y0 += step) {
        ++tried;
        std::vector<double> us, shifts;
        us.push_back(stripCentres[middle] / small.width);
        shifts.push_back(0);
        for (int k = 0; k < kStrips; ++k) {
            if (k == middle) continue;
            const auto [shift, match] = BestShift(profiles[k], profiles[middle], y0, y0 + windowHeight, maxShift);
            if (match < kMinMatch || std::abs(shift) >= maxShift) continue;
            us.push_back(stripCentres[k] / small.width);
            shifts.push_back(shift);
        }
        if (static_cast<int>(us.size()) < kStrips - 1) continue;  // too few strips agree here
        cv::Mat A(static_cast<int>(us.size()), 3, CV_64F), y(static_cast<int>(us.size()), 1, CV_64F);
        for (int i = 0; i < A.rows; ++i) {
            A.at<double>(i, 0) = 1;
            A.at<double>(i, 1) = us[i];
            A.at<double>(i, 2) = us[i] * us[i];
            y.at<double>(i) = shifts[i];
        }
        cv::Mat coefficients;
        if (!cv::solve(A, y, coefficients, cv::DECOMP_SVD)) continue;
        double worst = 0;
        for (int i = 0; i < A.rows; ++i) {
            const double fitted = coefficients.at<double>(0) + coefficients.at<double>(1) * us[i] +
                                  coefficients.at<double>(2) * us[i] * us[i];
            worst = std::max(worst, std::abs(fitted - shifts[i]));
        }
        if (worst > 0.25 * *pitch) continue;  // the strips disagree: no smooth bend
        windows.push_back({y0 + 0.5 * windowHeight,
                           {coefficients.at<double>(0), coefficients.at<double>(1), coefficients.at<double>(2)}});
    }
    if (tried == 0 || windows.size() * 10 < static_cast<size_t>(tried) * 7 || windows.size() < 2) return false;

    // The shift field at work size: parabolas between window centres, held at the ends,
    // evaluated only over the measured part of the width.
    cv::Mat shiftField(small, CV_32F);
    double largest = 0;
    const double uMin = double(x0) / small.width, uMax = double(x1) / small.width;
    for (int row = 0; row < small.height; ++row) {
        size_t hi = 0;
        while (hi < windows.size() && windows[hi].centre < row) ++hi;
        const Window& a = windows[hi == 0 ? 0 : hi - 1];
        const Window& b = windows[std::min(hi, windows.size() - 1)];
        const double t = b.centre > a.centre ? std::clamp((row - a.centre) / (b.centre - a.centre), 0.0, 1.0) : 0.0;
        const cv::Vec3d c = a.fit * (1 - t) + b.fit * t;
        float* out = shiftField.ptr<float>(row);
        for (int col = 0; col < small.width; ++col) {
            const double u = std::clamp(double(col) / small.width, uMin, uMax);
            out[col] = static_cast<float>(c[0] + c[1] * u + c[2] * u * u);
            largest = std::max(largest, std::abs(double(out[col])));
        }
    }
    if (largest < 1.0 || largest > 0.5 * *pitch) return false;  // nothing worth mending, or not believable

    // Output row y of the page shows what the measured page held at row y + shift.
    cv::Mat shiftFull;
    cv::resize(shiftField, shiftFull, warp.size, 0, 0, cv::INTER_LINEAR);
    shiftFull *= 1.0 / f;
    cv::Mat gridX(warp.size, CV_32F), gridY(warp.size, CV_32F);
    for (int row = 0; row < warp.size.height; ++row) {
        float* gx = gridX.ptr<float>(row);
        float* gy = gridY.ptr<float>(row);
        const float* s = shiftFull.ptr<float>(row);
        for (int col = 0; col < warp.size.width; ++col) {
            gx[col] = static_cast<float>(col);
            gy[col] = static_cast<float>(row) + s[col];
        }
    }
    cv::Mat newX, newY;
    cv::remap(warp.mapX, newX, gridX, gridY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::remap(warp.mapY, newY, gridX, gridY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    warp.mapX = newX;
    warp.mapY = newY;
    return true;
}

}  // namespace qm::engine
