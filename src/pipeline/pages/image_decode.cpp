#include "pipeline/pages/image_decode.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>


#include <algorithm>
#include <cstdio>
#include <memory>

#include "library/paths/jpeg_codec.h"

namespace qm {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file) {
        out.error = QStringLiteral("cannot open %1").arg(path);
        return out;
    }
    std::uint8_t magic[3] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    if (IsJpegData(magic, got)) {
        std::rewind(file.get());
        std::string error;
        if (auto jpeg = DecodeJpegFile(file.get(), minLongSide, &error)) {
            out.image = ToQImage(jpeg->pixels);
            out.fullSize = QSize(jpeg->fullSize.width, jpeg->fullSize.height);
            return out;
        }
        // CMYK and other JPEGs libjpeg declines here go through the reader below.
    }
    file.reset();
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
