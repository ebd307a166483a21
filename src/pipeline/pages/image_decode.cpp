#include "pipeline/pages/image_decode.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

#include "imaging/codec/image_codec.h"

namespace qm {
namespace {

// A plain loop rather than cv::cvtColor: OpenCV spreads the conversion over its thread
// pool, whose hand-offs cost far more than the work on a busy machine.
QImage ToQImage(const cv::Mat& pixels) {
    if (pixels.type() == CV_8UC4) {
        // Already laid out as RGB32 (B, G, R, 255): the picture shares the decoder's
        // buffer, which lives as long as the picture does.
        auto* keep = new cv::Mat(pixels);
        return QImage(
            keep->data, keep->cols, keep->rows, int(keep->step[0]), QImage::Format_RGB32,
            [](void* mat) { delete static_cast<cv::Mat*>(mat); }, keep);
    }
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
    codec::CodecError error;
    codec::DecodeOptions options;
    options.minLongSide = minLongSide;
    options.bgrx = true;
    if (auto decoded = codec::ReadImageFile(QFile::encodeName(path).toStdString(), error, options,
                                            codec::TypeFrom::Content)) {
        out.image = ToQImage(decoded->pixels);
        out.fullSize = QSize(decoded->fullSize.width, decoded->fullSize.height);
        return out;
    }
    if (error.kind == codec::CodecFailure::TooLarge) {
        out.error = QString::fromStdString(error.text);
        return out;
    }
    // CMYK and other files the codec declines here go through Qt's reader.
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (minLongSide > 0 && full.isValid() && std::max(full.width(), full.height()) > minLongSide)
        reader.setScaledSize(full.scaled(minLongSide, minLongSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = QStringLiteral("%1 is no readable image (%2)").arg(path, reader.errorString());
        return out;
    }
    out.fullSize = full.isValid() ? full : image.size();
    out.image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return out;
}

QImage FitDown(const QImage& image, QSize box) {
    if (image.isNull() || box.isEmpty()) return image;
    if (image.width() <= box.width() && image.height() <= box.height()) return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace qm
