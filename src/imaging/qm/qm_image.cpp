// Image handles: creation, properties, files.
#include "imaging/qm/image_file_format.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QSaveFile>

#include <limits>

using namespace qm::detail;

namespace {

bool validSize(int width, int height)
{
    return width > 0 && height > 0 && width <= QM_MAX_IMAGE_SIDE && height <= QM_MAX_IMAGE_SIDE;
}

int resolvedDpi(int dpi)
{
    return dpi > 0 && dpi <= 65535 ? dpi : QM_DEFAULT_DPI;
}

QMIMAGE loadImage(const QString& path)
{
    const std::string utf8 = path.toStdString();
    const ImageFileType byName = imageTypeFromPath(utf8);
    if (byName == ImageFileType::Unknown)
        return failNull("unsupported file extension: " + utf8);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failNull("cannot open " + utf8 + ": " + file.errorString().toStdString());
    if (file.size() > qint64(std::numeric_limits<int>::max()))
        return failNull("file too large: " + utf8);
    const QByteArray data = file.readAll();
    return qm::detail::loadImageBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), byName, utf8);
}

int saveImage(QMIMAGE image, const QString& path, int jpegQuality)
{
    if (!image || image->mat.empty())
        return fail(QM_ERR_ARGUMENT, "no image to save");
    if (jpegQuality < 0 || jpegQuality > 100)
        return fail(QM_ERR_ARGUMENT, "JPEG quality must be 0 to 100");
    const std::string utf8 = path.toStdString();
    std::vector<uint8_t> encoded;
    std::string reason;
    if (!encodeImage(imageTypeFromPath(utf8), image->mat, image->dpiX, image->dpiY,
                     jpegQuality == 0 ? QM_DEFAULT_JPEG_QUALITY : jpegQuality, encoded, reason))
        return fail(QM_ERR_FORMAT, utf8 + ": " + reason);
    // Written to a temporary file and renamed on commit: a full disk or a crash never
    // leaves a half-written file in place of the previous one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QM_ERR_FILE, "cannot write " + utf8 + ": " + file.errorString().toStdString());
    if (file.write(reinterpret_cast<const char*>(encoded.data()), qint64(encoded.size())) !=
            qint64(encoded.size()) ||
        !file.commit())
        return fail(QM_ERR_FILE, "cannot write " + utf8 + ": " + file.errorString().toStdString());
    return QM_OK;
}

}  // namespace

QMIMAGE qm::detail::loadImageBytes(std::span<const uint8_t> bytes, ImageFileType expected, const std::string& label)
{
    if (bytes.empty())
        return failNull("empty file: " + label);
    const ImageFileType byContent = imageTypeFromContent(bytes);
    if (byContent != expected)
        return failNull(label + " does not hold " + imageTypeName(expected) + " data (found " + imageTypeName(byContent) +
                        ")");
    ImageHeader header;
    std::string reason;
    if (!readImageHeader(expected, bytes, header, reason))
        return failNull(label + ": " + reason);
    if (header.width > QM_MAX_IMAGE_SIDE || header.height > QM_MAX_IMAGE_SIDE) {
        fail(QM_ERR_TOO_LARGE,
             label + ": image larger than " + std::to_string(QM_MAX_IMAGE_SIDE) + " pixels on a side");
        return nullptr;
    }
    cv::Mat mat = decodeImage(expected, bytes, header, reason);
    if (mat.empty())
        return failNull(label + ": " + reason);
    if (!validSize(mat.cols, mat.rows))
        return failNull(label + ": image larger than the limit");
    return new qmImageObject{std::move(mat), resolvedDpi(header.dpiX), resolvedDpi(header.dpiY)};
}

QMIMAGE qmLoadImage(const QString& path, int /*flags*/)
{
    clearError();
    return loadImage(path);
}

QMIMAGE qmLoadImage(const char* path, int flags)
{
    if (!path)
        return failNull("no path");
    return qmLoadImage(QString::fromUtf8(path), flags);
}

int qmSaveImage(QMIMAGE image, const QString& path, int jpegQuality)
{
    clearError();
    return saveImage(image, path, jpegQuality);
}

int qmSaveImage(QMIMAGE image, const char* path, int jpegQuality)
{
    if (!path)
        return fail(QM_ERR_ARGUMENT, "no path");
    return qmSaveImage(image, QString::fromUtf8(path), jpegQuality);
}

QMIMAGE qmCloneImage(QMIMAGE image)
{
    if (!image)
        return failNull("no image to clone");
    return new qmImageObject{image->mat.clone(), image->dpiX, image->dpiY};
}

QMIMAGE qmCreateImage(const qmSize* size, int channels, int, int fill, int)
{
    if (!size || !validSize(size->width, size->height))
        return failNull("image size out of range");
    if (channels != 1 && channels != 3)
        return failNull("an image has 1 or 3 channels");
    cv::Scalar value = fill < 0 ? cv::Scalar::all(255)
                                : cv::Scalar((fill >> 16) & 0xFF, (fill >> 8) & 0xFF, fill & 0xFF);
    if (channels == 1 && fill >= 0)
        value = cv::Scalar(fill & 0xFF);
    return new qmImageObject{cv::Mat(size->height, size->width, channels == 3 ? CV_8UC3 : CV_8UC1, value),
                             QM_DEFAULT_DPI, QM_DEFAULT_DPI};
}

QMIMAGE qmImageFromMat(const cv::Mat& mat, int dpiX, int dpiY)
{
    if (mat.empty() || mat.depth() != CV_8U || !validSize(mat.cols, mat.rows))
        return failNull("an image must be 8-bit and within the size limit");
    cv::Mat copy;
    switch (mat.channels()) {
    case 1:
    case 3: copy = mat.clone(); break;
    case 4: cv::cvtColor(mat, copy, cv::COLOR_BGRA2BGR); break;
    default: return failNull("an image has 1, 3 or 4 channels");
    }
    return new qmImageObject{std::move(copy), resolvedDpi(dpiX), resolvedDpi(dpiY)};
}

uint8_t* qmGetImageData(QMIMAGE image)
{
    return image ? image->mat.data : nullptr;
}

int qmGetImageProperty(QMIMAGE image, int property)
{
    if (!image)
        return fail(-1, "no image");
    switch (property) {
    case QM_IMAGE_WIDTH: return image->mat.cols;
    case QM_IMAGE_HEIGHT: return image->mat.rows;
    case QM_IMAGE_CHANNELS: return image->mat.channels();
    case QM_IMAGE_STRIDE: return int(image->mat.step[0]);
    case QM_IMAGE_DPI_X: return image->dpiX;
    case QM_IMAGE_DPI_Y: return image->dpiY;
    default: return fail(-1, "unknown image property " + std::to_string(property));
    }
}

int qmSetImageProperty(QMIMAGE image, int property, int value)
{
    if (!image)
        return fail(QM_ERR_ARGUMENT, "no image");
    if (property != QM_IMAGE_DPI_X && property != QM_IMAGE_DPI_Y)
        return fail(QM_ERR_ARGUMENT, "only the resolution of an image can be set");
    if (value < 1 || value > 65535)
        return fail(QM_ERR_ARGUMENT, "resolution must be 1 to 65535");
    (property == QM_IMAGE_DPI_X ? image->dpiX : image->dpiY) = value;
    return QM_OK;
}

int qmReleaseImage(QMIMAGE image)
{
    if (!image)
        return fail(QM_ERR_ARGUMENT, "no image");
    delete image;
    return QM_OK;
}
