/*
 * Makes the small preview kept beside a page image, either by decoding the image file or from a
 * picture the caller already holds. Both entry points settle the encoder from the extension first,
 * then meet in WriteThumbnail, which scales, encodes and writes. No state is kept between calls,
 * and each failure comes back as false with a message.
 */
#include "library/paths/file_thumbnail.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/book_folders.h"
#include "library/paths/page_paths.h"

namespace qm {
namespace {

constexpr int kThumbnailJpegQuality = 90;

// Lets a caller report and return false in one statement; a null `error` drops the message.
bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// A 4000 x 3000 page gives scale 0.05 and so 200 x 150. The floor of 1 matters for extreme strips:
// 1000 x 1 would round to a height of 0, which cannot be resized to.
cv::Size thumbnailSize(cv::Size full) {
    const double scale = double(kFileThumbnailSide) / std::max(full.width, full.height);
    return {std::max(1, int(std::lround(full.width * scale))), std::max(1, int(std::lround(full.height * scale)))};
}

QString fromLocal(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

}  // namespace

// Without a '/' the folder part is empty and the result is relative: "a.jpg" becomes
// "PXThumbnail/a.jpg".
QString FileThumbnailPath(const QString& imagePath) {
    if (imagePath.isEmpty()) return {};
    const qsizetype slash = imagePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = imagePath.left(slash + 1);
    return JoinPath(folder + QString::fromLatin1(kThumbnailFolder), imagePath.mid(slash + 1));
}

cv::Mat ShrinkToThumbnail(const cv::Mat& image, cv::Size size) {
    cv::Mat thumbnail;
    // Reached when either side does not shrink, so halving is out; a 1000 x 1 strip going to 200 x
    // 1 still averages along its width.
    if (size.width >= image.cols || size.height >= image.rows) {
        cv::resize(image, thumbnail, size, 0, 0, size.width < image.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
        return thumbnail;
    }
    cv::Mat blocks = image;
    // Requiring twice the target on both sides keeps the halved picture from falling below it:
    // 4001 x 3001 is cropped to 4000 x 3000, halved to 2000 x 1500, then reduced to 200 x 150.
    if (image.cols >= 2 * size.width && image.rows >= 2 * size.height) {
        const cv::Mat whole = image(cv::Rect(0, 0, image.cols / 2 * 2, image.rows / 2 * 2));
        // `blocks` still shares the caller's pixels here; the differing output size makes OpenCV
        // allocate a new buffer, so `image` is not overwritten.
        cv::resize(whole, blocks, cv::Size(whole.cols / 2, whole.rows / 2), 0, 0, cv::INTER_AREA);
    }
    cv::resize(blocks, thumbnail, size, 0, 0, cv::INTER_AREA);
    return thumbnail;
}

namespace {

// `fullSize` sets the proportions because `pixels` may already be a reduced decode.
bool WriteThumbnail(const QString& imagePath, const cv::Mat& pixels, cv::Size fullSize, int dpiX, int dpiY,
                    codec::ImageFileType encoder, QString* error) {
    const cv::Mat thumbnail = ShrinkToThumbnail(pixels, thumbnailSize(fullSize));
    std::vector<std::uint8_t> encoded;
    codec::CodecError codecError;
    if (!codec::EncodeImage(encoder, thumbnail, dpiX, dpiY, kThumbnailJpegQuality, encoded, codecError))
        return fail(error, QStringLiteral("Cannot encode the thumbnail of %1: %2").arg(imagePath, fromLocal(codecError.text)));

    const QString target = FileThumbnailPath(imagePath);
    // The result is not checked, since a missing folder makes the write below fail and report it.
    EnsureFolder(target.left(target.lastIndexOf(QLatin1Char('/'))));
    // No sync to disk: a thumbnail can always be made again, and a sync per page would
    // cost more than the whole thumbnail.
    std::string writeError;
    if (!WriteFileAtomically(QFile::encodeName(target).toStdString(), encoded, &writeError, {.sync = false}))
        return fail(error, fromLocal(writeError));
    return true;
}

}  // namespace

bool MakeFileThumbnail(const QString& imagePath, QString* error) {
    if (imagePath.isEmpty()) return fail(error, QStringLiteral("No image file given."));
    const std::string source = QFile::encodeName(imagePath).toStdString();
    const codec::ImageFileType encoder = codec::ImageTypeFromPath(source);
    if (encoder == codec::ImageFileType::Unknown)
        return fail(error, QStringLiteral("No thumbnail encoder for the extension of %1.").arg(imagePath));

    // Whatever the content is (a JPEG under another name too); a JPEG is decoded at the
    // smallest DCT scale that still gives the thumbnail's size.
    codec::CodecError codecError;
    const auto image = codec::ReadImageFile(source, codecError, {.minLongSide = kFileThumbnailSide},
                                            codec::TypeFrom::Content);
    if (!image) return fail(error, fromLocal(codecError.text));
    return WriteThumbnail(imagePath, image->pixels, image->fullSize, image->dpiX, image->dpiY, encoder, error);
}

bool MakeFileThumbnailFrom(const QString& imagePath, const cv::Mat& image, int dpiX, int dpiY, QString* error) {
    if (imagePath.isEmpty()) return fail(error, QStringLiteral("No image file given."));
    if (image.empty()) return fail(error, QStringLiteral("No picture for the thumbnail of %1.").arg(imagePath));
    const codec::ImageFileType encoder = codec::ImageTypeFromPath(QFile::encodeName(imagePath).toStdString());
    if (encoder == codec::ImageFileType::Unknown)
        return fail(error, QStringLiteral("No thumbnail encoder for the extension of %1.").arg(imagePath));
    return WriteThumbnail(imagePath, image, image.size(), dpiX, dpiY, encoder, error);
}

}  // namespace qm
