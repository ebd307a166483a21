#include "imaging/scene/camera_effects.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace qm::scene {

SceneRandom::SceneRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

// splitmix64: tiny, fast and the same everywhere.
std::uint64_t SceneRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SceneRandom::uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

int SceneRandom::integer(int lo, int hiInclusive) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hiInclusive - lo + 1));
}

cv::Mat renderDesk(cv::Size size, std::uint64_t seed) {
    SceneRandom random(seed);
    const int kind = random.integer(0, 2);  // 0 dark wood, 1 felt mat, 2 dark laminate
    const cv::Vec3d base = kind == 0 ? cv::Vec3d(random.uniform(22, 32), random.uniform(32, 42), random.uniform(44, 58))
                         : kind == 1 ? cv::Vec3d(random.uniform(28, 40), random.uniform(28, 36), random.uniform(24, 32))
                                     : cv::Vec3d(random.uniform(26, 34), random.uniform(26, 34), random.uniform(28, 36));
    // Texture at a quarter of the size: low-frequency blotches plus, for wood, grain.
    const cv::Size small(std::max(size.width / 4, 8), std::max(size.height / 4, 8));
    cv::Mat texture(small, CV_32F);
    cv::RNG rng(random.next());
    rng.fill(texture, cv::RNG::NORMAL, 0.0, 1.0);
    cv::Mat blotches;
    cv::GaussianBlur(texture, blotches, cv::Size(0, 0), small.width / 40.0 + 1);
    cv::normalize(blotches, blotches, -1.0, 1.0, cv::NORM_MINMAX);
    cv::Mat grain;
    if (kind == 0) {
        cv::GaussianBlur(texture, grain, cv::Size(0, 0), small.width / 30.0 + 1, 0.6);
        cv::normalize(grain, grain, -1.0, 1.0, cv::NORM_MINMAX);
    }
    cv::Mat fine;
    cv::GaussianBlur(texture, fine, cv::Size(0, 0), 0.7);
    cv::Mat field = blotches * 0.10 + fine * (kind == 1 ? 0.05 : 0.02);
    if (!grain.empty()) field += grain * 0.18;
    cv::resize(field, field, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat desk(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const float* f = field.ptr<float>(y);
        auto* row = desk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            const double k = 1.0 + f[x];
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] * k), cv::saturate_cast<uchar>(base[1] * k),
                               cv::saturate_cast<uchar>(base[2] * k));
        }
    }
    return desk;
}

cv::Mat upsampleGrid(const cv::Mat& nodes, cv::Size size, int step) {
    const int channels = nodes.channels();
    cv::Mat out(size, CV_MAKETYPE(CV_32F, channels));
    const double inv = 1.0 / step;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            const double gy = y * inv;
            const int j = std::min(static_cast<int>(gy), nodes.rows - 2);
            const float fy = static_cast<float>(gy - j);
            const float* r0 = nodes.ptr<float>(j);
            const float* r1 = nodes.ptr<float>(j + 1);
            float* o = out.ptr<float>(y);
            for (int x = 0; x < size.width; ++x) {
                const double gx = x * inv;
                const int i = std::min(static_cast<int>(gx), nodes.cols - 2);
                const float fx = static_cast<float>(gx - i);
                for (int c = 0; c < channels; ++c) {
                    const float a = r0[i * channels + c], b = r0[(i + 1) * channels + c];
                    const float d = r1[i * channels + c], e = r1[(i + 1) * channels + c];
                    const float top = a + (b - a) * fx, bottom = d + (e - d) * fx;
                    o[x * channels + c] = top + (bottom - top) * fy;
                }
            }
        }
    });
    return out;
}

cv::Mat sampleNodes(cv::Size size, int step, int channels,
                    const std::function<void(double x, double y, float* out)>& sample) {
    const int cols = (size.width - 1 + step - 1) / step + 1 + 1;
    const int rows = (size.height - 1 + step - 1) / step + 1 + 1;
    cv::Mat nodes(rows, cols, CV_MAKETYPE(CV_32F, channels));
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
        for (int j = range.start; j < range.end; ++j) {
            float* row = nodes.ptr<float>(j);
            for (int i = 0; i < cols; ++i) sample(static_cast<double>(i) * step, static_cast<double>(j) * step, row + i * channels);
        }
    });
    return nodes;
}

void applyGain(cv::Mat& bgr, const cv::Mat& gain) {
    CV_Assert(bgr.type() == CV_8UC3 && gain.type() == CV_32F && gain.size() == bgr.size());
    cv::parallel_for_(cv::Range(0, bgr.rows), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            auto* row = bgr.ptr<cv::Vec3b>(y);
            const float* g = gain.ptr<float>(y);
            for (int x = 0; x < bgr.cols; ++x)
                for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * g[x]);
        }
    });
}

void applySensor(cv::Mat& bgr, double blurSigma, double noiseSigma, std::uint64_t seed) {
    if (blurSigma > 0.05) cv::GaussianBlur(bgr, bgr, cv::Size(0, 0), blurSigma);
    if (noiseSigma > 0.01) {
        cv::Mat noise(bgr.size(), CV_16SC3);
        cv::RNG rng(seed * 2654435761ull + 1);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, noiseSigma);
        cv::add(bgr, noise, bgr, cv::noArray(), CV_8UC3);
    }
}

void drawLaserLine(cv::Mat& bgr, const std::vector<cv::Point2f>& line, double widthPx) {
    if (line.size() < 2) return;
    std::vector<cv::Point> points;
    points.reserve(line.size());
    constexpr int shift = 4;
    for (const auto& p : line)
        points.emplace_back(static_cast<int>(std::lround(p.x * (1 << shift))), static_cast<int>(std::lround(p.y * (1 << shift))));
    cv::Rect box = cv::boundingRect(line);
    const int pad = static_cast<int>(std::ceil(widthPx * 4)) + 2;
    box = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) & cv::Rect(0, 0, bgr.cols, bgr.rows);
    if (box.empty()) return;
    // Coverage of the bright core and the faint glow around it; the camera sees the
    // lit paper as saturated red, so pixels are pulled towards red by their coverage.
    cv::Mat light = cv::Mat::zeros(box.size(), CV_8UC1);
    for (auto& p : points) p -= cv::Point(box.x << shift, box.y << shift);
    const std::vector<std::vector<cv::Point>> polylines{points};
    const int glow = std::max(1, static_cast<int>(std::lround(widthPx * 4)));
    const int core = std::max(1, static_cast<int>(std::lround(widthPx)));
    cv::polylines(light, polylines, false, cv::Scalar(70), glow, cv::LINE_AA, shift);
    cv::polylines(light, polylines, false, cv::Scalar(255), core, cv::LINE_AA, shift);
    const cv::Vec3f red(30, 35, 255);
    cv::Mat roi = bgr(box);
    for (int y = 0; y < roi.rows; ++y) {
        auto* px = roi.ptr<cv::Vec3b>(y);
        const uchar* a = light.ptr<uchar>(y);
        for (int x = 0; x < roi.cols; ++x) {
            if (!a[x]) continue;
            const float k = a[x] / 255.0f;
            for (int c = 0; c < 3; ++c) px[x][c] = cv::saturate_cast<uchar>(px[x][c] * (1 - k) + red[c] * k);
        }
    }
}

}  // namespace qm::scene
