/*
 * Builds one 8-bit picture from two by allocating a white canvas, converting the second picture to
 * the channel count of the first and copying both into their rectangles. The inputs are not
 * modified.
 */
#include "pipeline/capture/image_merge.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace qm::capture {
namespace {

// With matching channel counts the result shares the pixels of the input, so it must be treated as
// read-only.
cv::Mat InFormatOf(const cv::Mat& picture, int channels)
{
    if (picture.channels() == channels) return picture;
    cv::Mat converted;
    if (channels == 1)
        cv::cvtColor(picture, converted, picture.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    else if (channels == 3)
        cv::cvtColor(picture, converted, picture.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    else
        cv::cvtColor(picture, converted, picture.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
    return converted;
}

}  // namespace

cv::Mat MergeImages(const cv::Mat& first, const cv::Mat& second, MergeLayout layout, int gap)
{
    if (first.empty() || second.empty() || first.depth() != CV_8U || second.depth() != CV_8U) return {};
    // Clamped before the sizes are computed; a negative gap would make the pictures overlap.
    gap = std::clamp(gap, 0, kMaxMergeGap);
    const cv::Mat other = InFormatOf(second, first.channels());
    const bool side = layout == MergeLayout::SideBySide;
    // Side by side, 100x50 and 80x70 with gap 10 give a 190x70 canvas with the second picture at
    // (110, 0).
    const int width = side ? first.cols + gap + other.cols : std::max(first.cols, other.cols);
    const int height = side ? std::max(first.rows, other.rows) : first.rows + gap + other.rows;
    cv::Mat merged(height, width, first.type(), cv::Scalar::all(255));
    first.copyTo(merged(cv::Rect(0, 0, first.cols, first.rows)));
    const cv::Point at = side ? cv::Point(first.cols + gap, 0) : cv::Point(0, first.rows + gap);
    // Size and type must equal those of the rectangle, or copyTo would allocate a new matrix
    // instead of writing into the canvas.
    other.copyTo(merged(cv::Rect(at.x, at.y, other.cols, other.rows)));
    return merged;
}

}  // namespace qm::capture
