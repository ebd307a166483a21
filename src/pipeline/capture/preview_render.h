#pragma once

// What the live preview does to each frame before it is drawn: rotation and the colour
// form of the OutputImageFormat setting. Plain functions over cv::Mat.

#include <QImage>

#include <opencv2/core.hpp>

namespace qm::capture {

// The rotation angle as kept: reduced modulo 360 when above 360 (450 -> 90; 360 stays,
// which is no rotation).
int NormaliseRotation(int degrees);

// The angle after one press of the rotate button (270 degrees more, normalised).
int NextRotation(int degrees);

// Rotates clockwise by `degrees` (as shown on screen). Multiples of 90 are exact and
// fast; other angles grow the canvas to hold the whole picture (white corners). 0 and
// 360 leave the frame as it is (no copy).
void RotateFrame(cv::Mat& frame, int degrees);

// OutputImageFormat: 0 black and white, 1 grey, 2 colour.
enum class PreviewColour { BlackWhite = 0, Grey = 1, Colour = 2 };
PreviewColour PreviewColourFromSetting(int outputImageFormat);

// Grey by 0.299 R + 0.587 G + 0.114 B, truncated (not rounded). BGR in, 1 channel out.
void GreyTruncated(const cv::Mat& bgr, cv::Mat& grey);

// The colour form of the preview: colour unchanged (shares the data), grey as above,
// black and white as grey followed by an adaptive mean threshold (block 51, offset 15).
// The result has 3 channels for colour and 1 for the others.
cv::Mat RenderColour(const cv::Mat& bgr, PreviewColour colour);

// A QImage holding a copy of the picture: RGB888 from BGR, Grayscale8 from grey.
QImage ToQImage(const cv::Mat& picture);

}  // namespace qm::capture
