#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

namespace qm::scene {

// Deterministic random numbers for scenes (same seed, same numbers on every run).
class SceneRandom {
public:
    explicit SceneRandom(std::uint64_t seed);
    double uniform(double lo = 0.0, double hi = 1.0);
    int integer(int lo, int hiInclusive);
    bool chance(double probability) { return uniform() < probability; }
    std::uint64_t next();

private:
    std::uint64_t state_;
};

// A dark desk (wood, felt or laminate, chosen by the seed) of `size`, BGR.
cv::Mat renderDesk(cv::Size size, std::uint64_t seed);

// A dark wooden desk of `size`, BGR: planks along x with dark seams between them, each
// with its own shade, strong grain and growth rings.
cv::Mat renderWoodDesk(cv::Size size, std::uint64_t seed);

// The picture as a phone stores it: encoded as JPEG at `quality` (1..100) and decoded
// again, with the blocks, ringing and colour subsampling that brings. Throws
// std::runtime_error when the codec fails.
cv::Mat storeAsJpeg(const cv::Mat& bgr, int quality);

// Evaluates `sample(x, y)` on grid nodes every `step` pixels (node (i, j) at pixel
// (i * step, j * step), covering the image), in parallel; CV_32F with `channels`.
// upsampleGrid fills the full resolution by bilinear interpolation between nodes: for
// maps that are smooth but costly per pixel.
cv::Mat sampleNodes(cv::Size size, int step, int channels,
                    const std::function<void(double x, double y, float* out)>& sample);
cv::Mat upsampleGrid(const cv::Mat& nodes, cv::Size size, int step);
// The rows [firstRow, firstRow + out.rows) of the same, into `out` (1 or 2 channels).
void upsampleGridRows(const cv::Mat& nodes, int step, int firstRow, cv::Mat& out);

// Multiplies rows of a BGR image by a CV_32F gain of the same size (not in parallel).
void applyGainRows(cv::Mat& bgr, const cv::Mat& gain);

// Multiplies a BGR image by a CV_32F gain of the same size.
void applyGain(cv::Mat& bgr, const cv::Mat& gain);

// Optical blur and sensor noise; sigmas in pixels and grey levels.
void applySensor(cv::Mat& bgr, double blurSigma, double noiseSigma, std::uint64_t seed);

// A red laser line with its glow, drawn additively along a polyline (camera pixels).
void drawLaserLine(cv::Mat& bgr, const std::vector<cv::Point2f>& line, double widthPx);

}  // namespace qm::scene
