#pragma once

// Crop and rotation of a page picture.

#include <opencv2/core.hpp>

namespace qm::edit {

// A rectangle in fractions (0...1) of a picture's width and height.
struct RelativeRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// The pixel rectangle of `rect` on a picture of `size`, clipped to the picture (empty
// when nothing of it lies inside).
cv::Rect ToPixels(const RelativeRect& rect, cv::Size size);
// The fractions of a pixel rectangle on a picture of `size`.
RelativeRect ToRelative(const cv::Rect& rect, cv::Size size);

// Narrows `image` to the part inside `rect` (sharing the pixels, no copy: the next step
// of a save makes its own picture anyway); false and `image` unchanged when the
// rectangle has no pixel inside the picture.
bool CropImage(cv::Mat& image, const RelativeRect& rect);

// Paper white, the colour the canvas grows with when a page is turned by an odd angle.
inline const cv::Scalar kPaperWhite{255, 255, 255, 255};

// Turns `image` clockwise by `degrees` (any value; the sign gives the direction, negative
// turns counter-clockwise). The canvas grows to hold the whole turned picture and the new
// corners are filled with `fill`. Multiples of 90 degrees are exact pixel moves (width
// and height swap for odd quarter turns, no resampling); 0 leaves the picture as it is.
void RotateImage(cv::Mat& image, double degrees, const cv::Scalar& fill = kPaperWhite);

// RotateImage followed by CropImage with `rect` (fractions of the turned picture) in one
// step: an odd angle is resampled straight into the cropped size, so the grown canvas is
// never made. False and `image` unchanged when the rectangle has no pixel inside the
// turned picture.
bool RotateAndCropImage(cv::Mat& image, double degrees, const RelativeRect& rect, const cv::Scalar& fill = kPaperWhite);

// The size a picture of `size` has after RotateImage by `degrees`.
cv::Size RotatedSize(cv::Size size, double degrees);

}  // namespace qm::edit
