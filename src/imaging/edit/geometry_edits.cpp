/*
 * Crops and rotates pictures held in memory, with crop rectangles given as fractions so that one
 * edit fits any picture size. QuarterTurns decides the route: multiples of 90 degrees move whole
 * pixels, other angles go through WarpRotated. RotatedSize gives the canvas for both, so a crop
 * window can be worked out before any pixel is turned.
 */
#include "imaging/edit/geometry_edits.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace qm::edit {

// Rounds the edges, not the width, so rectangles that touch still touch in pixels: on a width of
// 101, the halves 0 to 0.5 and 0.5 to 1 meet at 51 and are 51 and 50 wide. The min and max below
// accept a negative width or height.
cv::Rect ToPixels(const RelativeRect& rect, cv::Size size) {
    const int left = int(std::lround(rect.x * size.width));
    const int top = int(std::lround(rect.y * size.height));
    const int right = int(std::lround((rect.x + rect.width) * size.width));
    const int bottom = int(std::lround((rect.y + rect.height) * size.height));
    const cv::Rect pixels(cv::Point(std::min(left, right), std::min(top, bottom)),
                          cv::Point(std::max(left, right), std::max(top, bottom)));
    return pixels & cv::Rect(cv::Point(0, 0), size);
}

RelativeRect ToRelative(const cv::Rect& rect, cv::Size size) {
    if (size.width <= 0 || size.height <= 0) return {};
    return {double(rect.x) / size.width, double(rect.y) / size.height, double(rect.width) / size.width,
            double(rect.height) / size.height};
}

bool CropImage(cv::Mat& image, const RelativeRect& rect) {
    const cv::Rect pixels = ToPixels(rect, image.size());
    if (pixels.empty()) return false;
    image = image(pixels);
    return true;
}

namespace {

// Clockwise quarter turns of `degrees` when it is a multiple of 90 (within a
// thousandth of a degree), else -1.
int QuarterTurns(double degrees) {
    const double quarters = degrees / 90.0;
    const double rounded = std::round(quarters);
    if (std::abs(quarters - rounded) * 90.0 > 1e-3) return -1;
    // The second modulo brings negative turns into 0 to 3: -90 degrees gives -1, then 3, and 450
    // degrees gives 1.
    return int(((long long)(rounded) % 4 + 4) % 4);
}

// Turns `image` by an odd angle into the window `window` of the grown canvas: the matrix
// moves the picture's centre onto the canvas's centre, then the window's corner to 0, 0.
void WarpRotated(cv::Mat& image, double degrees, const cv::Rect& window, const cv::Scalar& fill) {
    const cv::Size canvas = RotatedSize(image.size(), degrees);
    // OpenCV's angle turns counter-clockwise.
    const cv::Point2f centre((image.cols - 1) / 2.0f, (image.rows - 1) / 2.0f);
    cv::Mat matrix = cv::getRotationMatrix2D(centre, -degrees, 1.0);
    // Example: 100 x 50 turned by 45 degrees needs a 107 x 107 canvas, so the centre moves from
    // 49.5 to 53, a shift of 3.5; a window starting at x = 10 makes it -6.5.
    matrix.at<double>(0, 2) += (canvas.width - 1) / 2.0 - centre.x - window.x;
    matrix.at<double>(1, 2) += (canvas.height - 1) / 2.0 - centre.y - window.y;
    cv::Mat turned;
    cv::warpAffine(image, turned, matrix, window.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, fill);
    image = turned;
}

// Exact pixel moves for quarter turns; false for any other angle.
bool TurnByQuarters(cv::Mat& image, double degrees) {
    switch (QuarterTurns(degrees)) {
    case 0: return true;
    case 1: cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE); return true;
    case 2: cv::rotate(image, image, cv::ROTATE_180); return true;
    case 3: cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE); return true;
    default: return false;
    }
}

}  // namespace

cv::Size RotatedSize(cv::Size size, double degrees) {
    const int quarters = QuarterTurns(degrees);
    if (quarters >= 0) return quarters % 2 ? cv::Size(size.height, size.width) : size;
    const double radians = degrees * CV_PI / 180.0;
    const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    // The small subtraction absorbs rounding noise: a side computed as 200.0000000001 would
    // otherwise grow to 201.
    return {int(std::ceil(size.width * c + size.height * s - 1e-6)), int(std::ceil(size.width * s + size.height * c - 1e-6))};
}

void RotateImage(cv::Mat& image, double degrees, const cv::Scalar& fill) {
    if (image.empty() || TurnByQuarters(image, degrees)) return;
    WarpRotated(image, degrees, cv::Rect(cv::Point(0, 0), RotatedSize(image.size(), degrees)), fill);
}

bool RotateAndCropImage(cv::Mat& image, double degrees, const RelativeRect& rect, const cv::Scalar& fill) {
    if (image.empty()) return false;
    // Worked out from the unturned size and checked before anything changes, so a rectangle
    // outside the picture leaves `image` alone.
    const cv::Rect window = ToPixels(rect, RotatedSize(image.size(), degrees));
    if (window.empty()) return false;
    if (QuarterTurns(degrees) >= 0) {
        TurnByQuarters(image, degrees);
        // Only a view of the turned pixels, as in CropImage; the odd-angle route below makes a
        // picture of just the window's size.
        image = image(window);
        return true;
    }
    WarpRotated(image, degrees, window, fill);
    return true;
}

}  // namespace qm::edit
