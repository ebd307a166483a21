#include "imaging/engine/book_outline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/geometry_util.h"
#include "imaging/engine/outline_masks.h"
#include "imaging/engine/paper_light.h"

namespace qm::engine {

cv::Point2f BookOutline::Axis() const {
    cv::Point2f d(1, 0);
    if (top.size() >= 2 && bottom.size() >= 2) d = (top.back() - top.front()) + (bottom.back() - bottom.front());
    const float n = std::hypot(d.x, d.y);
    return n > 0 ? d / n : cv::Point2f(1, 0);
}

namespace {

// Detection works on a copy about this wide: the outline needs no more detail, and the
// curves are refined at the full resolution afterwards.
constexpr int kWorkWidth = 1152;
// The facing page's sliver beside a single page: its fold lies within this share of the
// book's width from one side, is at least this much darker than the page's paper (a
// clearer valley than a double page's gutter must show: cutting a single page short
// loses print) ...
constexpr double kSliverShare = 0.35;
constexpr float kSliverValley = 0.15f;
// ... and the book's height there at least this share below its typical height.
constexpr float kSliverDip = 0.03f;
// ... and its darkest columns, band by band down the page, lie on average within this
// share of the valley's half-width of one straight line.
constexpr double kSliverFoldStraightness = 0.25;

// Bare paper after the light is evened out, as a share of the paper level. The page
// stack's edges (striped, darker) and the cover stay below it.
constexpr double kPaperLevel = 0.86;
// The same against the brightest paper of the photo's column.
constexpr float kColumnPaperLevel = 0.8f;

// Fills invalid (negative) entries between first and last by linear interpolation
// from the nearest valid entries; the ends take the nearest valid value.
void BridgeGaps(std::vector<float>& v, int first, int last) {
    int previous = -1;
    for (int x = first; x <= last; ++x) {
        if (v[x] < 0) continue;
        if (previous < 0) {
            for (int k = first; k < x; ++k) v[k] = v[x];
        } else if (x - previous > 1) {
            for (int k = previous + 1; k < x; ++k)
                v[k] = v[previous] + (v[x] - v[previous]) * (k - previous) / static_cast<float>(x - previous);
        }
        previous = x;
    }
    if (previous >= 0)
        for (int k = previous + 1; k <= last; ++k) v[k] = v[previous];
}

// Median of a window around every entry, ignoring invalid (negative) entries.
std::vector<float> RunningMedian(const std::vector<float>& v, int half) {
    std::vector<float> out(v.size(), -1.f), window;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        window.clear();
        for (int j = std::max(0, i - half); j <= std::min<int>(v.size() - 1, i + half); ++j)
            if (v[j] >= 0) window.push_back(v[j]);
        if (window.empty()) continue;
        std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
        out[i] = window[window.size() / 2];
    }
    return out;
}

std::vector<float> Smooth(const std::vector<float>& v, double sigma) {
    cv::Mat m(1, static_cast<int>(v.size()), CV_32F, const_cast<float*>(v.data()));
    cv::Mat s;
    cv::GaussianBlur(m, s, {0, 1}, sigma, 0, cv::BORDER_REPLICATE);
    return std::vector<float>(s.begin<float>(), s.end<float>());
}

// Line x = a + b * y through the points, robust to outliers (fingers over the edge):
// a Huber fit, then least squares over the points close to it, twice.
bool FitVerticalLine(const std::vector<cv::Point2f>& pts, double& a, double& b) {
    if (pts.size() < 5) return false;
    cv::Vec4f line;
    cv::fitLine(pts, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    if (std::abs(line[1]) < 1e-3) return false;
    b = line[0] / line[1];
    a = line[2] - b * line[3];
    for (int round = 0; round < 2; ++round) {
        double sy = 0, sx = 0, syy = 0, sxy = 0;
        int n = 0;
        for (const auto& p : pts) {
            if (std::abs(p.x - (a + b * p.y)) > 1.5) continue;
            sy += p.y; sx += p.x; syy += double(p.y) * p.y; sxy += double(p.x) * p.y;
            ++n;
        }
        const double den = n * syy - sy * sy;
        if (n < 5 || std::abs(den) < 1e-9) break;
        b = (n * sxy - sy * sx) / den;
        a = (sx - b * sy) / n;
    }
    return true;
}

struct WorkFrame {
    double scale = 1;     // work pixels per source pixel
    cv::Mat toWork;       // 2x3: source -> derotated work frame
    cv::Mat toSource;     // inverse
};

cv::Point2f Apply(const cv::Mat& affine, cv::Point2f p) {
    const double* m = affine.ptr<double>(0);
    const double* n = affine.ptr<double>(1);
    return {static_cast<float>(m[0] * p.x + m[1] * p.y + m[2]), static_cast<float>(n[0] * p.x + n[1] * p.y + n[2])};
}

// Sub-pixel position of the minimum of `v` near index i (parabola through three values).
double RefineMinimum(const std::vector<float>& v, int i) {
    if (i <= 0 || i + 1 >= static_cast<int>(v.size())) return i;
    const double l = v[i - 1], c = v[i], r = v[i + 1];
    const double den = l - 2 * c + r;
    if (den <= 1e-9) return i;
    return i + std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
}

}  // namespace

std::optional<BookOutline> DetectBookOutline(const cv::Mat& source, bool split, bool ignoreSkin) {
    const cv::Mat bgr = ToBgr(source);
    if (bgr.empty() || bgr.cols < 64 || bgr.rows < 64) return std::nullopt;

    WorkFrame frame;
    frame.scale = std::min(1.0, kWorkWidth / static_cast<double>(bgr.cols));
    cv::Mat small;
    cv::resize(bgr, small, {}, frame.scale, frame.scale, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);

    cv::Mat hsv, ycrcb, skin;
    cv::cvtColor(small, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> hsvPlanes;
    cv::split(hsv, hsvPlanes);
    cv::cvtColor(small, ycrcb, cv::COLOR_BGR2YCrCb);
    cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(255, 180, 127), skin);
    if (!ignoreSkin) skin.setTo(0);

    // 1. The book is the bright part of the photo against the darker desk.
    cv::Mat bright;
    cv::threshold(grey, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const double above = cv::mean(grey, bright)[0], below = cv::mean(grey, ~bright)[0];
    if (above - below < 40 || above < 90) return std::nullopt;  // nothing stands out of the desk
    cv::Mat book = bright & ~skin & (hsvPlanes[1] < 90);
    cv::morphologyEx(book, book, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    int largest = 0;
    book = BigComponents(book, 0.2, largest);
    if (largest < 0.04 * book.total()) return std::nullopt;

    // 2. Turn the book upright: the rotation that puts its bounding rectangle square to
    // the image axes. The rectangle depends on the book's hull alone: its outer
    // boundary pixels say it.
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(book, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Point> points;
    for (const auto& contour : contours) points.insert(points.end(), contour.begin(), contour.end());
    const cv::RotatedRect box = cv::minAreaRect(points);
    double angle = box.angle;  // degrees, (0, 90]
    while (angle > 45) angle -= 90;
    while (angle < -45) angle += 90;
    const cv::Point2f centre(small.cols / 2.f, small.rows / 2.f);
    cv::Mat rotate = cv::getRotationMatrix2D(centre, angle, 1.0);
    auto upright = [&](const cv::Mat& m, int interpolation) {
        // Square already (a page filling the frame): the turn would copy every pixel.
        if (angle == 0) return m.clone();
        cv::Mat out;
        cv::warpAffine(m, out, rotate, m.size(), interpolation, cv::BORDER_CONSTANT, 0);
        return out;
    };
    cv::Mat uprightGrey = upright(grey, cv::INTER_LINEAR);
    // Not desk: shaded paper near a fold may fall below the Otsu cut, never this low.
    const cv::Mat uprightBright = upright(grey > below + 0.15 * (above - below), cv::INTER_NEAREST);
    const cv::Mat uprightSat = upright(hsvPlanes[1], cv::INTER_NEAREST);
    const cv::Mat uprightSkin = upright(skin, cv::INTER_NEAREST);
    // source -> work: scale (pixel centres at integer coordinates in both), then rotate.
    const double pixelShift = 0.5 * frame.scale - 0.5;
    cv::Mat scaleM = (cv::Mat_<double>(3, 3) << frame.scale, 0, pixelShift, 0, frame.scale, pixelShift, 0, 0, 1);
    cv::Mat rot3 = cv::Mat::eye(3, 3, CV_64F);
    rotate.copyTo(rot3.rowRange(0, 2));
    cv::Mat full = rot3 * scaleM;
    frame.toWork = full.rowRange(0, 2).clone();
    cv::invertAffineTransform(frame.toWork, frame.toSource);

    // 3. Bare paper: bright against the paper level around it, nearly neutral, not
    // skin. The paper level comes two ways: the light estimate (which follows the
    // fall-off of the light) and the brightest paper of each column (which follows the
    // gutter's shading across the book). The page-stack edges and the cover stay below.
    cv::Mat smoothGrey;
    cv::GaussianBlur(uprightGrey, smoothGrey, {0, 0}, 1.2);
    cv::Mat even = NormaliseToPaper(smoothGrey, EstimatePaperLight(uprightGrey));
    std::vector<float> level;
    const cv::Mat byColumn = BrightForColumn(smoothGrey, uprightBright, kColumnPaperLevel, level);
    cv::Mat paper = ((even > 255 * kPaperLevel) | byColumn) & uprightBright & (uprightSat < 70) & ~uprightSkin;
    cv::morphologyEx(paper, paper, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    paper = BigComponents(paper, 0.2, largest);
    if (largest < 0.04 * paper.total()) return std::nullopt;
    // Print and pictures are holes in the paper.
    paper = FillHoles(paper);
    TrimStackEdges(paper, smoothGrey);
    if (cv::countNonZero(paper) < 0.06 * paper.total()) return std::nullopt;
    // 4. Column by column: the first and last paper row.
    const int W = paper.cols, H = paper.rows;
    std::vector<float> top(W, -1.f), bottom(W, -1.f), count(W, 0.f);
    for (int x = 0; x < W; ++x) {
        int first = -1, last = -1, n = 0;
        for (int y = 0; y < H; ++y)
            if (paper.at<uchar>(y, x)) {
                if (first < 0) first = y;
                last = y;
                ++n;
            }
        count[x] = static_cast<float>(n);
        if (first >= 0) {
            top[x] = first - 0.5f;  // the edge lies between the pixel centres
            bottom[x] = last + 0.5f;
        }
    }
    const float maxCount = *std::max_element(count.begin(), count.end());
    int x0 = 0, x1 = W - 1;
    while (x0 < W && count[x0] < 0.3f * maxCount) ++x0;
    while (x1 > x0 && count[x1] < 0.3f * maxCount) --x1;
    if (x1 - x0 < 0.1 * W) return std::nullopt;
    // Columns with little paper (the dark fold, a finger across the page) say nothing
    // about the edges: bridge them from the columns beside them.
    std::vector<float> inside(count.begin() + x0, count.begin() + x1 + 1);
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    const float typical = inside[inside.size() / 2];
    for (int x = 0; x < W; ++x)
        if (x < x0 || x > x1 || count[x] < 0.6f * typical) top[x] = bottom[x] = -1.f;
    BridgeGaps(top, 0, W - 1);
    BridgeGaps(bottom, 0, W - 1);

    // 5. The side edges: straight lines through the outermost paper of each row, robust
    // to fingers holding the pages.
    const double midTop = top[(x0 + x1) / 2], midBottom = bottom[(x0 + x1) / 2];
    std::vector<cv::Point2f> leftPts, rightPts;
    const float bookHeight = static_cast<float>(midBottom - midTop);
    for (int y = 0; y < H; ++y) {
        const uchar* row = paper.ptr<uchar>(y);
        int first = -1, last = -1;
        for (int x = x0; x <= x1; ++x)
            if (row[x]) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        // Only the middle of the edge: the corners belong to the head and foot curves.
        const float inTop = static_cast<float>(std::max(top[first], top[last]));
        const float inBottom = static_cast<float>(std::min(bottom[first], bottom[last]));
        if (y < inTop + 0.08f * bookHeight || y > inBottom - 0.08f * bookHeight) continue;
        leftPts.emplace_back(first - 0.5f, static_cast<float>(y));
        rightPts.emplace_back(last + 0.5f, static_cast<float>(y));
    }
    double la = x0, lb = 0, ra = x1 + 1, rb = 0;
    FitVerticalLine(leftPts, la, lb);
    FitVerticalLine(rightPts, ra, rb);

    // 6. Smooth head and foot curves; notches (fingers over an edge) removed by a median.
    const int half = std::max(2, W / 150);
    // A deep, narrow notch (print or shadow at the fold taken for desk) is no edge:
    // where the curve leaves its wide median by more than 2 % of the book's height, the
    // wide median stands in.
    auto robust = [&](const std::vector<float>& curve) {
        std::vector<float> local = RunningMedian(curve, half);
        const std::vector<float> wide = RunningMedian(curve, std::max(half, W / 25));
        const float limit = 0.02f * static_cast<float>(midBottom - midTop);
        for (int x = 0; x < W; ++x)
            if (std::abs(local[x] - wide[x]) > limit) local[x] = wide[x];
        return Smooth(local, 1.5);
    };
    std::vector<float> topS = robust(top);
    std::vector<float> bottomS = robust(bottom);

    // Outer corners: where the side lines meet the head and foot curves.
    auto cornerX = [&](double a, double b, const std::vector<float>& curve) {
        double x = a + b * curve[std::clamp<int>(std::lround(a), x0, x1)];
        for (int i = 0; i < 4; ++i) x = a + b * curve[std::clamp<int>(std::lround(x), x0, x1)];
        return std::clamp(x, static_cast<double>(x0), static_cast<double>(x1 + 1));
    };
    double xTL = cornerX(la, lb, topS), xBL = cornerX(la, lb, bottomS);
    double xTR = cornerX(ra, rb, topS), xBR = cornerX(ra, rb, bottomS);

    BookOutline outline;
    auto sampleCurve = [&](const std::vector<float>& curve, double from, double to) {
        const int a = static_cast<int>(std::ceil(from)), b = static_cast<int>(std::floor(to));
        // Near the corners the column profile turns down the side edges: continue the
        // curve there by the straight line through the stretch just inside (the page
        // lies nearly flat at its outer edges).
        const int span = std::max(1, b - a), near = std::max(2, span / 25), far = std::max(near + 3, span / 8);
        auto lineThrough = [&](int x0Fit, int x1Fit) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            const int n = x1Fit - x0Fit + 1;
            for (int x = x0Fit; x <= x1Fit; ++x) {
                const double y = curve[std::clamp(x, 0, W - 1)];
                sx += x; sy += y; sxx += double(x) * x; sxy += x * y;
            }
            const double den = n * sxx - sx * sx;
            const double slope = den != 0 ? (n * sxy - sx * sy) / den : 0;
            return std::pair<double, double>{(sy - slope * sx) / n, slope};
        };
        const auto [la0, ls] = lineThrough(a + near, a + far);
        const auto [ra0, rs] = lineThrough(b - far, b - near);
        auto value = [&](double x) {
            if (x < a + near) return static_cast<float>(la0 + ls * x);
            if (x > b - near) return static_cast<float>(ra0 + rs * x);
            return curve[std::clamp(static_cast<int>(std::lround(x)), 0, W - 1)];
        };
        std::vector<cv::Point2f> pts;
        pts.emplace_back(static_cast<float>(from), value(from));
        for (int x = a; x <= b; ++x) pts.emplace_back(static_cast<float>(x), value(x));
        pts.emplace_back(static_cast<float>(to), value(to));
        return pts;
    };

    // Across the book, each column's brightness and the book's height there: a fold
    // between two pages is a dark, low valley in them.
    std::vector<float> darkness(W, 0.f), height(W, 0.f);
    for (int x = x0; x <= x1; ++x) {
        const int ya = static_cast<int>(topS[x] + 0.2f * (bottomS[x] - topS[x]));
        const int yb = static_cast<int>(bottomS[x] - 0.2f * (bottomS[x] - topS[x]));
        if (yb <= ya) continue;
        // The median of the column: print and pictures cover less than half of it,
        // the fold runs all the way down.
        cv::Mat column = uprightGrey(cv::Range(ya, yb), cv::Range(x, x + 1)).clone();
        std::nth_element(column.begin<uchar>(), column.begin<uchar>() + column.total() / 2, column.end<uchar>());
        darkness[x] = column.at<uchar>(static_cast<int>(column.total() / 2));
        height[x] = bottomS[x] - topS[x];
    }
    // Smoothed over a few millimetres: thin printed lines (a grid, a rule) vanish,
    // the fold's broad shadow stays.
    darkness = Smooth(darkness, std::max(2.0, (x1 - x0) / 160.0));
    const int reach = std::max(3, (x1 - x0) / 40);
    // How much darker column x is than the paper on both sides of it, as a share of
    // `paperLevel` (a picture's edge or the end of the print is only a step).
    auto valleyAt = [&](int x, float paperLevel) {
        float leftMax = 0.f, rightMax = 0.f;
        for (int k = 1; k <= 2 * reach; ++k) {
            leftMax = std::max(leftMax, darkness[std::max(x0, x - k)]);
            rightMax = std::max(rightMax, darkness[std::min(x1, x + k)]);
        }
        return (std::min(leftMax, rightMax) - darkness[x]) / paperLevel;
    };
    // The fold through column `best` followed down the page in bands (it may lean and
    // bend): the straight line x = ga + gb * y through it. Returns how far the bands'
    // darkest columns lie from that line on average (pixels).
    auto followFold = [&](int best, double& ga, double& gb) {
        const float yTop = topS[best], yBottom = bottomS[best];
        std::vector<cv::Point2f> fold;
        const int bands = 16;
        for (int i = 0; i < bands; ++i) {
            const int ya = static_cast<int>(yTop + (yBottom - yTop) * (0.04 + 0.92 * i / bands));
            const int yb = static_cast<int>(yTop + (yBottom - yTop) * (0.04 + 0.92 * (i + 1) / bands));
            const int xa = std::max(x0, best - reach), xb = std::min(x1, best + reach);
            if (yb <= ya || xb - xa < 3) continue;
            cv::Mat profile;
            cv::reduce(uprightGrey(cv::Range(ya, yb), cv::Range(xa, xb + 1)), profile, 0, cv::REDUCE_AVG, CV_32F);
            std::vector<float> pv(profile.begin<float>(), profile.end<float>());
            pv = Smooth(pv, 0.8);
            const int m = static_cast<int>(std::min_element(pv.begin(), pv.end()) - pv.begin());
            fold.emplace_back(static_cast<float>(xa + RefineMinimum(pv, m)), 0.5f * (ya + yb - 1));
        }
        ga = best;
        gb = 0;
        if (!FitVerticalLine(fold, ga, gb)) gb = 0;
        double off = 0;
        for (const cv::Point2f& f : fold) off += std::abs(f.x - (ga + gb * f.y));
        return fold.empty() ? double(reach) : off / fold.size();
    };

    // 7a. A single page photographed with a sliver of the facing page beside it: a clear
    // fold near one side of what was taken for the page. The page ends there.
    if (!split) {
        auto medianOf = [&](const std::vector<float>& v) {
            std::vector<float> sorted(v.begin() + x0, v.begin() + x1 + 1);
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            return std::max(1.f, sorted[sorted.size() / 2]);
        };
        const float paperLevel = medianOf(darkness), typicalHeight = medianOf(height);
        const int span = x1 - x0, inner = static_cast<int>(kSliverShare * span);
        int best = -1;
        float bestScore = 0.f;
        for (int x = x0 + 2 * reach; x <= x1 - 2 * reach; ++x) {
            if (x > x0 + inner && x < x1 - inner) continue;
            // Dark alone may be a picture's edge or a heavy initial: where the pages
            // are bound, the book's head and foot also dip towards each other.
            const float valley = valleyAt(x, paperLevel), dip = 1.f - height[x] / typicalHeight;
            if (valley < kSliverValley || dip < kSliverDip) continue;
            if (valley + 2.f * dip > bestScore) {
                bestScore = valley + 2.f * dip;
                best = x;
            }
        }
        double ga = best, gb = 0;
        // A fold runs straight down the book; the darkest columns of print or of a
        // picture jump about from band to band.
        if (best >= 0 && followFold(best, ga, gb) <= kSliverFoldStraightness * reach) {
            // The page ends a little beyond the fold's darkest line: print running
            // into the fold's shadow stays whole.
            const double margin = 0.5 * reach;
            if (best > (x0 + x1) / 2) {
                ga += margin;
                xTR = cornerX(ga, gb, topS);
                xBR = cornerX(ga, gb, bottomS);
            } else {
                ga -= margin;
                xTL = cornerX(ga, gb, topS);
                xBL = cornerX(ga, gb, bottomS);
            }
        }
    }
    std::vector<cv::Point2f> topW = sampleCurve(topS, xTL, xTR);
    std::vector<cv::Point2f> bottomW = sampleCurve(bottomS, xBL, xBR);

    // 7b. The gutter of a double page: a dark, low valley across the middle of the book.
    std::vector<cv::Point2f> gutterW;
    if (split) {
        const int a = x0 + (x1 - x0) / 4, b = x1 - (x1 - x0) / 4;
        std::vector<float> slice(darkness.begin() + a, darkness.begin() + b);
        std::vector<float> hs(height.begin() + a, height.begin() + b);
        std::vector<float> sorted = slice;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const float medianDark = std::max(1.f, sorted[sorted.size() / 2]);
        sorted = hs;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const float medianHeight = std::max(1.f, sorted[sorted.size() / 2]);
        // The fold is a valley, on a curved book also lower.
        int best = (x0 + x1) / 2;
        float bestScore = 0.f;
        for (int x = a; x < b; ++x) {
            const float valley = valleyAt(x, medianDark);
            const float dip = std::max(0.f, 1.f - height[x] / medianHeight);
            // Books are photographed with the gutter near the middle.
            const float centred = 1.f - 0.5f * std::abs(x - 0.5f * (x0 + x1)) / (0.25f * (x1 - x0));
            // Only a clear valley counts: a tenth darker than the paper beside it, or
            // the page dipping into it.
            if (valley < 0.1f && dip < 0.01f) continue;
            const float score = (valley + 2.f * dip) * centred;
            if (score > bestScore) {
                bestScore = score;
                best = x;
            }
        }
        // Without a clear valley (two flat sheets side by side) the pages meet in the
        // middle of the book.
        // No valley: two flat sheets side by side. They meet where the paper changes
        // (another paper, a seam), else in the middle.
        if (bestScore <= 0.f) {
            std::vector<float> paperLevel = Smooth(level, 2.0);
            float bestStep = 0.f;
            const int m = (x0 + x1) / 2, r = (x1 - x0) / 8;
            for (int x = std::max(x0 + 2, m - r); x < std::min(x1 - 2, m + r); ++x) {
                const float step = std::abs(paperLevel[x + 2] - paperLevel[x - 2]) / std::max(1.f, paperLevel[x]);
                if (step > bestStep) {
                    bestStep = step;
                    best = x;
                }
            }
            if (bestStep < 0.015f) best = m;
        }
        double ga = best, gb = 0;
        followFold(best, ga, gb);
        const cv::Point2f p(static_cast<float>(ga), 0.f), dir(static_cast<float>(gb), 1.f);
        const cv::Point2f gTop = IntersectLine(topW, p, dir), gBottom = IntersectLine(bottomW, p, dir);
        const int steps = 16;
        for (int i = 0; i <= steps; ++i) gutterW.push_back(gTop + (gBottom - gTop) * (i / static_cast<float>(steps)));
        // A gutter at the very edge of the book means there is no double page.
        if (gTop.x <= xTL + 0.1 * (xTR - xTL) || gTop.x >= xTR - 0.1 * (xTR - xTL)) return std::nullopt;
    }

    auto toSource = [&](const std::vector<cv::Point2f>& pts) {
        std::vector<cv::Point2f> out;
        out.reserve(pts.size());
        for (const auto& p : pts) out.push_back(Apply(frame.toSource, p));
        return out;
    };
    outline.top = toSource(topW);
    outline.bottom = toSource(bottomW);
    outline.gutter = toSource(gutterW);
    return outline;
}

CurveDots DotsFromOutline(const BookOutline& outline, int dotsPerEdge) {
    CurveDots dots;
    dots.SetSplit(outline.Split());
    auto pick = [&](const std::vector<cv::Point2f>& line, int count) {
        std::vector<cv::Point2f> out;
        if (line.empty()) return out;
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(std::lround(i * (line.size() - 1) / double(count - 1)));
            out.push_back(line[k]);
        }
        return out;
    };
    dots.SetCurve(CurveKind::Top, pick(outline.top, dotsPerEdge));
    dots.SetCurve(CurveKind::Bottom, pick(outline.bottom, dotsPerEdge));
    if (outline.Split()) dots.SetCurve(CurveKind::Gutter, pick(outline.gutter, 5));
    return dots;
}

std::optional<BookOutline> OutlineFromDots(const CurveDots& dots) {
    if (!dots.Usable()) return std::nullopt;
    BookOutline outline;
    // Dense polylines between the dots.
    auto densify = [](const std::vector<cv::Point2f>& pts) {
        std::vector<cv::Point2f> out;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const int n = std::max(1, static_cast<int>(cv::norm(pts[i + 1] - pts[i]) / 4));
            for (int k = 0; k < n; ++k) out.push_back(pts[i] + (pts[i + 1] - pts[i]) * (k / float(n)));
        }
        out.push_back(pts.back());
        return out;
    };
    outline.top = densify(dots.Curve(CurveKind::Top));
    outline.bottom = densify(dots.Curve(CurveKind::Bottom));
    if (dots.Split()) {
        const auto& g = dots.Curve(CurveKind::Gutter);
        // The gutter runs from the head to the foot: extend its end pieces to the curves.
        const cv::Point2f gTop = IntersectLine(outline.top, g.front(), g[1] - g.front());
        const cv::Point2f gBottom = IntersectLine(outline.bottom, g.back(), g.back() - g[g.size() - 2]);
        std::vector<cv::Point2f> inner;
        for (const auto& p : g)
            if (p.y > gTop.y && p.y < gBottom.y) inner.push_back(p);
        std::vector<cv::Point2f> all{gTop};
        all.insert(all.end(), inner.begin(), inner.end());
        all.push_back(gBottom);
        outline.gutter = densify(all);
    }
    return outline;
}

}  // namespace qm::engine
