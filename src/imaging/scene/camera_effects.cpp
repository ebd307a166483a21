/*
 * Builds dark desk pictures and gives a BGR picture the marks of a camera: light gain, blur,
 * noise, a laser line and JPEG loss. Randomness starts from the seed passed in, and no state
 * outlives a call except the counter inside a SceneRandom object, so the number and order of draws
 * decide the result. Smooth maps take two steps: sampleNodes evaluates a function on a coarse
 * grid, then upsampleGrid or upsampleGridRows interpolates it, and a one-channel result has the
 * type the gain functions expect. The gain, sensor and laser functions change the picture in
 * place, while storeAsJpeg returns a new one.
 */
#include "imaging/scene/camera_effects.h"

#include <algorithm>
#include <cmath>

#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace qm::scene {

// Unsigned arithmetic wraps by definition, so every seed is valid. The added constant keeps seed 0
// from starting at state 0.
SceneRandom::SceneRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

// splitmix64: tiny, fast and the same everywhere.
std::uint64_t SceneRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is 2^-53, so
// the fraction is at least 0 and below 1. A fraction of 0.5 with lo 22 and hi 32 gives 27.
double SceneRandom::uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

// The remainder picks one of hiInclusive - lo + 1 values: for 0..2, a raw 7 gives 7 % 3 = 1.
// hiInclusive must not be below lo; a value of lo - 1 would divide by zero.
int SceneRandom::integer(int lo, int hiInclusive) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hiInclusive - lo + 1));
}

cv::Mat renderDesk(cv::Size size, std::uint64_t seed) {
    SceneRandom random(seed);
    // This draw comes first and later draws depend on its place: adding or moving one changes the
    // desk that a seed produces.
    const int kind = random.integer(0, 2);  // 0 dark wood, 1 felt mat, 2 dark laminate
    const cv::Vec3d base = kind == 0 ? cv::Vec3d(random.uniform(22, 32), random.uniform(32, 42), random.uniform(44, 58))
                         : kind == 1 ? cv::Vec3d(random.uniform(28, 40), random.uniform(28, 36), random.uniform(24, 32))
                                     : cv::Vec3d(random.uniform(26, 34), random.uniform(26, 34), random.uniform(28, 36));
    // The desk's texture is drawn at a quarter of the size and scaled up: it is soft
    // anyway, and the sensor noise adds the fine grain later.
    const cv::Size small(std::max(size.width / 4, 8), std::max(size.height / 4, 8));
    cv::Mat texture(small, CV_32F);
    cv::RNG rng(random.next());
    // This one noise field feeds the blotches, the grain and the fine texture; only the blur
    // differs.
    rng.fill(texture, cv::RNG::NORMAL, 0.0, 1.0);
    cv::Mat blotches;
    cv::GaussianBlur(texture, blotches, cv::Size(0, 0), small.width / 40.0 + 1);
    // A wide blur averages the noise almost to nothing, so it is stretched back to -1..1. The
    // factor that follows then is the real strength: 0.10 means at most 10 % lighter or darker.
    cv::normalize(blotches, blotches, -1.0, 1.0, cv::NORM_MINMAX);
    cv::Mat field = blotches * 0.10;
    if (kind == 0) {  // wood grain: streaks along x
        cv::Mat grain;
        // A large sigma along x and a small one along y smear each noise dot into a horizontal
        // streak.
        cv::GaussianBlur(texture, grain, cv::Size(0, 0), small.width / 30.0 + 1, 0.6);
        cv::normalize(grain, grain, -1.0, 1.0, cv::NORM_MINMAX);
        field += grain * 0.18;
    }
    cv::Mat fine;
    cv::GaussianBlur(texture, fine, cv::Size(0, 0), 0.7);
    field += fine * (kind == 1 ? 0.05 : 0.02);
    cv::Mat smallDesk(small, CV_8UC3);
    for (int y = 0; y < small.height; ++y) {
        const float* f = field.ptr<float>(y);
        auto* row = smallDesk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < small.width; ++x) {
            // One factor for all three channels changes the brightness but keeps the hue: a base
            // of 50 with a field of 0.1 becomes 55.
            const double k = 1.0 + f[x];
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] * k), cv::saturate_cast<uchar>(base[1] * k),
                               cv::saturate_cast<uchar>(base[2] * k));
        }
    }
    cv::Mat desk;
    cv::resize(smallDesk, desk, size, 0, 0, cv::INTER_LINEAR);
    return desk;
}

cv::Mat renderWoodDesk(cv::Size size, std::uint64_t seed) {
    SceneRandom random(seed);
    // Drawn at a quarter of the size like the plain desk; the grain is wide enough.
    const cv::Size small(std::max(size.width / 4, 8), std::max(size.height / 4, 8));
    cv::RNG rng(random.next());
    cv::Mat noise(small, CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
    // Streaks: noise stretched far along the planks.
    cv::Mat streaks;
    cv::GaussianBlur(noise, streaks, cv::Size(0, 0), small.width / 25.0 + 1, 0.8);
    cv::normalize(streaks, streaks, -1.0, 1.0, cv::NORM_MINMAX);
    // A slow warp that bends the growth rings.
    cv::Mat warp;
    // Wide in both directions, unlike the streaks, so that the rings bend slowly instead of
    // jittering from row to row.
    cv::GaussianBlur(noise, warp, cv::Size(0, 0), small.width / 12.0 + 1, small.height / 12.0 + 1);
    cv::normalize(warp, warp, -1.0, 1.0, cv::NORM_MINMAX);

    const cv::Vec3d base(random.uniform(24, 36), random.uniform(38, 52), random.uniform(58, 80));
    const int planks = random.integer(3, 6);
    const double plankHeight = static_cast<double>(small.height) / planks;
    // One entry more than there are planks, because the shift below can bring part of an extra
    // plank into view. With 864 rows, 4 planks of 216 and a shift of 100, the last row lies at
    // 963, which is plank index 4.
    std::vector<double> plankShade(static_cast<std::size_t>(planks) + 1), plankPhase(plankShade.size());
    for (std::size_t i = 0; i < plankShade.size(); ++i) {
        plankShade[i] = random.uniform(0.8, 1.2);
        plankPhase[i] = random.uniform(0, 100);
    }
    // The period is in rows of the small picture: 864 rows give a ring every 9.6 to 17.3 rows.
    const double ringPeriod = small.height / random.uniform(50, 90);
    const double shift = random.uniform(0, plankHeight);
    constexpr double kTwoPi = 6.28318530717958647692;
    cv::Mat smallDesk(small, CV_8UC3);
    for (int y = 0; y < small.height; ++y) {
        const double along = y + shift;
        const auto plank = static_cast<std::size_t>(static_cast<int>(along / plankHeight) % (planks + 1));
        const double inPlank = std::fmod(along, plankHeight);
        // Rows advance by 1, so a threshold of 1.2 catches one or two rows at the start of a
        // plank. A threshold below 1 could miss a seam altogether.
        const bool seam = inPlank < 1.2;
        const float* s = streaks.ptr<float>(y);
        const float* w = warp.ptr<float>(y);
        auto* row = smallDesk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < small.width; ++x) {
            // The warp moves the rings by up to 12 % of a plank's height, and the phase of each
            // plank breaks them at the seams, as between separate boards.
            const double ring = std::sin(kTwoPi * (along + 0.12 * plankHeight * w[x] + plankPhase[plank]) / ringPeriod);
            // Cubing the sine keeps its sign but flattens it around zero, which leaves narrow
            // light and dark lines instead of even waves.
            double k = plankShade[plank] * (1.0 + 0.22 * s[x] + 0.14 * ring * ring * ring);
            if (seam) k *= 0.35;
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] * k), cv::saturate_cast<uchar>(base[1] * k),
                               cv::saturate_cast<uchar>(base[2] * k));
        }
    }
    cv::Mat desk;
    cv::resize(smallDesk, desk, size, 0, 0, cv::INTER_LINEAR);
    return desk;
}

cv::Mat storeAsJpeg(const cv::Mat& bgr, int quality) {
    std::vector<uchar> encoded;
    // A quality of 0 becomes 1, the strongest compression, so a caller that wants the picture
    // unchanged must not call this.
    const int q = std::clamp(quality, 1, 100);
    if (!cv::imencode(".jpg", bgr, encoded, {cv::IMWRITE_JPEG_QUALITY, q}))
        throw std::runtime_error("storeAsJpeg: the JPEG encoder failed");
    // imdecode reports failure with an empty matrix rather than an exception, hence the check that
    // follows.
    cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_COLOR);
    if (decoded.empty() || decoded.size() != bgr.size()) throw std::runtime_error("storeAsJpeg: the JPEG decoder failed");
    return decoded;
}

namespace {

// The channel count is a template argument so that the innermost loop has a fixed length. Ranges
// are not checked here; upsampleGridRows does that first.
template <int Channels>
void upsampleRows(const cv::Mat& nodes, int step, int firstRow, cv::Mat& out) {
    const int width = out.cols;
    std::vector<int> column(static_cast<std::size_t>(width));
    std::vector<float> weight(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // The cell index stops at the last but one node because the right neighbour is read too.
        // With nodes at 0, 8 and 16, x = 16 uses cell 1 with weight (16 - 8) / 8 = 1, which is
        // exactly the last node.
        const int i = std::min(x / step, nodes.cols - 2);
        column[static_cast<std::size_t>(x)] = i * Channels;
        weight[static_cast<std::size_t>(x)] = static_cast<float>(x - i * step) / static_cast<float>(step);
    }
    for (int r = 0; r < out.rows; ++r) {
        // The row is counted in the whole picture, not in the strip, so strips computed separately
        // join without a step.
        const int y = firstRow + r;
        const int j = std::min(y / step, nodes.rows - 2);
        const float fy = static_cast<float>(y - j * step) / static_cast<float>(step);
        const float* r0 = nodes.ptr<float>(j);
        const float* r1 = nodes.ptr<float>(j + 1);
        float* o = out.ptr<float>(r);
        for (int x = 0; x < width; ++x) {
            const int i = column[static_cast<std::size_t>(x)];
            const float fx = weight[static_cast<std::size_t>(x)];
            for (int c = 0; c < Channels; ++c) {
                const float top = r0[i + c] + (r0[i + Channels + c] - r0[i + c]) * fx;
                const float bottom = r1[i + c] + (r1[i + Channels + c] - r1[i + c]) * fx;
                o[x * Channels + c] = top + (bottom - top) * fy;
            }
        }
    }
}

}  // namespace

void upsampleGridRows(const cv::Mat& nodes, int step, int firstRow, cv::Mat& out) {
    CV_Assert(nodes.depth() == CV_32F && nodes.channels() <= 2 && nodes.cols >= 2 && nodes.rows >= 2);
    // The last node must reach the last pixel, otherwise weights would exceed 1 and extrapolate.
    // `out` must already be allocated with the type of the nodes.
    CV_Assert(out.type() == nodes.type() && (nodes.cols - 1) * step >= out.cols - 1 &&
              (nodes.rows - 1) * step >= firstRow + out.rows - 1);
    if (nodes.channels() == 1)
        upsampleRows<1>(nodes, step, firstRow, out);
    else
        upsampleRows<2>(nodes, step, firstRow, out);
}

cv::Mat upsampleGrid(const cv::Mat& nodes, cv::Size size, int step) {
    cv::Mat out(size, nodes.type());
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
        // A header on rows of `out`, not a copy: the strips write straight into the result and
        // never overlap.
        cv::Mat rows = out.rowRange(range.start, range.end);
        upsampleGridRows(nodes, step, range.start, rows);
    }, 8);
    return out;
}

cv::Mat sampleNodes(cv::Size size, int step, int channels,
                    const std::function<void(double x, double y, float* out)>& sample) {
    // Rounded-up number of cells, plus the closing node, plus a spare one. Width 100 with step 16
    // gives 7 + 2 = 9 nodes, up to x = 128; width 1 still gives the 2 nodes that interpolation
    // needs.
    const int cols = (size.width - 1 + step - 1) / step + 1 + 1;
    const int rows = (size.height - 1 + step - 1) / step + 1 + 1;
    cv::Mat nodes(rows, cols, CV_MAKETYPE(CV_32F, channels));
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
        for (int j = range.start; j < range.end; ++j) {
            float* row = nodes.ptr<float>(j);
            // `sample` runs on several threads at once, so it must not change shared data without
            // locking. It must fill `channels` floats and accept positions beyond the picture's
            // edge.
            for (int i = 0; i < cols; ++i) sample(static_cast<double>(i) * step, static_cast<double>(j) * step, row + i * channels);
        }
    });
    return nodes;
}

void applyGainRows(cv::Mat& bgr, const cv::Mat& gain) {
    CV_Assert(bgr.type() == CV_8UC3 && gain.type() == CV_32F && gain.size() == bgr.size());
    for (int y = 0; y < bgr.rows; ++y) {
        auto* row = bgr.ptr<uchar>(y);
        const float* g = gain.ptr<float>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            const float k = g[x];
            // Saturation stops bright pixels from wrapping round: 200 with a gain of 1.5 gives
            // 255, not 44.
            for (int c = 0; c < 3; ++c) row[3 * x + c] = cv::saturate_cast<uchar>(row[3 * x + c] * k);
        }
    }
}

void applyGain(cv::Mat& bgr, const cv::Mat& gain) {
    CV_Assert(bgr.type() == CV_8UC3 && gain.type() == CV_32F && gain.size() == bgr.size());
    cv::parallel_for_(cv::Range(0, bgr.rows), [&](const cv::Range& range) {
        cv::Mat rows = bgr.rowRange(range.start, range.end);
        applyGainRows(rows, gain.rowRange(range.start, range.end));
    });
}

void applySensor(cv::Mat& bgr, double blurSigma, double noiseSigma, std::uint64_t seed) {
    // Blur comes before noise, since the optics act before the sensor; the other way round the
    // grain would be smeared. Skipping tiny sigmas also avoids a call with neither kernel size nor
    // sigma, which OpenCV rejects.
    if (blurSigma > 0.05) cv::GaussianBlur(bgr, bgr, cv::Size(0, 0), blurSigma);
    if (noiseSigma > 0.01) {
        // One tile of noise laid over the picture at shifting offsets: generating
        // normal numbers for every pixel of a 16-megapixel still costs more than the
        // rest of the picture, and the eye cannot find the repeat at this strength.
        const int tile = 512;
        // Signed 16-bit values, because noise must darken as well as brighten.
        cv::Mat noise(std::min(tile, bgr.rows), std::min(tile, bgr.cols), CV_16SC3);
        cv::RNG rng(seed * 2654435761ull + 1);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, noiseSigma);
        cv::Mat wide;
        // Doubled in both directions so that a block fits at any offset: 511 + 512 = 1023 stays
        // within 1024.
        cv::repeat(noise, 2, 2, wide);
        SceneRandom offsets(seed);
        for (int y = 0; y < bgr.rows; y += noise.rows)
            for (int x = 0; x < bgr.cols; x += noise.cols) {
                const cv::Rect block(x, y, std::min(noise.cols, bgr.cols - x), std::min(noise.rows, bgr.rows - y));
                const cv::Rect source(offsets.integer(0, noise.cols - 1), offsets.integer(0, noise.rows - 1), block.width, block.height);
                cv::Mat target = bgr(block);
                // The output type must be named because the inputs differ in type. It matches the
                // target, so the sum is saturated and written into the picture itself.
                cv::add(target, wide(source), target, cv::noArray(), CV_8UC3);
            }
    }
}

void drawLaserLine(cv::Mat& bgr, const std::vector<cv::Point2f>& line, double widthPx) {
    if (line.size() < 2) return;
    std::vector<cv::Point> points;
    points.reserve(line.size());
    // Four fractional bits place points to 1/16 pixel: x = 10.3 becomes 165, that is 10.3125.
    // Whole pixels would make a slightly bent line look stepped.
    constexpr int shift = 4;
    for (const auto& p : line)
        points.emplace_back(static_cast<int>(std::lround(p.x * (1 << shift))), static_cast<int>(std::lround(p.y * (1 << shift))));
    cv::Rect box = cv::boundingRect(line);
    const int pad = static_cast<int>(std::ceil(widthPx * 4)) + 2;
    // The padding leaves room for the glow, which reaches about twice widthPx to each side. A line
    // wholly outside the picture leaves an empty box.
    box = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) & cv::Rect(0, 0, bgr.cols, bgr.rows);
    if (box.empty()) return;
    // Coverage of the bright core and the faint glow around it; the camera sees the
    // lit paper as saturated red, so pixels are pulled towards red by their coverage.
    cv::Mat light = cv::Mat::zeros(box.size(), CV_8UC1);
    // The light mask starts at the box corner, so the points move there too, in the same 1/16
    // units.
    for (auto& p : points) p -= cv::Point(box.x << shift, box.y << shift);
    const std::vector<std::vector<cv::Point>> polylines{points};
    // polylines needs a thickness of at least 1, which very thin lines would round below.
    const int glow = std::max(1, static_cast<int>(std::lround(widthPx * 4)));
    const int core = std::max(1, static_cast<int>(std::lround(widthPx)));
    cv::polylines(light, polylines, false, cv::Scalar(70), glow, cv::LINE_AA, shift);
    // Drawn after the glow, because polylines overwrites: in the other order the wide glow would
    // cover the core.
    cv::polylines(light, polylines, false, cv::Scalar(255), core, cv::LINE_AA, shift);
    const cv::Vec3f red(30, 35, 255);
    cv::Mat roi = bgr(box);
    for (int y = 0; y < roi.rows; ++y) {
        auto* px = roi.ptr<cv::Vec3b>(y);
        const uchar* a = light.ptr<uchar>(y);
        for (int x = 0; x < roi.cols; ++x) {
            if (!a[x]) continue;
            const float k = a[x] / 255.0f;
            // In the glow, k is 70 / 255 = 0.27, so a blue value of 200 drops to about 153. In the
            // core k is 1 and the pixel becomes the laser colour, whatever was beneath.
            for (int c = 0; c < 3; ++c) px[x][c] = cv::saturate_cast<uchar>(px[x][c] * (1 - k) + red[c] * k);
        }
    }
}

}  // namespace qm::scene
