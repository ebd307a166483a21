#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qm {

// A picture decoded for the screen.
struct DecodedImage {
    QImage image;    // Format_RGB32, or ARGB32 premultiplied for pictures with alpha
    QSize fullSize;  // the size stored in the file
    bool missing = false;  // there is no such file
    QString error;         // set when the file exists but is no readable image
};

// Decodes the image file at `path`. With `minLongSide` > 0 a JPEG is decoded at the
// smallest DCT scale (n/8) whose longer side is still at least that long, and other
// formats are read scaled to it, which is what screen-sized pictures need; 0 decodes
// the full resolution. Thread-safe.
DecodedImage DecodeImageFile(const QString& path, int minLongSide);

// `image` scaled down to fit `box` with its aspect ratio kept; a smaller image is
// returned as it is.
QImage FitDown(const QImage& image, QSize box);

}  // namespace qm
