/*
 * Turns a camera frame into the picture shown: RotateFrame changes the frame in place,
 * RenderColour reduces it to the chosen colour form, and ToQImage copies the result into Qt's
 * layout. The functions keep no state between frames apart from a constant weight table. Some
 * results share pixels with their input, so writing to one can change the other.
 */
#include "pipeline/capture/preview_render.h"

#include "imaging/qm/qm.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cstring>

namespace qm::capture {

int NormaliseRotation(int degrees)
{
    // Negative angles pass through unchanged, and RotateFrame treats them as no rotation.
    if (degrees > 360) degrees %= 360;
    return degrees;
}

int NextRotation(int degrees)
{
    // From 0 the presses give 270, 180, 90, 360 and then 270 again, so the upright position comes
    // back as 360, not 0.
    return NormaliseRotation(NormaliseRotation(degrees) + 270);
}

void RotateFrame(cv::Mat& frame, int degrees)
{
    degrees = NormaliseRotation(degrees);
    if (frame.empty() || degrees <= 0 || degrees == 360) return;
    switch (degrees) {
    case 90: cv::rotate(frame, frame, cv::ROTATE_90_CLOCKWISE); return;
    case 180: cv::rotate(frame, frame, cv::ROTATE_180); return;
    case 270: cv::rotate(frame, frame, cv::ROTATE_90_COUNTERCLOCKWISE); return;
    default: break;
    }
    qmImageObject image{frame, QM_DEFAULT_DPI, QM_DEFAULT_DPI};
    // If the rotation fails, the frame stays as it was.
    if (qmRotateImage(&image, float(degrees)) == QM_OK) frame = image.mat;
}

PreviewColour PreviewColourFromSetting(int outputImageFormat)
{
    switch (outputImageFormat) {
    case 0: return PreviewColour::BlackWhite;
    case 1: return PreviewColour::Grey;
    default: return PreviewColour::Colour;
    }
}

void GreyTruncated(const cv::Mat& bgr, cv::Mat& grey)
{
    CV_Assert(bgr.type() == CV_8UC3);
    // Integer thousandths make the truncation exact: floor((299 R + 587 G + 114 B) / 1000).
    static const auto tables = [] {
        // Built once, on first use, then only read, so the parallel rows below can share it
        // without a lock.
        std::array<std::array<int, 256>, 3> t{};
        for (int v = 0; v < 256; ++v) {
            t[0][size_t(v)] = 114 * v;  // B
            t[1][size_t(v)] = 587 * v;  // G
            t[2][size_t(v)] = 299 * v;  // R
        }
        return t;
    }();
    grey.create(bgr.rows, bgr.cols, CV_8UC1);
    cv::parallel_for_(cv::Range(0, bgr.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = bgr.ptr<uchar>(y);
            uchar* out = grey.ptr<uchar>(y);
            for (int x = 0; x < bgr.cols; ++x, in += 3) {
                // With R = 0, G = 1, B = 1 the sum is 701, which gives 0 where rounding would give
                // 1.
                const int sum = tables[0][in[0]] + tables[1][in[1]] + tables[2][in[2]];
                out[x] = uchar(std::min(255, sum / 1000));
            }
        }
    });
}

cv::Mat RenderColour(const cv::Mat& bgr, PreviewColour colour)
{
    if (bgr.empty() || colour == PreviewColour::Colour) return bgr;
    cv::Mat grey;
    if (bgr.channels() == 1)
        grey = bgr;
    else
        GreyTruncated(bgr, grey);
    if (colour == PreviewColour::Grey) return grey;
    cv::Mat bw;
    // A pixel turns white when it is above its neighbourhood's mean minus 15: around a mean of 200
    // the limit is 185, so 190 is white and 120 black.
    cv::adaptiveThreshold(grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 51, 15);
    return bw;
}

QImage ToQImage(const cv::Mat& picture)
{
    if (picture.empty()) return {};
    if (picture.channels() == 1) {
        QImage image(picture.cols, picture.rows, QImage::Format_Grayscale8);
        // Copied row by row because QImage pads its rows to 4 bytes: 5 pixels take 8.
        for (int y = 0; y < picture.rows; ++y)
            std::memcpy(image.scanLine(y), picture.ptr(y), size_t(picture.cols));
        return image;
    }
    QImage image(picture.cols, picture.rows, QImage::Format_RGB888);
    // Wraps the QImage's own memory. Size and type already match what cvtColor produces, so it
    // writes straight into the image instead of allocating.
    cv::Mat wrapped(picture.rows, picture.cols, CV_8UC3, image.bits(), size_t(image.bytesPerLine()));
    cv::cvtColor(picture, wrapped, cv::COLOR_BGR2RGB);
    return image;
}

}  // namespace qm::capture
