#include "pipeline/deskew/detector_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace qm::detect {

int WorkingFactor(int width, int height) {
    if (width > 2047 || height > 2047) return 4;
    if (width > 1600 || height > 1600) return 2;
    return 1;
}

cv::Size WorkingSize(int width, int height, int factor) {
    if (factor == 4) return {width >> 2, height >> 2};
    if (factor == 2) return {width / 2, height / 2};
    return {width, height};
}

WorkingImage PrepareWorkingImage(const cv::Mat& frame) {
    WorkingImage work;
    work.factor = WorkingFactor(frame.cols, frame.rows);
    const cv::Size size = WorkingSize(frame.cols, frame.rows, work.factor);
    if (size.width <= 0 || size.height <= 0) return work;

    cv::Mat small;
    cv::resize(frame, small, size, 0, 0, cv::INTER_LINEAR);
    if (small.channels() == 3) {
        cv::cvtColor(small, work.grey, cv::COLOR_BGR2GRAY);
    } else {
        work.grey = small;
    }
    // Whiten everything brighter than its 15 x 15 neighbourhood mean plus 3: text and
    // fine print on the sheet vanish, so the sheet reads as one bright area.
    cv::Mat whitened;
    cv::adaptiveThreshold(work.grey, whitened, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -3);
    cv::max(work.grey, whitened, work.grey);
    return work;
}

namespace {

// sums[k] is the sum of line k counted from the border inward. Returns the distance
// from the border of the 8-line window (clipped to n lines) with the darkest mean;
// the later window wins a tie.
int DarkestBand(const std::vector<std::int64_t>& sums, int n) {
    int best = 0;
    std::int64_t best_value = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < n; ++i) {
        const int end = std::min(i + 7, n - 1);
        std::int64_t total = 0;
        for (int k = i; k <= end; ++k) total += sums[static_cast<size_t>(k)];
        const std::int64_t value = total / (end - i + 1);
        if (value <= best_value) {
            best_value = value;
            best = i;
        }
    }
    return best;
}

}  // namespace

SearchBox FindBackgroundBands(const cv::Mat& grey) {
    const int w = grey.cols;
    const int h = grey.rows;
    cv::Mat column_sums;
    cv::Mat row_sums;
    cv::reduce(grey, column_sums, 0, cv::REDUCE_SUM, CV_32S);
    cv::reduce(grey, row_sums, 1, cv::REDUCE_SUM, CV_32S);

    const int nx = w / 4;
    const int ny = h / 4;
    std::vector<std::int64_t> from_left(static_cast<size_t>(nx));
    std::vector<std::int64_t> from_right(static_cast<size_t>(nx));
    std::vector<std::int64_t> from_top(static_cast<size_t>(ny));
    std::vector<std::int64_t> from_bottom(static_cast<size_t>(ny));
    for (int i = 0; i < nx; ++i) {
        from_left[static_cast<size_t>(i)] = column_sums.at<int>(0, i);
        from_right[static_cast<size_t>(i)] = column_sums.at<int>(0, w - 1 - i);
    }
    for (int i = 0; i < ny; ++i) {
        from_top[static_cast<size_t>(i)] = row_sums.at<int>(i, 0);
        from_bottom[static_cast<size_t>(i)] = row_sums.at<int>(h - 1 - i, 0);
    }
    SearchBox box;
    box.left = DarkestBand(from_left, nx);
    box.right = w - 1 - DarkestBand(from_right, nx);
    box.top = DarkestBand(from_top, ny);
    box.bottom = h - 1 - DarkestBand(from_bottom, ny);
    return box;
}

int OtsuThreshold(const cv::Mat& grey) {
    std::array<std::int64_t, 256> histogram{};
    for (int y = 0; y < grey.rows; ++y) {
        const std::uint8_t* row = grey.ptr<std::uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
    }
    const std::int64_t total = static_cast<std::int64_t>(grey.total());
    std::int64_t total_sum = 0;
    for (int i = 0; i < 256; ++i) total_sum += i * histogram[static_cast<size_t>(i)];

    int best_t = -1;
    double best_variance = -1.0;
    std::int64_t count0 = 0;
    std::int64_t sum0 = 0;
    for (int t = 0; t < 256; ++t) {
        count0 += histogram[static_cast<size_t>(t)];
        sum0 += t * histogram[static_cast<size_t>(t)];
        const std::int64_t count1 = total - count0;
        if (count0 == 0 || count1 == 0) continue;
        const double w0 = static_cast<double>(count0) / static_cast<double>(total);
        const double w1 = static_cast<double>(count1) / static_cast<double>(total);
        const double mu0 = static_cast<double>(sum0) / static_cast<double>(count0);
        const double mu1 = static_cast<double>(total_sum - sum0) / static_cast<double>(count1);
        const double variance = w0 * w1 * (mu1 - mu0) * (mu1 - mu0);
        if (variance > best_variance) {
            best_variance = variance;
            best_t = t;
        }
    }
    return best_t;
}

bool BrightCentroid(const cv::Mat& grey, const SearchBox& box, int t, cv::Point* seed) {
    std::int64_t weight = 0;
    std::int64_t sum_x = 0;
    std::int64_t sum_y = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint8_t* row = grey.ptr<std::uint8_t>(y);
        std::int64_t row_count = 0;
        std::int64_t row_x = 0;
        for (int x = box.left; x < box.right; ++x) {
            if (row[x] > t) {
                ++row_count;
                row_x += x;
            }
        }
        weight += 255 * row_count;
        sum_x += 255 * row_x;
        sum_y += 255 * row_count * y;
    }
    if (weight == 0) return false;
    seed->x = static_cast<int>(sum_x / weight);
    seed->y = static_cast<int>(sum_y / weight);
    return true;
}

namespace {

inline std::uint32_t Pack(int x, int y) {
    return (static_cast<std::uint32_t>(y) << 16) | static_cast<std::uint32_t>(x);
}

void ExtendBounds(int x, int y, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
}

}  // namespace

bool GrowPageRegion(const cv::Mat& grey, const SearchBox& box, int t, cv::Point seed,
                    cv::Mat& mask, std::vector<std::uint32_t>& work, cv::Rect* bounds) {
    const int w = grey.cols;
    const int h = grey.rows;
    const std::int64_t stride = w;
    const std::uint8_t* g = grey.data;
    std::uint8_t* m = mask.data;
    mask.setTo(1);

    auto bright = [&](int x, int y) { return g[static_cast<std::int64_t>(y) * stride + x] > t; };
    auto is_seed = [&](int x, int y) {
        if (x < 1 || y < 1 || x + 1 >= w || y + 1 >= h) return false;
        return bright(x, y) && bright(x - 1, y) && bright(x + 1, y) && bright(x, y - 1) && bright(x, y + 1);
    };

    size_t n = 0;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    auto push = [&](int x, int y) {
        m[static_cast<std::int64_t>(y) * stride + x] = 0;
        work[n++] = Pack(x, y);
        ExtendBounds(x, y, x0, y0, x1, y1);
    };
    if (seed.y >= 0 && seed.y < h) {
        for (int x = box.left + 1; x <= box.right - 2; ++x)
            if (is_seed(x, seed.y) && m[seed.y * stride + x] != 0) push(x, seed.y);
    }
    if (seed.x >= 0 && seed.x < w) {
        for (int y = box.top + 1; y <= box.bottom - 2; ++y)
            if (is_seed(seed.x, y) && m[y * stride + seed.x] != 0) push(seed.x, y);
    }
    if (n == 0) return false;

    const std::int64_t top_limit = box.top * stride;
    const std::int64_t bottom_limit = box.bottom * stride;
    // The work list doubles as a stack: a pixel is marked when pushed, so it enters at
    // most once and the list never outgrows one entry per pixel.
    while (n > 0) {
        const std::uint32_t packed = work[--n];
        const int x = static_cast<int>(packed & 0xffffu);
        const int y = static_cast<int>(packed >> 16);
        const std::int64_t idx = y * stride + x;
        if (x > box.left && m[idx - 1] != 0 && g[idx - 1] > t) push(x - 1, y);
        if (x + 1 < box.right && m[idx + 1] != 0 && g[idx + 1] > t) push(x + 1, y);
        if (idx - stride > top_limit && m[idx - stride] != 0 && g[idx - stride] > t) push(x, y - 1);
        if (idx + stride < bottom_limit && m[idx + stride] != 0 && g[idx + stride] > t) push(x, y + 1);
    }
    *bounds = cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return true;
}

std::vector<cv::Point> BoundaryPoints(const cv::Mat& mask, std::uint8_t label, const cv::Rect& bounds) {
    std::vector<cv::Point> points;
    if (bounds.width <= 0 || bounds.height <= 0) return points;
    const int bw = bounds.width;
    std::vector<int> top(static_cast<size_t>(bw), -1);
    std::vector<int> bottom(static_cast<size_t>(bw), -1);
    std::vector<int> run(static_cast<size_t>(bw), 0);

    // Row by row instead of column by column, so the mask is read in memory order.
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
        const std::uint8_t* row = mask.ptr<std::uint8_t>(y) + bounds.x;
        for (int i = 0; i < bw; ++i) {
            run[static_cast<size_t>(i)] = row[i] == label ? run[static_cast<size_t>(i)] + 1 : 0;
            if (run[static_cast<size_t>(i)] == 3 && top[static_cast<size_t>(i)] < 0) top[static_cast<size_t>(i)] = y - 2;
        }
    }
    std::fill(run.begin(), run.end(), 0);
    for (int y = bounds.y + bounds.height - 1; y >= bounds.y; --y) {
        const std::uint8_t* row = mask.ptr<std::uint8_t>(y) + bounds.x;
        for (int i = 0; i < bw; ++i) {
            run[static_cast<size_t>(i)] = row[i] == label ? run[static_cast<size_t>(i)] + 1 : 0;
            if (run[static_cast<size_t>(i)] == 3 && bottom[static_cast<size_t>(i)] < 0) bottom[static_cast<size_t>(i)] = y + 2;
        }
    }
    for (int i = 0; i < bw; ++i) {
        if (top[static_cast<size_t>(i)] < 0) continue;
        points.emplace_back(bounds.x + i, top[static_cast<size_t>(i)]);
        points.emplace_back(bounds.x + i, bottom[static_cast<size_t>(i)]);
    }
    return points;
}

namespace {

std::int64_t SquaredDistance(cv::Point a, cv::Point b) {
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double Distance(cv::Point a, cv::Point b) { return std::sqrt(static_cast<double>(SquaredDistance(a, b))); }

}  // namespace

std::array<cv::Point, 4> FindRegionCorners(const std::vector<cv::Point>& points) {
    std::array<cv::Point, 4> q{};
    if (points.empty()) return q;

    // The farthest pair consists of convex hull vertices, so only those are compared;
    // taken in recording order, the first farthest pair is the same one a comparison
    // of all pairs in recording order would find.
    std::vector<int> hull;
    cv::convexHull(points, hull, false, false);
    std::sort(hull.begin(), hull.end());
    std::int64_t best = -1;
    int i0 = 0;
    int i1 = 0;
    for (size_t a = 0; a < hull.size(); ++a) {
        for (size_t b = a + 1; b < hull.size(); ++b) {
            const std::int64_t d = SquaredDistance(points[static_cast<size_t>(hull[a])], points[static_cast<size_t>(hull[b])]);
            if (d > best) {
                best = d;
                i0 = hull[a];
                i1 = hull[b];
            }
        }
    }
    q[0] = points[static_cast<size_t>(i0)];
    q[1] = points[static_cast<size_t>(i1)];

    // Farthest from the line q0-q1: triangle area by Heron's formula over the base.
    const double base = Distance(q[0], q[1]);
    double best_height = -1.0;
    q[2] = points.front();
    for (const cv::Point& p : points) {
        const double d0 = Distance(p, q[0]);
        const double d1 = Distance(p, q[1]);
        double product = (base + d0 + d1) * (base + d0 - d1) * (base + d1 - d0) * (d0 + d1 - base);
        if (!(product > 0.0)) product = 0.0;
        const std::int64_t area = static_cast<std::int64_t>(std::sqrt(product)) >> 2;
        const double height = base > 0.0 ? static_cast<double>(area) / base : 0.0;
        if (height > best_height) {
            best_height = height;
            q[2] = p;
        }
    }

    std::int64_t best_far = -1;
    q[3] = q[2];
    for (const cv::Point& p : points) {
        const std::int64_t d = SquaredDistance(p, q[2]);
        if (d > best_far) {
            best_far = d;
            q[3] = p;
        }
    }
    return q;
}

bool RefineCornersByContour(const cv::Mat& mask, std::uint8_t label, const cv::Rect& bounds,
                            std::array<cv::Point, 4>& q) {
    if (bounds.width <= 0 || bounds.height <= 0) return false;
    // Only the region's bounding box can hold region pixels; contours found there are
    // shifted back to working-image coordinates.
    cv::Mat binary;
    cv::compare(mask(bounds), label, binary, cv::CMP_EQ);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, bounds.tl());

    const int w = mask.cols;
    const int h = mask.rows;
    const std::vector<cv::Point>* chosen = nullptr;
    std::int64_t best_area = 0;
    for (const auto& contour : contours) {
        const cv::Rect r = cv::boundingRect(contour);
        if (r.x == 0 || r.y == 0 || r.x + r.width == w || r.y + r.height == h) continue;
        const std::int64_t area = static_cast<std::int64_t>(r.width) * r.height;
        if (area > best_area) {
            best_area = area;
            chosen = &contour;
        }
    }
    if (chosen == nullptr) return false;

    cv::Point2f p[4];
    cv::minAreaRect(*chosen).points(p);
    auto truncate = [](cv::Point2f v) { return cv::Point(static_cast<int>(v.x), static_cast<int>(v.y)); };
    q[0] = truncate(p[0]);
    q[1] = truncate(p[2]);
    q[2] = truncate(p[1]);
    q[3] = truncate(p[3]);
    // The rectangle's corners lie on pixel centres of the outline; widen each diagonal
    // by one pixel towards its larger end so the crop keeps the outline.
    auto widen = [](cv::Point& a, cv::Point& b) {
        if (a.x > b.x) ++a.x; else ++b.x;
        if (a.y > b.y) ++a.y; else ++b.y;
    };
    widen(q[0], q[1]);
    widen(q[2], q[3]);
    return true;
}

float SkewAngle(const std::array<cv::Point, 4>& q) {
    const cv::Point p = SquaredDistance(q[0], q[2]) > SquaredDistance(q[1], q[2]) ? q[0] : q[1];
    const cv::Point f = SquaredDistance(q[2], q[0]) > SquaredDistance(q[3], q[0]) ? q[2] : q[3];
    double sum = 0.0;
    int terms = 0;
    if (q[2].x != p.x) {
        sum += std::atan(static_cast<double>(q[2].y - p.y) / static_cast<double>(q[2].x - p.x));
        ++terms;
    }
    if (q[0].x != f.x) {
        sum += std::atan(static_cast<double>(q[0].y - f.y) / static_cast<double>(q[0].x - f.x));
        ++terms;
    }
    double angle = terms > 0 ? sum / terms : 0.0;
    // A skew beyond 45 degrees is the nearer orientation turned by a quarter.
    if (std::fabs(angle) > kDetectorPi / 4) {
        angle = angle > 0 ? -(kDetectorPi / 2 - angle) : angle + kDetectorPi / 2;
    }
    return static_cast<float>(angle);
}

CropRect CropOnRotatedCanvas(const std::array<cv::Point, 4>& corners, float angle, int width, int height) {
    const double a = angle;
    const double s = std::sin(2 * kDetectorPi - a);
    const double c = std::cos(2 * kDetectorPi - a);
    const cv::Size canvas = RotatedCanvasSize(a, width, height);
    const double tx = -width / 2.0 * c + height / 2.0 * s + canvas.width / 2.0;
    const double ty = -width / 2.0 * s - height / 2.0 * c + canvas.height / 2.0;
    CropRect rect{65535, 65535, 0, 0};
    for (const cv::Point& p : corners) {
        const int x = static_cast<int>(p.x * c - p.y * s + tx);
        const int y = static_cast<int>(p.x * s + p.y * c + ty);
        rect.left = std::min(rect.left, x);
        rect.top = std::min(rect.top, y);
        rect.right = std::max(rect.right, x);
        rect.bottom = std::max(rect.bottom, y);
    }
    return rect;
}

Corners OrderCornersByPolarAngle(const std::array<cv::Point, 4>& corners) {
    const double pi = kDetectorPi;
    int cx = 0;
    int cy = 0;
    for (const cv::Point& p : corners) {
        cx += p.x;
        cy += p.y;
    }
    cx /= 4;
    cy /= 4;
    auto polar = [&](cv::Point p) {
        const double x = p.x;
        const double y = p.y;
        if (p.x == cx) return cy < p.y ? 3 * pi / 2 : pi / 2;
        if (p.x > cx) {
            return p.y < cy ? std::atan((cy - y) / (x - cx)) : 2 * pi - std::atan((y - cy) / (x - cx));
        }
        return p.y < cy ? pi - std::atan((cy - y) / (cx - x)) : pi + std::atan((y - cy) / (cx - x));
    };
    Corners out = corners;
    std::array<double, 4> keys{};
    for (size_t i = 0; i < 4; ++i) keys[i] = polar(out[i]);
    for (size_t i = 0; i < 3; ++i) {
        size_t min = i;
        for (size_t j = i + 1; j < 4; ++j)
            if (keys[j] < keys[min]) min = j;
        std::swap(keys[i], keys[min]);
        std::swap(out[i], out[min]);
    }
    return out;
}

bool CornersTooClose(const Corners& corners, double min_distance) {
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            if (Distance(corners[i], corners[j]) < min_distance) return true;
    return false;
}

cv::Rect CornerBox(const std::array<cv::Point, 4>& corners) {
    int x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const cv::Point& p : corners) ExtendBounds(p.x, p.y, x0, y0, x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<int> RemoveNestedDocuments(const std::vector<std::array<cv::Point, 4>>& corners) {
    const size_t n = corners.size();
    std::vector<cv::Rect> boxes;
    for (const auto& q : corners) boxes.push_back(CornerBox(q));
    auto strictly_inside = [](const cv::Rect& inner, const cv::Rect& outer) {
        return inner.x > outer.x && inner.y > outer.y && inner.x + inner.width < outer.x + outer.width &&
               inner.y + inner.height < outer.y + outer.height;
    };
    std::vector<bool> removed(n, false);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n && !removed[i]; ++j)
            if (j != i && !removed[j] && strictly_inside(boxes[i], boxes[j])) removed[i] = true;
    std::vector<int> kept;
    for (size_t i = 0; i < n; ++i)
        if (!removed[i]) kept.push_back(static_cast<int>(i));
    return kept;
}

}  // namespace qm::detect
