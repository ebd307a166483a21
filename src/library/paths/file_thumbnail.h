#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>

namespace qm {

// The longer side of a file thumbnail, in pixels.
inline constexpr int kFileThumbnailSide = 200;

// "PXThumbnail/<file name>" inside the folder of `imagePath`; empty for an empty path.
QString FileThumbnailPath(const QString& imagePath);

// `image` scaled to `size` by area averaging (enlarged linearly where `size` is larger).
// Whole 2 x 2 blocks go first, through OpenCV's integer-factor path: a page shrinks two to
// three times faster than through the general one alone and stays within a few grey
// levels of it. Larger blocks would be faster still, but a block that straddles two
// thumbnail pixels is shared out as its average, which blurs print by up to a pixel. An
// odd last row or column is left out.
cv::Mat ShrinkToThumbnail(const cv::Mat& image, cv::Size size);

// Writes the thumbnail of the image file at `imagePath` to FileThumbnailPath: the image
// scaled so its longer side is 200 pixels (smaller images are enlarged), grey or colour
// as the source (8 bits, alpha laid on white), with its resolution (DPI). The file is
// read through the image codec, so its header checks and pixel budget apply; its
// content may be of any supported format. The encoder follows the file's extension,
// case-insensitively: jpg/jpeg -> JPEG, png, bmp, tif/tiff -> TIFF; any other extension
// writes nothing. The "PXThumbnail" folder is created when missing, and the file is
// replaced atomically, so a failure never leaves a broken thumbnail.
// Returns false with `error` set when nothing was written.
bool MakeFileThumbnail(const QString& imagePath, QString* error = nullptr);

// The same thumbnail for `imagePath` made from `image`, the picture just written to that
// file (8-bit grey or BGR): the file is not read back. `dpiX`, `dpiY` as written.
bool MakeFileThumbnailFrom(const QString& imagePath, const cv::Mat& image, int dpiX, int dpiY,
                           QString* error = nullptr);

}  // namespace qm
