/*
 * Locates a bright sheet on a darker background and derives its corners, skew angle and crop
 * rectangle. A frame is shrunk and whitened, and the histogram and line sums gathered in that pass
 * feed the search box and the Otsu threshold. The centroid of the pixels above the threshold then
 * picks the row and column from which a region grows into a label mask. Corners come from the
 * region's boundary points or from the minimum-area rectangle of its contour, in both cases as two
 * diagonals, q0-q1 and q2-q3, a layout the skew angle relies on. Coordinates up to that point are
 * those of the reduced image, while the crop mapping needs corners in the scale of the width and
 * height it is given.
 */
#include "pipeline/deskew/detector_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace qm::detect {

// The larger side decides: 1920 x 1080 gives 2 and a 960 x 540 working image, while 2048 x 1000
// already gives 4.
int WorkingFactor(int width, int height) {
    if (width > 2047 || height > 2047) return 4;
    if (width > 1600 || height > 1600) return 2;
    return 1;
}

// Integer division drops the remainder, so up to three border columns or rows have no counterpart
// after scaling back: a width of 2050 at factor 4 gives 512, which covers 2048.
cv::Size WorkingSize(int width, int height, int factor) {
    if (factor == 4) return {width >> 2, height >> 2};
    if (factor == 2) return {width / 2, height / 2};
    return {width, height};
}

WorkingImage PrepareWorkingImage(const cv::Mat& frame) {
    WorkingImage work;
    PrepareWorkingImage(frame, &work);
    return work;
}

void PrepareWorkingImage(const cv::Mat& frame, WorkingImage* work) {
    work->factor = WorkingFactor(frame.cols, frame.rows);
    const cv::Size size = WorkingSize(frame.cols, frame.rows, work->factor);
    // A side can shrink to 0, for example 3 pixels at factor 4 or an empty frame. Only grey is
    // released then; the histogram and the sums keep the values of an earlier frame, so test grey
    // for emptiness before using them.
    if (size.width <= 0 || size.height <= 0) {
        work->grey.release();
        return;
    }
    cv::resize(frame, work->resized, size, 0, 0, cv::INTER_LINEAR);
    // Only three-channel frames are converted. Whatever else comes in goes to the whitening as it
    // is, which reads one byte per pixel, so it has to be 8-bit single-channel.
    if (work->resized.channels() == 3) {
        cv::cvtColor(work->resized, work->unwhitened, cv::COLOR_BGR2GRAY);
        WhitenByAdaptiveThreshold(work->unwhitened, work);
    } else {
        WhitenByAdaptiveThreshold(work->resized, work);
    }
}

// The result is not binary: pixels that fail the test keep their grey level, so the dark
// background stays available for the band search and the threshold. With a neighbourhood sum of
// 22500 (mean 100) the limit is 23287, so level 103 (23175) stays and level 104 (23400) becomes
// 255.
void WhitenByAdaptiveThreshold(const cv::Mat& grey, WorkingImage* out) {
    // Whiten everything brighter than its 15 x 15 neighbourhood mean plus 3: text and
    // fine print on the sheet vanish, so the sheet reads as one bright area. This is
    // OpenCV's adaptive threshold (mean, binary, constant -3) folded into one pass with
    // the statistics the next steps need.
    constexpr int kArea = 225;
    const int w = grey.cols;
    const int h = grey.rows;
    // Unnormalised sums reach at most 225 * 255 = 57375 and so fit 16 bits. Replicated borders
    // keep 225 samples under the window at the edges too, which the fixed divisor depends on.
    cv::boxFilter(grey, out->boxSums, CV_16U, cv::Size(15, 15), cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
    // A matrix allocated by create has no padding between rows; GrowPageRegion indexes the raw
    // data with the width as stride and needs that.
    out->grey.create(h, w, CV_8UC1);
    out->columnSums.assign(static_cast<size_t>(w), 0);
    out->rowSums.assign(static_cast<size_t>(h), 0);

    std::vector<std::int32_t> column_total(static_cast<size_t>(w), 0);
    // Neighbouring pixels are counted in four separate tables, so a long run of equal values, such
    // as whitened paper, does not make each increment wait for the previous one to the same
    // counter. The tables are added up after the last row.
    std::array<std::array<std::int64_t, 256>, 4> hist{};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = grey.ptr<std::uint8_t>(y);
        const std::uint16_t* sums = out->boxSums.ptr<std::uint16_t>(y);
        std::uint8_t* dst = out->grey.ptr<std::uint8_t>(y);
        std::int32_t* totals = column_total.data();
        // mean = round(sum / 225); brighter than mean + 3 <=> 225 * src > sum + 112 + 675.
        for (int x = 0; x < w; ++x)
            dst[x] = kArea * static_cast<std::int32_t>(src[x]) > static_cast<std::int32_t>(sums[x]) + 112 + 3 * kArea
                         ? std::uint8_t{255}
                         : src[x];
        std::uint32_t row_sum = 0;
        for (int x = 0; x < w; ++x) {
            totals[x] += dst[x];
            row_sum += dst[x];
        }
        out->rowSums[static_cast<size_t>(y)] = row_sum;
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            ++hist[0][dst[x]];
            ++hist[1][dst[x + 1]];
            ++hist[2][dst[x + 2]];
            ++hist[3][dst[x + 3]];
        }
        // The up to three pixels left over when the width is not a multiple of four go into the
        // first table.
        for (; x < w; ++x) ++hist[0][dst[x]];
    }
    for (int v = 0; v < 256; ++v) out->histogram[static_cast<size_t>(v)] = hist[0][v] + hist[1][v] + hist[2][v] + hist[3][v];
    for (int x = 0; x < w; ++x) out->columnSums[static_cast<size_t>(x)] = column_total[static_cast<size_t>(x)];
}

// The entries are uninitialised, and growing discards the old contents and invalidates pointers
// handed out earlier. The old block is freed before the new one is allocated, so the two never
// exist side by side.
std::uint32_t* DetectorWorkspace::List(size_t entries) {
    if (entries > capacity_) {
        list_.reset();
        list_.reset(new std::uint32_t[entries]);
        capacity_ = entries;
    }
    return list_.get();
}

// Needs no lock because each thread gets its own instance, created on first use and destroyed when
// the thread ends. Whatever a caller still reads from it is overwritten by the next run on the
// same thread.
DetectorWorkspace& ThreadWorkspace() {
    thread_local DetectorWorkspace workspace;
    return workspace;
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
    cv::Mat column_sums;
    cv::Mat row_sums;
    // Dimension 0 collapses all rows into one, which leaves one sum per column; dimension 1 below
    // leaves one sum per row.
    cv::reduce(grey, column_sums, 0, cv::REDUCE_SUM, CV_32S);
    cv::reduce(grey, row_sums, 1, cv::REDUCE_SUM, CV_32S);
    std::vector<std::int64_t> columns(column_sums.begin<int>(), column_sums.end<int>());
    std::vector<std::int64_t> rows(row_sums.begin<int>(), row_sums.end<int>());
    return FindBackgroundBands(columns, rows);
}

// The right and bottom sums are reversed so that DarkestBand counts from the border there as well:
// with w = 960, a distance of 10 from the right gives right = 949. Each side is the outer edge of
// its band, so the dark band itself lies inside the box. As each search stays in its own quarter,
// left and right cannot cross.
SearchBox FindBackgroundBands(const std::vector<std::int64_t>& columnSums, const std::vector<std::int64_t>& rowSums) {
    const int w = static_cast<int>(columnSums.size());
    const int h = static_cast<int>(rowSums.size());
    const int nx = w / 4;
    const int ny = h / 4;
    const std::vector<std::int64_t> from_right(columnSums.rbegin(), columnSums.rend());
    const std::vector<std::int64_t> from_bottom(rowSums.rbegin(), rowSums.rend());
    SearchBox box;
    box.left = DarkestBand(columnSums, nx);
    box.right = w - 1 - DarkestBand(from_right, nx);
    box.top = DarkestBand(rowSums, ny);
    box.bottom = h - 1 - DarkestBand(from_bottom, ny);
    return box;
}

int OtsuThreshold(const cv::Mat& grey) {
    std::array<std::int64_t, 256> histogram{};
    for (int y = 0; y < grey.rows; ++y) {
        const std::uint8_t* row = grey.ptr<std::uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
    }
    return OtsuThreshold(histogram);
}

// Running totals give both class means in one pass over the levels. Level t itself belongs to the
// dark class, which is why the later steps test for strictly greater than t. With 100 pixels at 50
// and 100 at 200, every t from 50 to 199 has the variance 0.25 * 150 * 150 = 5625, and the strict
// comparison keeps 50.
int OtsuThreshold(const std::array<std::int64_t, 256>& histogram) {
    std::int64_t total = 0;
    for (const std::int64_t n : histogram) total += n;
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
        // An empty class has no mean and would divide by zero. With a single grey level, or no
        // pixels at all, every t is skipped and -1 remains.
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

// The right and bottom sides of the box are exclusive. The centroid need not lie on a bright pixel
// itself, so GrowPageRegion searches its whole row and column instead of starting from the point.
bool BrightCentroid(const cv::Mat& grey, const SearchBox& box, int t, cv::Point* seed) {
    std::int64_t weight = 0;
    std::int64_t sum_x = 0;
    std::int64_t sum_y = 0;
    const auto level = static_cast<std::uint8_t>(std::clamp(t, 0, 255));
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint8_t* row = grey.ptr<std::uint8_t>(y);
        // Branch-free, so the compiler can vectorise the row.
        std::uint32_t row_count = 0;
        std::uint64_t row_x = 0;
        for (int x = box.left; x < box.right; ++x) {
            const std::uint32_t bright = row[x] > level;
            row_count += bright;
            row_x += bright * static_cast<std::uint32_t>(x);
        }
        // Every bright pixel weighs 255 in the sums and in the total, so the factor cancels out:
        // pixels at x = 10 and x = 13 give 5865 / 510 = 11, truncated.
        weight += 255 * static_cast<std::int64_t>(row_count);
        sum_x += 255 * static_cast<std::int64_t>(row_x);
        sum_y += 255 * static_cast<std::int64_t>(row_count) * y;
    }
    if (t > 255) weight = 0;
    // Leaves seed untouched, so it may only be read after a true result.
    if (weight == 0) return false;
    seed->x = static_cast<int>(sum_x / weight);
    seed->y = static_cast<int>(sum_y / weight);
    return true;
}

namespace {

// Each coordinate gets 16 bits, so both must lie in 0 to 65535. Pack(3, 2) is 2 * 65536 + 3 =
// 131075; GrowPageRegion splits it again with the mask 0xffff and a shift by 16.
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

// Fills the mask by a flood fill with an explicit stack instead of recursion. grey and mask must
// be 8-bit, of equal size and without row padding, since both are addressed as y * w + x. When no
// seed is found the mask is all 1 and bounds is not written.
bool GrowPageRegion(const cv::Mat& grey, const SearchBox& box, int t, cv::Point seed,
                    cv::Mat& mask, std::uint32_t* work, cv::Rect* bounds) {
    const int w = grey.cols;
    const int h = grey.rows;
    const std::int64_t stride = w;
    const std::uint8_t* g = grey.data;
    std::uint8_t* m = mask.data;
    mask.setTo(1);

    auto bright = [&](int x, int y) { return g[static_cast<std::int64_t>(y) * stride + x] > t; };
    auto is_seed = [&](int x, int y) {
        // Pixels on the image edge lack a neighbour to test, and reading one would leave the
        // image. Demanding four bright neighbours keeps single bright specks from starting a
        // region.
        if (x < 1 || y < 1 || x + 1 >= w || y + 1 >= h) return false;
        return bright(x, y) && bright(x - 1, y) && bright(x + 1, y) && bright(x, y - 1) && bright(x, y + 1);
    };

    size_t n = 0;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    auto push = [&](int x, int y) {
        m[static_cast<std::int64_t>(y) * stride + x] = 0;
        work[n++] = Pack(x, y);
    };
    if (seed.y >= 0 && seed.y < h) {
        for (int x = box.left + 1; x <= box.right - 2; ++x)
            if (is_seed(x, seed.y) && m[seed.y * stride + x] != 0) push(x, seed.y);
    }
    if (seed.x >= 0 && seed.x < w) {
        // The crossing pixel may already have joined through the row scan. The mask test keeps it
        // from entering twice, which would break the limit of one list entry per pixel.
        for (int y = box.top + 1; y <= box.bottom - 2; ++y)
            if (is_seed(seed.x, y) && m[y * stride + seed.x] != 0) push(seed.x, y);
    }
    if (n == 0) return false;

    // Growth by runs: a pixel taken from the work list spreads along its row as far as
    // the neighbour rules allow, then each stretch of joinable pixels in the rows above
    // and below is entered once through its first pixel. Every pixel is marked when it
    // joins, so it enters the list at most once.
    const std::int64_t top_limit = box.top * stride;
    const std::int64_t bottom_limit = box.bottom * stride;
    auto joinable = [&](std::int64_t idx) { return m[idx] != 0 && g[idx] > t; };
    // Only the first pixel of a stretch is marked here; the others stay joinable until a pixel of
    // the stretch is taken from the list and spreads along the row. If another run enters the same
    // stretch further along, the two spreads stop at each other's marked pixels and together still
    // cover it.
    auto scan_row = [&](int y, int from, int to) {
        const std::int64_t row = y * stride;
        bool open = false;
        for (int x = from; x <= to; ++x) {
            if (joinable(row + x)) {
                if (!open) push(x, y);
                open = true;
            } else {
                open = false;
            }
        }
    };
    while (n > 0) {
        // Taking from the end makes the list a stack, and freed slots are reused at once.
        const std::uint32_t packed = work[--n];
        const int x = static_cast<int>(packed & 0xffffu);
        const int y = static_cast<int>(packed >> 16);
        const std::int64_t row = y * stride;
        int left = x;
        while (left > box.left && joinable(row + left - 1)) m[row + --left] = 0;
        int right = x;
        while (right + 1 < box.right && joinable(row + right + 1)) m[row + ++right] = 0;
        x0 = std::min(x0, left);
        x1 = std::max(x1, right);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
        // The upper neighbour of (x, y) is considered when (y - 1) * stride + x exceeds
        // top * stride, the lower one when (y + 1) * stride + x is below bottom * stride.
        if (y > 0) {
            // With stride 100 and box.top = 10, y = 11 compares 1000 + from with 1000, so only
            // column 0 is dropped. From y = 10 the sum stays below 1000 and the whole upper row is
            // dropped, so growth never climbs above box.top.
            int from = left;
            while (from <= right && (y - 1) * stride + from <= top_limit) ++from;
            if (from <= right) scan_row(y - 1, from, right);
        }
        if (y + 1 < h) {
            // With stride 100 and box.bottom = 90, the row below y = 89 starts at 9000 and is
            // dropped entirely, so the bottom side is exclusive.
            int to = right;
            while (to >= left && (y + 1) * stride + to >= bottom_limit) --to;
            if (to >= left) scan_row(y + 1, left, to);
        }
    }
    *bounds = cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return true;
}

std::vector<cv::Point> BoundaryPoints(const cv::Mat& mask, std::uint8_t label, const cv::Rect& bounds) {
    std::vector<cv::Point> points;
    if (bounds.width <= 0 || bounds.height <= 0) return points;
    const int bw = bounds.width;
    constexpr std::int32_t kNone = -1;
    std::vector<std::int32_t> top(static_cast<size_t>(bw), kNone);
    std::vector<std::int32_t> bottom(static_cast<size_t>(bw), kNone);
    std::vector<std::int32_t> run(static_cast<size_t>(bw), 0);

    // Row by row instead of column by column, so the mask is read in memory order; the
    // loops are branch-free so the compiler can vectorise them.
    auto scan = [&](int y, int offset, std::int32_t* found) {
        const std::uint8_t* row = mask.ptr<std::uint8_t>(y) + bounds.x;
        std::int32_t* r = run.data();
        for (int i = 0; i < bw; ++i) {
            // Multiplying by inside resets the run to 0 outside the region. A run passes 3 just
            // once and the offset leads back to its first pixel: for region rows 20 to 30 the
            // downward pass hits 3 at y = 22 and stores 20, the upward pass at y = 28 and stores
            // 30.
            const std::int32_t inside = row[i] == label;
            r[i] = inside * (r[i] + 1);
            found[i] = (r[i] == 3) & (found[i] == kNone) ? y + offset : found[i];
        }
    };
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y) scan(y, -2, top.data());
    // Without the reset, runs that reach the last row would carry over into the upward pass and be
    // counted on from there.
    std::fill(run.begin(), run.end(), 0);
    for (int y = bounds.y + bounds.height - 1; y >= bounds.y; --y) scan(y, 2, bottom.data());

    for (int i = 0; i < bw; ++i) {
        // Three pixels in a row are found from either direction, so a column without a top point
        // has no bottom point either and one test is enough.
        if (top[static_cast<size_t>(i)] == kNone) continue;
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

// For the corners (0,0), (0,50), (100,0) and (100,50) the pair (0,0)-(100,50) comes first at the
// squared distance 12500 and becomes q0-q1. One of the other two corners becomes q2, and the one
// opposite it, being farthest away, becomes q3. Empty input gives four points at the origin.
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
        // For points on or very near the line, rounding can push the product slightly below zero,
        // and the square root would then be NaN. The negated test also catches a NaN product.
        if (!(product > 0.0)) product = 0.0;
        // The square root of the product is four times the triangle area, hence the shift by 2.
        // Area over base is half the true height, which does not matter because the values are
        // only compared with each other.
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
                            std::array<cv::Point, 4>& q, cv::Mat* scratch) {
    if (bounds.width <= 0 || bounds.height <= 0) return false;
    // Only the region's bounding box can hold region pixels; contours found there are
    // shifted back to working-image coordinates.
    cv::Mat local;
    cv::Mat& binary = scratch != nullptr ? *scratch : local;
    // The comparison writes 255 for region pixels and 0 elsewhere, the form findContours expects,
    // whichever label the region carries.
    cv::compare(mask(bounds), label, binary, cv::CMP_EQ);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, bounds.tl());

    const int w = mask.cols;
    const int h = mask.rows;
    const std::vector<cv::Point>* chosen = nullptr;
    std::int64_t best_area = 0;
    for (const auto& contour : contours) {
        const cv::Rect r = cv::boundingRect(contour);
        // A contour that reaches the image border may be cut off there, so its rectangle would not
        // be that of the whole sheet. The remaining ones are ranked by the area of their upright
        // bounding box, not by the area they enclose.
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
    // The rectangle's points come in order around its outline, so 0 and 2 are opposite corners, as
    // are 1 and 3. Storing them as q0-q1 and q2-q3 keeps the two-diagonal layout of
    // FindRegionCorners.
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
    // For (10,20) and (110,70) the second point becomes (111,71). For (10,70) and (110,20) the
    // growth is split: x of the second becomes 111 and y of the first 71.
    widen(q[0], q[1]);
    widen(q[2], q[3]);
    return true;
}

float SkewAngle(const std::array<cv::Point, 4>& q) {
    // q2 is joined by a side to both ends of the diagonal q0-q1, so the farther end marks the
    // longer side at q2. The next line does the same at q0.
    const cv::Point p = SquaredDistance(q[0], q[2]) > SquaredDistance(q[1], q[2]) ? q[0] : q[1];
    const cv::Point f = SquaredDistance(q[2], q[0]) > SquaredDistance(q[3], q[0]) ? q[2] : q[3];
    double sum = 0.0;
    int terms = 0;
    // A vertical edge has no finite slope and is left out. If both are vertical the angle is 0,
    // which is right for an upright page in portrait format.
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
        // An edge at 80 degrees becomes -(90 - 80) = -10, and one at -80 becomes 10, so a portrait
        // page is turned upright rather than laid on its side.
        angle = angle > 0 ? -(kDetectorPi / 2 - angle) : angle + kDetectorPi / 2;
    }
    return static_cast<float>(angle);
}

// Turns the corners by -angle, which makes an edge with that slope horizontal. tx and ty move the
// frame centre onto the canvas centre, so the result is in canvas coordinates and fits only a
// frame rotated onto a canvas of the same size.
CropRect CropOnRotatedCanvas(const std::array<cv::Point, 4>& corners, float angle, int width, int height) {
    const double a = angle;
    const double s = std::sin(2 * kDetectorPi - a);
    const double c = std::cos(2 * kDetectorPi - a);
    const cv::Size canvas = RotatedCanvasSize(a, width, height);
    const double tx = -width / 2.0 * c + height / 2.0 * s + canvas.width / 2.0;
    const double ty = -width / 2.0 * s - height / 2.0 * c + canvas.height / 2.0;
    // Starts inverted so that the first corner replaces the values. It also means that right and
    // bottom cannot fall below 0.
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

// Image y points down and is flipped here, so the angles run counter-clockwise as seen on screen.
// An upright rectangle comes out as upper right, upper left, lower left, lower right; for 100 x 50
// the keys are about 0.46, 2.68, 3.61 and 5.82.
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
            // A corner exactly level with the centre on the right gets 2 * pi, not 0, and
            // therefore sorts last.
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

// Covers all six pairs, diagonals included; a distance of exactly min_distance passes.
bool CornersTooClose(const Corners& corners, double min_distance) {
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            if (Distance(corners[i], corners[j]) < min_distance) return true;
    return false;
}

// The width is the plain difference of the extremes, without the extra pixel GrowPageRegion adds,
// so x + width is again the largest corner x. The nesting test compares exactly these edges.
cv::Rect CornerBox(const std::array<cv::Point, 4>& corners) {
    int x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const cv::Point& p : corners) ExtendBounds(p.x, p.y, x0, y0, x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Because the comparison is strict, identical boxes or boxes sharing an edge do not remove each
// other. With A inside B inside C, both A and B go and C stays. The kept indices are in ascending
// order.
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
