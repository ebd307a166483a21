#include "pipeline/pages/image_decode.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

#include "imaging/codec/image_codec.h"

namespace qm {
namespace {

// A plain loop rather than cv::cvtColor: OpenCV spreads the conversion over its thread
// pool, whose hand-offs cost far more than the work on a busy machine.
QImage ToQImage(const cv::Mat& pixels) {
    QImage out(pixels.cols, pixels.rows, QImage::Format_RGB32);
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* in = pixels.ptr<std::uint8_t>(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (pixels.channels() == 1) {
            for (int x = 0; x < pixels.cols; ++x) row[x] = qRgb(in[x], in[x], in[x]);
        } else {
            for (int x = 0; x < pixels.cols; ++x, in += 3) row[x] = qRgb(in[2], in[1], in[0]);
        }
    }
    return out;
}

}  // namespace

DecodedImage DecodeImageFile(const QString& path, int minLongSide) {
    DecodedImage out;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        out.missing = true;
        return out;
    }
    // Through the image codec: its header checks and pixel budget apply, and a JPEG is
    // decoded at the smallest DCT scale that still gives minLongSide.
    codec::CodecError error;
    const auto image = codec::ReadImageFile(QFile::encodeName(path).toStdString(), error,
                                            {.minLongSide = std::max(0, minLongSide)}, codec::TypeFrom::Content);
    if (!image) {
        out.error = QString::fromLocal8Bit(error.text.c_str());
        return out;
    }
    out.image = ToQImage(image->pixels);
    out.fullSize = QSize(image->fullSize.width, image->fullSize.height);
    return out;
}

QImage FitDown(const QImage& image, QSize box) {
    if (image.isNull() || box.isEmpty()) return image;
    if (image.width() <= box.width() && image.height() <= box.height()) return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace qm
