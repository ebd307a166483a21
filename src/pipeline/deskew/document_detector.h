#pragma once

// Document detector: finds bright sheets on a darker desk in a camera frame and gives
// their corners, skew angle and the rectangle they occupy once the frame is rotated
// upright. Plain OpenCV; detection runs on a reduced working copy of the frame, only
// the final rotate-and-crop touches full resolution.

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace qm {

// Integer rectangle on the rotated canvas; right and bottom are exclusive.
struct CropRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const CropRect&) const = default;
};

// Four corners in full-frame coordinates, ordered by ascending polar angle about
// their mean point (counter-clockwise on screen, starting at the right).
using Corners = std::array<cv::Point, 4>;

struct DetectedDocument {
    Corners corners{};
    float angle = 0.0f;  // radians, within [-pi/4, pi/4]
    CropRect crop;
};

// Result codes of the detectors.
enum DetectResult : int {
    kDetectOk = 0,
    kDetectBadArgument = 1,   // no frame, no corner output, or not 8-bit with 1 or 3 channels
    kDetectNoDocument = 2,    // no usable document (normal for frames without a clear sheet)
    kDetectNoSeed = 3,        // region growth found no seed (auto_rotate only)
    kDetectNoMemory = -1,
};

// Single document. angle and crop may be null (the live preview only wants corners).
int auto_rotate(const cv::Mat& frame, float* angle, Corners* corners, CropRect* crop);

// Up to kMaxDocuments separate documents, in the order they were found (row by row).
inline constexpr int kMaxDocuments = 8;
int multiAutoRotate(const cv::Mat& frame, std::vector<DetectedDocument>* documents);

// Rotates the frame by angle about its centre onto the rotated canvas and copies the
// crop rectangle into dst, which must already have the crop size and the frame's type.
// Canvas areas outside the frame are black. Returns 0, 1 for missing images or an
// invalid rectangle or destination, 2 when working memory could not be had.
int image_rotate_crop(const cv::Mat& src, cv::Mat& dst, float angle, const CropRect& crop);

// Size of the canvas that holds a W x H frame rotated by angle (radians).
cv::Size RotatedCanvasSize(double angle, int width, int height);

}  // namespace qm
