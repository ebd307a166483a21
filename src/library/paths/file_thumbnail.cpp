#include "library/paths/file_thumbnail.h"

#include <QFile>
#include <QSaveFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "library/paths/book_folders.h"
#include "library/paths/image_resolution.h"
#include "library/paths/jpeg_codec.h"
#include "library/paths/page_paths.h"

namespace qm {
namespace {

constexpr int kThumbnailJpegQuality = 90;

enum class Encoder { None, Jpeg, Png, Bmp, Tiff };

Encoder encoderForFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return Encoder::None;
    QString format = fileName.mid(dot + 1).toUpper();
    if (format == QLatin1String("JPG")) format = QStringLiteral("JPEG");
    if (format == QLatin1String("TIF")) format = QStringLiteral("TIFF");
    if (format == QLatin1String("JPEG")) return Encoder::Jpeg;
    if (format == QLatin1String("PNG")) return Encoder::Png;
    if (format == QLatin1String("BMP")) return Encoder::Bmp;
    if (format == QLatin1String("TIFF")) return Encoder::Tiff;
    return Encoder::None;
}

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Decodes the file's bytes whatever its extension says; JPEG at a reduced scale.
// The full size is what the thumbnail size is computed from.
std::optional<JpegImage> decode(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (IsJpegData(data, size))
        if (auto jpeg = DecodeJpeg(data, size, kFileThumbnailSide)) return jpeg;
    JpegImage image;  // any other format (and JPEGs libjpeg declines, e.g. CMYK)
    try {
        image.pixels = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (image.pixels.empty()) return std::nullopt;
    image.fullSize = image.pixels.size();
    image.dpi = ReadPngResolution(data, size);
    if (!image.dpi.Known()) image.dpi = ReadBmpResolution(data, size);
    if (!image.dpi.Known()) image.dpi = ReadTiffResolution(data, size);
    return image;
}

cv::Size thumbnailSize(cv::Size full) {
    const double scale = double(kFileThumbnailSide) / std::max(full.width, full.height);
    return {std::max(1, int(std::lround(full.width * scale))), std::max(1, int(std::lround(full.height * scale)))};
}

// 8 bits per channel, and no alpha, for the formats that need it.
cv::Mat eightBit(const cv::Mat& image, bool dropAlpha) {
    cv::Mat out = image;
    if (out.depth() != CV_8U) {
        double max = 255;
        if (out.depth() == CV_16U) max = 65535;
        else if (out.depth() == CV_32F || out.depth() == CV_64F) max = 1;
        out.convertTo(out, CV_8U, 255.0 / max);
    }
    if (dropAlpha && out.channels() == 4) cv::cvtColor(out, out, cv::COLOR_BGRA2BGR);
    if (out.channels() == 2) cv::cvtColor(out, out, cv::COLOR_GRAY2BGR);  // not expected from imdecode
    return out;
}

std::optional<std::vector<std::uint8_t>> encode(const cv::Mat& image, Encoder encoder, Resolution dpi) {
    std::vector<std::uint8_t> bytes;
    try {
        switch (encoder) {
        case Encoder::Jpeg: return EncodeJpeg(eightBit(image, true), kThumbnailJpegQuality, dpi);
        case Encoder::Png:
            if (!cv::imencode(".png", image, bytes) || !StampPngResolution(bytes, dpi)) return std::nullopt;
            return bytes;
        case Encoder::Bmp:
            if (!cv::imencode(".bmp", eightBit(image, true), bytes) || !StampBmpResolution(bytes, dpi))
                return std::nullopt;
            return bytes;
        case Encoder::Tiff: {
            std::vector<int> params;
            if (dpi.Known())
                params = {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, int(std::lround(dpi.x)),
                          cv::IMWRITE_TIFF_YDPI, int(std::lround(dpi.y))};
            if (!cv::imencode(".tiff", image, bytes, params)) return std::nullopt;
            return bytes;
        }
        case Encoder::None: break;
        }
    } catch (const cv::Exception&) {
    }
    return std::nullopt;
}

}  // namespace

QString FileThumbnailPath(const QString& imagePath) {
    if (imagePath.isEmpty()) return {};
    const qsizetype slash = imagePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = imagePath.left(slash + 1);
    return JoinPath(folder + QString::fromLatin1(kThumbnailFolder), imagePath.mid(slash + 1));
}

bool MakeFileThumbnail(const QString& imagePath, QString* error) {
    const QString target = FileThumbnailPath(imagePath);
    if (target.isEmpty()) return fail(error, QStringLiteral("No image file given."));
    const Encoder encoder = encoderForFileName(imagePath.mid(imagePath.lastIndexOf(QLatin1Char('/')) + 1));
    if (encoder == Encoder::None)
        return fail(error, QStringLiteral("No thumbnail encoder for the extension of %1.").arg(imagePath));

    QFile source(imagePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Cannot read %1: %2").arg(imagePath, source.errorString()));
    const QByteArray raw = source.readAll();
    source.close();
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());

    const auto image = decode(bytes);
    if (!image) return fail(error, QStringLiteral("%1 is not a readable image.").arg(imagePath));
    const cv::Size size = thumbnailSize(image->fullSize);
    cv::Mat thumbnail;
    const bool shrinking = size.width < image->pixels.cols;
    cv::resize(image->pixels, thumbnail, size, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);

    const auto encoded = encode(thumbnail, encoder, image->dpi);
    if (!encoded) return fail(error, QStringLiteral("Cannot encode the thumbnail of %1.").arg(imagePath));

    EnsureFolder(target.left(target.lastIndexOf(QLatin1Char('/'))));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(encoded->data()), qint64(encoded->size())) != qint64(encoded->size()) ||
        !out.commit())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

}  // namespace qm
