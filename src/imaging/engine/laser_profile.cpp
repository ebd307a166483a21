#include "imaging/engine/laser_profile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/geometry_util.h"
#include "imaging/engine/image_io.h"
#include "imaging/log/qm_log.h"

namespace qm::engine {
namespace {

// Redness of a pixel, 0...255: red above the stronger of green and blue.
constexpr int kMinPeak = 40;
// Redness of print (seals, red ink) in the still; paper and grey print stay far below.
constexpr int kPrintRed = 60;
// Photos wider than this are searched for the line at a half, a third ... of their size.
constexpr int kSearchWidth = 1200;
// Candidate line centres kept per column.
constexpr int kCandidates = 4;
// The line climbs at most this many rows per column (steep walls at the gutter).
constexpr float kMaxSlope = 3.f;
// Path score lost per column the line is not seen in, and per row it jumps.
constexpr double kGapCost = 10.0;
constexpr double kJumpCost = 0.5;
// Share of the book's width beyond its outer edges where the desk begins (cover
// boards and the page stack lie between).
constexpr double kDeskMargin = 0.06;
// Line points on the desk needed on one side to fit the baseline.
constexpr int kMinDeskPoints = 8;
// The line must cross this share of a page's rulings; it may miss this share at each end.
constexpr double kMinCoverage = 0.85;
constexpr double kMaxEndGap = 0.08;
// Fall per unit across (height in desk pixels over photo pixels) steeper than any page
// surface near its fore-edge: the side of the page stack.
constexpr double kCliffSlope = 1.0;
// A stand's camera leans no more than this (tangent, about 8 degrees).
constexpr double kMaxPitch = 0.14;

cv::Mat Redness(const cv::Mat& bgr) {
    cv::Mat channels[3];
    cv::split(bgr, channels);
    cv::Mat greenBlue, red;
    cv::max(channels[0], channels[1], greenBlue);
    cv::subtract(channels[2], greenBlue, red, cv::noArray(), CV_16S);
    return red;
}

cv::Mat ToBgr(const cv::Mat& image) {
    if (image.channels() == 3) return image;
    cv::Mat bgr;
    if (image.channels() == 4) cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
    else cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

struct Node {
    float row = 0;
    float score = 0;
    double total = 0;
    int column = 0;
    int prevColumn = -1, prevIndex = -1;
};

// The strongest separated peaks of one column (a row of the transposed score).
void ColumnPeaks(const uchar* score, int length, int column, int separation, std::vector<Node>& nodes) {
    std::vector<std::pair<int, int>> peaks;  // value, row
    for (int y = 1; y + 1 < length; ++y) {
        const int v = score[y];
        if (v >= kMinPeak && v >= score[y - 1] && v > score[y + 1]) peaks.emplace_back(v, y);
    }
    std::sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    nodes.clear();
    for (const auto& [value, row] : peaks) {
        if (std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return std::abs(n.row - row) < separation; }))
            continue;
        Node node;
        node.row = static_cast<float>(row);
        node.score = static_cast<float>(value);
        node.column = column;
        nodes.push_back(node);
        if (static_cast<int>(nodes.size()) == kCandidates) break;
    }
}

// Centre of the line in one column: the redness above 30 % of the local peak, weighed.
float SubPixelCentre(const short* redness, int length, int row, int half) {
    const int from = std::max(0, row - half), to = std::min(length - 1, row + half);
    int peak = 0;
    for (int y = from; y <= to; ++y) peak = std::max<int>(peak, redness[y]);
    const double floor = 0.3 * peak;
    double sum = 0, weighted = 0;
    for (int y = from; y <= to; ++y) {
        const double w = redness[y] - floor;
        if (w <= 0) continue;
        sum += w;
        weighted += w * y;
    }
    return sum > 0 ? static_cast<float>(weighted / sum) : static_cast<float>(row);
}

// Red print within `half` rows of `row` in one column of the still.
bool RedPrintNear(const short* print, int length, int row, int half) {
    for (int y = std::max(0, row - half); y <= std::min(length - 1, row + half); ++y)
        if (print[y] > kPrintRed) return true;
    return false;
}

cv::Point2f Perpendicular(cv::Point2f v) { return {-v.y, v.x}; }

// FindLaserLine on a BGR photo of at most about kSearchWidth columns; `still` is of the
// same size or empty.
// `skipPrint`: leave out the columns where the line runs over red print of the still.
std::optional<LaserLine> FindLine(const cv::Mat& laserPhoto, const cv::Mat& still, bool skipPrint = true);
// The centres of `coarse` (a line found at a smaller size, in this photo's pixels, off
// by at most `gap` rows) taken again at full size.
std::optional<LaserLine> RefineLine(const cv::Mat& laser, const cv::Mat& reference, const LaserLine& coarse, float gap);

double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Where the line crosses the ruling from `top` to `bottom`; nothing when it does not.
std::optional<cv::Point2f> CrossingOf(const LaserLine& line, float maxGap, cv::Point2f top, cv::Point2f bottom) {
    const float dy = bottom.y - top.y;
    if (std::abs(dy) < 1) return std::nullopt;
    float x = (top.x + bottom.x) / 2;
    cv::Point2f p;
    for (int i = 0; i < 8; ++i) {
        const auto row = line.RowAt(x, maxGap);
        if (!row) return std::nullopt;
        const float t = (*row - top.y) / dy;
        p = cv::Point2f(x, *row);
        const float next = top.x + t * (bottom.x - top.x);
        if (std::abs(next - x) < 0.05f) break;
        x = next;
    }
    const float t = (p.y - top.y) / dy;
    if (t < -0.15f || t > 1.15f) return std::nullopt;
    return p;
}

}  // namespace

std::optional<float> LaserLine::RowAt(float x, float maxGap) const {
    if (points.empty() || x < points.front().x || x > points.back().x) return std::nullopt;
    const auto it = std::lower_bound(points.begin(), points.end(), x, [](const cv::Point2f& p, float v) { return p.x < v; });
    if (it->x == x) return it->y;
    const cv::Point2f& b = *it;
    const cv::Point2f& a = *(it - 1);
    if (b.x - a.x > maxGap) return std::nullopt;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

LaserLine LaserLine::Scaled(double factor) const {
    LaserLine scaled;
    scaled.points.reserve(points.size());
    // Pixel centres: x' + 0.5 = (x + 0.5) * factor.
    for (const auto& p : points)
        scaled.points.emplace_back(static_cast<float>((p.x + 0.5) * factor - 0.5), static_cast<float>((p.y + 0.5) * factor - 0.5));
    return scaled;
}

std::optional<LaserLine> FindLaserLine(const cv::Mat& laserPhoto, const cv::Mat& still) {
    if (laserPhoto.empty() || laserPhoto.depth() != CV_8U || laserPhoto.cols < 16 || laserPhoto.rows < 16) return std::nullopt;
    const cv::Mat laser = ToBgr(laserPhoto);
    cv::Mat reference;
    if (!still.empty() && still.depth() == CV_8U) {
        reference = ToBgr(still);
        if (reference.size() != laser.size()) cv::resize(reference, reference, laser.size(), 0, 0, cv::INTER_AREA);
    }
    // A large photo is searched at a smaller size, then each column's centre is taken
    // at full size next to where the line was found.
    const int shrink = (laser.cols + kSearchWidth - 1) / kSearchWidth;
    if (shrink <= 1) return FindLine(laser, reference);
    const cv::Size small(laser.cols / shrink, laser.rows / shrink);
    cv::Mat laserSmall, referenceSmall;
    cv::resize(laser, laserSmall, small, 0, 0, cv::INTER_AREA);
    if (!reference.empty()) cv::resize(reference, referenceSmall, small, 0, 0, cv::INTER_AREA);
    const auto coarse = FindLine(laserSmall, referenceSmall, false);  // print is told at full size
    if (!coarse) return std::nullopt;
    const double factor = laser.cols / static_cast<double>(small.width);
    return RefineLine(laser, reference, coarse->Scaled(factor), static_cast<float>(2 * factor + 1));
}

namespace {

std::optional<LaserLine> FindLine(const cv::Mat& laserPhoto, const cv::Mat& still, bool skipPrint) {
    cv::Mat redness = Redness(laserPhoto);
    cv::Mat printColumns;  // red print of the still, column by column
    if (!still.empty() && still.depth() == CV_8U) {
        cv::Mat reference = ToBgr(still);
        if (reference.size() != laserPhoto.size()) cv::resize(reference, reference, laserPhoto.size(), 0, 0, cv::INTER_AREA);
        // Red that is there without the laser is print, not the line.
        const cv::Mat print = cv::max(Redness(reference), 0);
        redness -= print;
        cv::transpose(print, printColumns);
    }
    redness = cv::max(redness, 0);

    // Work column by column: transposed, a column of the photo is a row.
    cv::Mat columns;
    cv::transpose(redness, columns);
    const int width = columns.rows, height = columns.cols;
    const int core = std::max(3, (width / 900) | 1);  // about the width of the line's bright core
    cv::Mat score;
    columns.convertTo(score, CV_8U);
    cv::blur(score, score, cv::Size(core, 1));

    // The line: the chain of peaks from column to column with the highest total score,
    // allowed to climb steeply and to vanish for short stretches. Red print scores
    // lower than the laser and cannot join the chain without leaving the line.
    const int maxGap = std::max(8, width / 40);
    std::vector<std::vector<Node>> nodes(static_cast<size_t>(width));
    const Node* best = nullptr;
    for (int x = 0; x < width; ++x) {
        ColumnPeaks(score.ptr<uchar>(x), height, x, 3 * core, nodes[static_cast<size_t>(x)]);
        for (size_t k = 0; k < nodes[static_cast<size_t>(x)].size(); ++k) {
            Node& n = nodes[static_cast<size_t>(x)][k];
            n.total = n.score;
            for (int px = std::max(0, x - maxGap); px < x; ++px) {
                const int dx = x - px;
                const std::vector<Node>& previous = nodes[static_cast<size_t>(px)];
                for (size_t j = 0; j < previous.size(); ++j) {
                    const float dy = std::abs(n.row - previous[j].row);
                    if (dy > kMaxSlope * dx + 2) continue;
                    const double total = previous[j].total - kGapCost * (dx - 1) - kJumpCost * dy + n.score;
                    if (total > n.total) {
                        n.total = total;
                        n.prevColumn = px;
                        n.prevIndex = static_cast<int>(j);
                    }
                }
            }
            if (!best || n.total > best->total) best = &n;
        }
    }
    if (!best) return std::nullopt;

    // Back along the chain, each centre refined to a fraction of a pixel.
    LaserLine line;
    const int half = core + core / 2;
    for (const Node* n = best; n;) {
        // Where the line runs over red print its centre is uncertain: left out, bridged.
        const bool overPrint = skipPrint && !printColumns.empty() && RedPrintNear(printColumns.ptr<short>(n->column), height,
                                                                      static_cast<int>(n->row), half);
        if (!overPrint)
            line.points.emplace_back(static_cast<float>(n->column),
                                     SubPixelCentre(columns.ptr<short>(n->column), height, static_cast<int>(n->row), half));
        n = n->prevColumn < 0 ? nullptr : &nodes[static_cast<size_t>(n->prevColumn)][static_cast<size_t>(n->prevIndex)];
    }
    std::reverse(line.points.begin(), line.points.end());
    if (static_cast<int>(line.points.size()) * 4 < width) return std::nullopt;
    return line;
}

// Red above green and blue at one pixel, 0 for no red.
int RednessAt(const cv::Vec3b& p) { return std::max(0, static_cast<int>(p[2]) - std::max(p[0], p[1])); }

std::optional<LaserLine> RefineLine(const cv::Mat& laser, const cv::Mat& reference, const LaserLine& coarse, float gap) {
    const int core = std::max(3, (laser.cols / 900) | 1);
    const int half = static_cast<int>(std::ceil(gap)) + core;
    LaserLine line;
    std::vector<short> redness(static_cast<size_t>(2 * half + 1)), print(redness.size());
    for (int x = 0; x < laser.cols; ++x) {
        const auto estimate = coarse.RowAt(static_cast<float>(x), 2 * gap);
        if (!estimate) continue;
        const int centre = static_cast<int>(std::lround(*estimate));
        const int from = std::max(0, centre - half), to = std::min(laser.rows - 1, centre + half);
        if (to - from < 2) continue;
        const int length = to - from + 1;
        for (int y = from; y <= to; ++y) {
            // The laser's own redness: where it crosses red print the line is the redder,
            // and such columns are left out below anyway.
            redness[static_cast<size_t>(y - from)] = static_cast<short>(RednessAt(laser.at<cv::Vec3b>(y, x)));
            if (!reference.empty()) print[static_cast<size_t>(y - from)] = static_cast<short>(RednessAt(reference.at<cv::Vec3b>(y, x)));
        }
        // The peak of the redness summed over the core's width, as in the search.
        int best = from, peak = 0;
        for (int i = 0; i < length; ++i) {
            int sum = 0;
            for (int k = std::max(0, i - core / 2); k <= std::min(length - 1, i + core / 2); ++k) sum += redness[static_cast<size_t>(k)];
            if (sum > peak) peak = sum, best = from + i;
        }
        if (peak < kMinPeak * core / 2) continue;
        if (!reference.empty() && RedPrintNear(print.data(), length, best - from, core + core / 2)) continue;
        line.points.emplace_back(static_cast<float>(x), from + SubPixelCentre(redness.data(), length, best - from, core + core / 2));
    }
    if (line.points.size() < 2) return std::nullopt;
    return line;
}

}  // namespace

double LaserProfile::HeightAt(cv::Point2f p) const {
    cv::Point2f across = Perpendicular(baseDirection);
    if (Dot(across, Perpendicular(axis)) < 0) across = -across;  // towards the foot
    // With the camera leaning by t (tangent) along the page height, a point of the
    // laser's sheet Y = y0 + slant Z seen at v from the centre, d beyond the baseline
    // point seen at v0, lies at Z = d (1 + v0 t / f) / (slant + t + v (1 - slant t) / f).
    const double beyond = Dot(p - basePoint, across);
    const double fromCentre = Dot(p - camera.principal, across);
    const double baseFromCentre = fromCentre - beyond;
    const double divisor = slant + pitch + fromCentre * (1 - slant * pitch) / camera.focal;
    if (divisor < 0.05) return std::nan("");
    return beyond * (1 + baseFromCentre * pitch / camera.focal) / divisor;
}

std::optional<LaserProfile> MeasureLaserProfile(const LaserLine& line, const BookOutline& outline, const PageCamera& camera,
                                                double slant) {
    if (outline.top.size() < 2 || outline.bottom.size() < 2 || line.points.size() < 2 || camera.focal <= 0) return std::nullopt;
    const cv::Point2f axis = outline.Axis();
    const float left = std::min(Dot(outline.top.front(), axis), Dot(outline.bottom.front(), axis));
    const float right = std::max(Dot(outline.top.back(), axis), Dot(outline.bottom.back(), axis));
    const float margin = static_cast<float>(kDeskMargin * (right - left));
    std::vector<cv::Point2f> leftDesk, rightDesk;
    for (const auto& p : line.points) {
        const float a = Dot(p, axis);
        if (a < left - margin) leftDesk.push_back(p);
        else if (a > right + margin) rightDesk.push_back(p);
    }
    const bool hasLeft = static_cast<int>(leftDesk.size()) >= kMinDeskPoints;
    const bool hasRight = static_cast<int>(rightDesk.size()) >= kMinDeskPoints;
    if (!hasLeft && !hasRight) return std::nullopt;

    LaserProfile profile;
    profile.line = line;
    profile.axis = axis;
    profile.camera = camera;
    profile.slant = slant;
    profile.maxGap = std::max(8.f, 0.03f * (right - left));
    std::vector<cv::Point2f> desk = hasLeft ? leftDesk : std::vector<cv::Point2f>{};
    if (hasRight) desk.insert(desk.end(), rightDesk.begin(), rightDesk.end());
    const cv::Point2f across = Perpendicular(axis);
    if (hasLeft && hasRight) {
        // Twice: the second fit without the points far off the first (the line where it
        // climbs a cover board that reaches further out than usual).
        for (int pass = 0; pass < 2; ++pass) {
            cv::Vec4f fit;
            cv::fitLine(desk, fit, cv::DIST_HUBER, 0, 0.01, 0.01);
            profile.baseDirection = cv::Point2f(fit[0], fit[1]);
            profile.basePoint = cv::Point2f(fit[2], fit[3]);
            if (pass == 1) break;
            const cv::Point2f normal = Perpendicular(profile.baseDirection);
            std::vector<double> off;
            for (const auto& p : desk) off.push_back(std::abs(Dot(p - profile.basePoint, normal)));
            const double keep = std::max(2.0, 4 * MedianOf(off));
            std::vector<cv::Point2f> near;
            for (size_t k = 0; k < desk.size(); ++k)
                if (off[k] <= keep) near.push_back(desk[k]);
            if (near.size() < 2 * kMinDeskPoints) break;
            desk = std::move(near);
        }
        if (Dot(profile.baseDirection, axis) < 0) profile.baseDirection = -profile.baseDirection;
    } else {
        // One side only: the baseline runs along the book.
        std::vector<double> offsets;
        for (const auto& p : desk) offsets.push_back(Dot(p, across));
        profile.baseDirection = axis;
        profile.basePoint = desk[desk.size() / 2] + across * static_cast<float>(MedianOf(offsets) - Dot(desk[desk.size() / 2], across));
    }
    // The lean: head and foot edge are equally long on the page, so the ratio of their
    // lengths in the photo is the ratio of their distances, which a lean t changes by
    // (v_head - v_foot) t / f.
    {
        auto lengthAndMiddle = [&](const std::vector<cv::Point2f>& edge, double& middle) {
            double length = 0, sum = 0;
            for (size_t k = 0; k < edge.size(); ++k) {
                if (k > 0) length += cv::norm(edge[k] - edge[k - 1]);
                sum += Dot(edge[k] - camera.principal, across);
            }
            middle = sum / edge.size();
            return length;
        };
        double vTop = 0, vBottom = 0;
        const double topLength = lengthAndMiddle(outline.top, vTop), bottomLength = lengthAndMiddle(outline.bottom, vBottom);
        if (topLength > 0 && std::abs(vTop - vBottom) > 8)
            profile.pitch = std::clamp(camera.focal * (bottomLength / topLength - 1) / (vTop - vBottom), -kMaxPitch, kMaxPitch);
    }

    // The desk is flat: its part of the line must be straight.
    std::vector<double> residuals;
    const cv::Point2f normal = Perpendicular(profile.baseDirection);
    for (const auto& p : desk) residuals.push_back(std::abs(Dot(p - profile.basePoint, normal)));
    const double tolerance = std::max(1.5, 0.0005 * (right - left) / (1 - 2 * kDeskMargin));
    if (MedianOf(residuals) > tolerance) return std::nullopt;
    return profile;
}

std::optional<std::vector<cv::Point2d>> LaserSection(const LaserProfile& profile, const std::vector<cv::Point2f>& top,
                                                     const std::vector<cv::Point2f>& bottom, OuterEnd outerEnds) {
    const int n = static_cast<int>(std::min(top.size(), bottom.size()));
    if (n < 8) return std::nullopt;
    const double focal = profile.camera.focal;
    std::vector<double> height(static_cast<size_t>(n), std::nan(""));
    std::vector<cv::Point2f> at(static_cast<size_t>(n));
    int found = 0;
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        at[k] = (top[k] + bottom[k]) * 0.5f;
        if (const auto p = CrossingOf(profile.line, profile.maxGap, top[k], bottom[k])) {
            const double z = profile.HeightAt(*p);
            if (std::isfinite(z)) {
                height[k] = z;
                at[k] = *p;
                ++found;
            }
        }
    }
    if (found < kMinCoverage * n) return std::nullopt;
    int first = 0, last = n - 1;
    while (!std::isfinite(height[static_cast<size_t>(first)])) ++first;
    while (!std::isfinite(height[static_cast<size_t>(last)])) --last;
    if (first > kMaxEndGap * n || n - 1 - last > kMaxEndGap * n) return std::nullopt;

    // Bridge the gaps (a finger over the line) and hold the ends.
    for (int i = 0; i < first; ++i) height[static_cast<size_t>(i)] = height[static_cast<size_t>(first)];
    for (int i = last + 1; i < n; ++i) height[static_cast<size_t>(i)] = height[static_cast<size_t>(last)];
    for (int i = first; i <= last; ++i) {
        if (std::isfinite(height[static_cast<size_t>(i)])) continue;
        int j = i;
        while (!std::isfinite(height[static_cast<size_t>(j)])) ++j;
        const double a = height[static_cast<size_t>(i - 1)], b = height[static_cast<size_t>(j)];
        for (int m = i; m < j; ++m) height[static_cast<size_t>(m)] = a + (b - a) * (m - i + 1) / (j - i + 1);
        i = j;
    }
    // At a fore-edge the outline may take in the side of the page stack, where the line
    // falls steeply to the cover: that fall is no part of the page, which goes on flat.
    auto holdCliff = [&](int from, int step) {
        for (int i = from; i >= 0 && i < n && i - step >= 0 && i - step < n; i += step) {
            const size_t k = static_cast<size_t>(i), inner = static_cast<size_t>(i - step);
            const double run = std::max(1e-3, static_cast<double>(std::abs(Dot(at[k] - at[inner], profile.axis))));
            if (height[inner] - height[k] > kCliffSlope * run) {
                for (int m = i; m >= 0 && m < n; m += step) height[static_cast<size_t>(m)] = height[inner];
                return;
            }
        }
    };
    const int outer = static_cast<int>(kMaxEndGap * n);
    if (outerEnds != OuterEnd::Last) holdCliff(outer, -1);
    if (outerEnds != OuterEnd::First) holdCliff(n - 1 - outer, 1);

    // A little smoothing: the centres carry the noise of the sensor and of the print.
    cv::Mat heights(1, n, CV_64F, height.data());
    cv::GaussianBlur(heights, heights, cv::Size(0, 0), 2.0, 0, cv::BORDER_REFLECT);

    // No book stands below the desk or reaches a third of the way to the lens.
    for (double z : height)
        if (z < -0.02 * focal || z > 0.33 * focal) return std::nullopt;

    std::vector<double> pageHeight(static_cast<size_t>(n));
    std::vector<cv::Point2d> section(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double depth = focal - height[k];
        const double across = Dot(at[k] - profile.camera.principal, profile.axis) * depth / focal;
        section[k] = cv::Point2d(across, -depth);
        pageHeight[k] = cv::norm(bottom[k] - top[k]) * depth / focal;
    }
    const double unit = MedianOf(pageHeight);
    if (!(unit > 1)) return std::nullopt;
    for (auto& q : section) q *= 1.0 / unit;
    return section;
}

std::string LaserPhotoBeside(const std::string& source) {
    namespace fs = std::filesystem;
    return (fs::path(source).parent_path() / "LaserSource" / "LaserSource.jpg").string();
}

std::optional<LaserProfile> LaserProfileFromImages(const cv::Mat& laserBgr, const cv::Mat& stillBgr, const BookOutline& outline,
                                                   std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (laserBgr.empty() || stillBgr.empty()) return fail("no picture");
    const double aspectLaser = laserBgr.cols / static_cast<double>(laserBgr.rows);
    const double aspectStill = stillBgr.cols / static_cast<double>(stillBgr.rows);
    if (std::abs(aspectLaser / aspectStill - 1) > 0.01) return fail("its shape differs from the photo's");
    const auto line = FindLaserLine(laserBgr, stillBgr);
    if (!line) return fail("no laser line in it");
    auto profile = MeasureLaserProfile(line->Scaled(stillBgr.cols / static_cast<double>(laserBgr.cols)), outline,
                                       DefaultCamera(stillBgr.size()));
    if (!profile) return fail("its line does not lie straight on the desk beside the book");
    return profile;
}

std::optional<LaserProfile> LaserProfileFromPhoto(const std::string& path, const cv::Mat& stillBgr, const BookOutline& outline) {
    const auto photo = ReadPageImage(path);
    std::string why = "it is missing or not a picture";
    auto profile = photo ? LaserProfileFromImages(photo->bgr, stillBgr, outline, &why) : std::nullopt;
    if (!profile)
        qmWriteInfo(4, "(%s) laser photo %s not used (%s): the page is flattened from its outline", "Vistrel_AutoFlat",
                    path.c_str(), why.c_str());
    return profile;
}

}  // namespace qm::engine
