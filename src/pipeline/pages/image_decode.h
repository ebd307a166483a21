#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qm {

// A picture decoded for the screen.
struct DecodedImage {
    QImage image;    // Format_RGB32 (alpha laid on white)
    QSize fullSize;  // the size stored in the file
    bool missing = false;  // there is no such file
    QString error;         // set when the file exists but is no readable image
};

// Decodes the image file at `path` (JPEG, PNG, BMP or TIFF, whatever its name says)
// through the image codec, so damaged files and files above the pixel budget are
// refused with a reason. With `minLongSide` > 0 a JPEG is decoded at the smallest DCT
// scale (n/8) whose longer side is still at least that long, which is what
// screen-sized pictures need; 0 decodes the full resolution. Thread-safe.
DecodedImage DecodeImageFile(const QString& path, int minLongSide);

// `image` scaled down to fit `box` with its aspect ratio kept; a smaller image is
// returned as it is.
QImage FitDown(const QImage& image, QSize box);

}  // namespace qm
