#include "library/paths/file_thumbnail.h"

#include <QFile>
#include <QTemporaryFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Decodes the file whatever its extension says. A JPEG is decoded at a reduced DCT
// scale straight from the file; anything else (and a JPEG libjpeg declines, e.g. CMYK)
// goes through OpenCV. The full size is what the thumbnail size is computed from.
std::optional<JpegImage> decode(const QString& path, QString& error) {
    FilePtr file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    std::uint8_t magic[3] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    if (IsJpegData(magic, got)) {
        std::rewind(file.get());
        if (auto jpeg = DecodeJpegFile(file.get(), kFileThumbnailSide)) return jpeg;
    }
    file.reset();

    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, source.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = source.readAll();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    JpegImage image;
    try {
        const cv::Mat wrapped(1, int(size), CV_8UC1, const_cast<std::uint8_t*>(data));
        if (size > 0) image.pixels = cv::imdecode(wrapped, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        image.pixels.release();
    }
    if (image.pixels.empty()) {
        error = QStringLiteral("%1 is not a readable image.").arg(path);
        return std::nullopt;
    }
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

// Writes a temporary file beside `path` and renames it over `path`, so readers see the
// old thumbnail or the new one, never a part. No sync to disk: a thumbnail can always be
// made again, and a sync per page would cost more than the whole thumbnail.
bool replaceFile(const QString& path, const std::vector<std::uint8_t>& bytes, QString& error) {
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open() || temp.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
        error = temp.errorString();
        return false;
    }
    // Temporary files are private; a thumbnail gets the usual permissions of a page file.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    temp.close();
    const QByteArray from = QFile::encodeName(temp.fileName());
    if (std::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;  // the temporary file removes itself
    }
    temp.setAutoRemove(false);
    return true;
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

    QString readError;
    const auto image = decode(imagePath, readError);
    if (!image) return fail(error, readError);
    const cv::Size size = thumbnailSize(image->fullSize);
    cv::Mat thumbnail;
    const bool shrinking = size.width < image->pixels.cols;
    cv::resize(image->pixels, thumbnail, size, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);

    const auto encoded = encode(thumbnail, encoder, image->dpi);
    if (!encoded) return fail(error, QStringLiteral("Cannot encode the thumbnail of %1.").arg(imagePath));

    EnsureFolder(target.left(target.lastIndexOf(QLatin1Char('/'))));
    QString writeError;
    if (!replaceFile(target, *encoded, writeError))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(target, writeError));
    return true;
}

}  // namespace qm
