// Image handles: creation, properties, files.
#include "imaging/codec/image_codec.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#include <opencv2/imgproc.hpp>

#include <QFile>

using namespace qm::detail;

// validSize below checks handles against QM_MAX_IMAGE_SIDE while the codec has its own constant;
// changing only one of them stops the build here.
static_assert(QM_MAX_IMAGE_SIDE == qm::codec::kMaxImageSide, "the handle API and the codec share the side limit");

namespace {

bool validSize(int width, int height)
{
    return width > 0 && height > 0 && width <= QM_MAX_IMAGE_SIDE && height <= QM_MAX_IMAGE_SIDE;
}

// Replaces a resolution outside 1 to 65535 with the default instead of failing, so a file or
// matrix that brings 0 or a negative value still gives an image. qmSetImageProperty refuses such
// values instead.
int resolvedDpi(int dpi)
{
    return dpi > 0 && dpi <= 65535 ? dpi : QM_DEFAULT_DPI;
}

int statusOf(const qm::codec::CodecError& error)
{
    switch (error.kind) {
    case qm::codec::CodecFailure::File: return QM_ERR_FILE;
    case qm::codec::CodecFailure::TooLarge: return QM_ERR_TOO_LARGE;
    case qm::codec::CodecFailure::Argument: return QM_ERR_ARGUMENT;
    // None shares the Format result: callers come here only after a read or write has failed, so
    // an error code must come back even if no kind was set.
    case qm::codec::CodecFailure::Format:
    case qm::codec::CodecFailure::None: break;
    }
    return QM_ERR_FORMAT;
}

QMIMAGE loadImage(const QString& path)
{
    qm::codec::CodecError error;
    auto image = qm::codec::ReadImageFile(QFile::encodeName(path).toStdString(), error);
    if (!image) {
        fail(statusOf(error), error.text);
        return nullptr;
    }
    // The pixels are moved, not copied, into the new handle. The caller owns it and ends it with
    // qmReleaseImage.
    return new qmImageObject{std::move(image->pixels), resolvedDpi(image->dpiX), resolvedDpi(image->dpiY)};
}

int saveImage(QMIMAGE image, const QString& path, int jpegQuality)
{
    if (!image || image->mat.empty())
        return fail(QM_ERR_ARGUMENT, "no image to save");
    // 0 passes the check and later selects QM_DEFAULT_JPEG_QUALITY, so the lowest quality a caller
    // can really ask for is 1.
    if (jpegQuality < 0 || jpegQuality > 100)
        return fail(QM_ERR_ARGUMENT, "JPEG quality must be 0 to 100");
    // Written to a temporary file and renamed when complete: a full disk or a crash never
    // leaves a half-written file in place of the previous one.
    qm::codec::CodecError error;
    if (!qm::codec::WriteImageFile(QFile::encodeName(path).toStdString(), image->mat, image->dpiX, image->dpiY,
                                   jpegQuality == 0 ? QM_DEFAULT_JPEG_QUALITY : jpegQuality, error))
        return fail(statusOf(error), error.text);
    return QM_OK;
}

}  // namespace

QMIMAGE qmLoadImage(const QString& path, int /*flags*/)
{
    clearError();
    return loadImage(path);
}

QMIMAGE qmLoadImage(const char* path, int flags)
{
    // Checked before the conversion, because fromUtf8 turns a null pointer into an empty string
    // and the cause would be lost.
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
    // Copying a cv::Mat only shares its pixels; clone() gives the new handle its own, so drawing
    // on one image leaves the other unchanged.
    return new qmImageObject{image->mat.clone(), image->dpiX, image->dpiY};
}

QMIMAGE qmCreateImage(const qmSize* size, int channels, int, int fill, int)
{
    if (!size || !validSize(size->width, size->height))
        return failNull("image size out of range");
    if (channels != 1 && channels != 3)
        return failNull("an image has 1 or 3 channels");
    // A negative fill means white. Otherwise bits 16 to 23 go to channel 0, bits 8 to 15 to
    // channel 1 and the low byte to channel 2: 0x102030 gives 16, 32, 48. A one-channel image
    // takes the low byte alone, here 48.
    cv::Scalar value = fill < 0 ? cv::Scalar::all(255)
                                : cv::Scalar((fill >> 16) & 0xFF, (fill >> 8) & 0xFF, fill & 0xFF);
    if (channels == 1 && fill >= 0)
        value = cv::Scalar(fill & 0xFF);
    return new qmImageObject{cv::Mat(size->height, size->width, channels == 3 ? CV_8UC3 : CV_8UC1, value),
                             QM_DEFAULT_DPI, QM_DEFAULT_DPI};
}

// Copies the pixels in every accepted case, so the handle does not depend on the caller's matrix
// afterwards. Four channels are reduced to three by dropping alpha.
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

// Points into the handle's own pixels, without a copy: writes change the image, and the pointer
// must not be used after qmReleaseImage. Rows lie QM_IMAGE_STRIDE bytes apart.
uint8_t* qmGetImageData(QMIMAGE image)
{
    return image ? image->mat.data : nullptr;
}

int qmGetImageProperty(QMIMAGE image, int property)
{
    // The return value is the property itself, so failures are given as -1, which no valid
    // property has.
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
    // Width, height, channels and stride are read from the matrix and follow from its pixels; only
    // the resolution is a separate value that can change alone.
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
