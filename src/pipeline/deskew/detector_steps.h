#pragma once

// The individual steps of the document detector, exposed so they can be tested one by
// one. All work on the reduced grey working image G and the label mask M of its size.

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "pipeline/deskew/document_detector.h"

namespace qm::detect {

// pi as the detector uses it.
inline constexpr double kDetectorPi = 3.1415925;

struct WorkingImage {
    cv::Mat grey;     // CV_8UC1, continuous, text whitened
    int factor = 1;   // full frame = working image * factor
    cv::Mat resized;  // scratch: the resized frame, its grey form, the 15 x 15 sums
    cv::Mat unwhitened;
    cv::Mat boxSums;
    // Gathered while the image is made, for the background bands and the threshold.
    std::array<std::int64_t, 256> histogram{};
    std::vector<std::int64_t> columnSums;
    std::vector<std::int64_t> rowSums;
};

// 4 above 2047 pixels in either direction, 2 above 1600, else 1.
int WorkingFactor(int width, int height);
cv::Size WorkingSize(int width, int height, int factor);

// Resize (bilinear), grey conversion and whitening by the adaptive threshold. The
// second form reuses the buffers of work, so a caller that keeps it between frames
// allocates nothing.
WorkingImage PrepareWorkingImage(const cv::Mat& frame);
void PrepareWorkingImage(const cv::Mat& frame, WorkingImage* work);

// Sets every pixel of grey to 255 that is brighter than the rounded mean of its 15 x 15
// neighbourhood (borders replicated) plus 3, in one pass that also fills the histogram
// and the row and column sums of the result.
void WhitenByAdaptiveThreshold(const cv::Mat& grey, WorkingImage* out);

// Buffers of one detector run, kept per thread so that the detector, which runs on every
// preview frame, does not allocate (and fault in) megabytes of memory each time.
struct DetectorWorkspace {
    WorkingImage work;
    cv::Mat mask;
    cv::Mat binary;
    std::uint32_t* List(size_t entries);  // one preallocated work list

private:
    std::unique_ptr<std::uint32_t[]> list_;
    size_t capacity_ = 0;
};
DetectorWorkspace& ThreadWorkspace();

// Darkest 8-wide band within the outer quarter of each border; the search box.
struct SearchBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
SearchBox FindBackgroundBands(const cv::Mat& grey);
SearchBox FindBackgroundBands(const std::vector<std::int64_t>& columnSums, const std::vector<std::int64_t>& rowSums);

// Grey level with the largest between-class variance (first maximum wins); -1 when the
// image has a single grey level, so no level splits it.
int OtsuThreshold(const cv::Mat& grey);
int OtsuThreshold(const std::array<std::int64_t, 256>& histogram);

// Weighted mean position of the pixels brighter than t inside the box; false when the
// box holds none.
bool BrightCentroid(const cv::Mat& grey, const SearchBox& box, int t, cv::Point* seed);

// Region growth from the seed row and column; region pixels get 0 in mask, the rest 1.
// Returns false when there is no seed. bounds receives the region's bounding box.
// work must hold one entry per working-image pixel.
bool GrowPageRegion(const cv::Mat& grey, const SearchBox& box, int t, cv::Point seed,
                    cv::Mat& mask, std::uint32_t* work, cv::Rect* bounds);

// First and last position down each column where three region pixels (mask == label)
// follow each other; top point then bottom point, column by column. Only the columns
// and rows of bounds are searched (the region lies within them).
std::vector<cv::Point> BoundaryPoints(const cv::Mat& mask, std::uint8_t label, const cv::Rect& bounds);

// Farthest pair, farthest from their line (Heron), farthest from that. q0-q1 is a
// diagonal, q2 is a corner off it.
std::array<cv::Point, 4> FindRegionCorners(const std::vector<cv::Point>& points);

// Replaces the corners by the minimum-area rectangle of the largest external contour of
// the region that does not touch the image border; returns false (corners unchanged)
// when there is none.
bool RefineCornersByContour(const cv::Mat& mask, std::uint8_t label, const cv::Rect& bounds,
                            std::array<cv::Point, 4>& q, cv::Mat* scratch = nullptr);

// Skew from the long edges of the corner quadrilateral, folded into [-pi/4, pi/4].
float SkewAngle(const std::array<cv::Point, 4>& q);

// Bounding box of the corners mapped onto the rotated canvas of a W x H frame.
CropRect CropOnRotatedCanvas(const std::array<cv::Point, 4>& corners, float angle, int width, int height);

// Corners sorted by ascending polar angle about their integer mean point.
Corners OrderCornersByPolarAngle(const std::array<cv::Point, 4>& corners);

// True when two corners lie closer than min_distance pixels.
bool CornersTooClose(const Corners& corners, double min_distance);

// Bounding box of a corner quadrilateral.
cv::Rect CornerBox(const std::array<cv::Point, 4>& corners);

// Indices of the documents that survive: one whose corner box lies strictly inside the
// box of another surviving document is dropped.
std::vector<int> RemoveNestedDocuments(const std::vector<std::array<cv::Point, 4>>& corners);

}  // namespace qm::detect
