/*
 * Makes the small picture of a processed page in two steps that can also be called apart:
 * EncodePageThumbnail turns page bytes into thumbnail bytes, and WritePageThumbnail puts those
 * into the book's thumbnail folder. MakeThumbnail reads the page file and runs both behind an
 * exception guard. Grey pages bypass decoding, scaling and numbering, and their bytes are passed
 * on as they are.
 */
#include "pipeline/finishing/page_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/engine/entry_guard.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/page_number.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

QString PageThumbnailFilePath(const QString& bookFolder, const QString& file) {
    return PageThumbnailPath(bookFolder, file, PageFolderKind::Processed, PageSide::Whole);
}

// A grey or empty page comes back as the same cv::Mat, which shares its pixels with the argument,
// so a caller that draws on the result would change the page too.
cv::Mat PageThumbnailImage(const cv::Mat& page, int colourCode, int pageNumber, int addPageIndex, int listRowCount) {
    if (colourCode == ClrMode_gray || page.empty()) return page;
    const int w = page.cols;
    const int h = page.rows;
    // A 4000 x 3000 page becomes 200 x 150. For 10000 x 20 the short side works out as 0 and is
    // raised to 1, because cv::resize rejects an empty size.
    const int longer = std::max(w, h);
    // Integer arithmetic, so the longer side is exactly 200 pixels.
    const cv::Size size(std::max(1, w * kPageThumbnailSide / longer), std::max(1, h * kPageThumbnailSide / longer));
    qmImageObject thumbnail;
    // Area averaging suits shrinking; a page smaller than the thumbnail is enlarged instead, 100 x
    // 50 becoming 200 x 100.
    cv::resize(page, thumbnail.mat, size, 0, 0, longer > kPageThumbnailSide ? cv::INTER_AREA : cv::INTER_LINEAR);
    // The size limit of the stamp applies to the thumbnail, not the page: a 4000 x 2000 page
    // shrinks to 200 x 100, and as 100 does not exceed 100 it gets no number.
    DrawIndexToImage(&thumbnail, QString(), pageNumber, addPageIndex, listRowCount);
    return thumbnail.mat;
}

std::optional<std::vector<std::uint8_t>> EncodePageThumbnail(std::span<const std::uint8_t> page, const QString& file,
                                                             int colourCode, int pageNumber, int addPageIndex,
                                                             int listRowCount) {
    if (colourCode == ClrMode_gray) return std::vector<std::uint8_t>(page.begin(), page.end());
    // A JPEG page is decoded at the smallest DCT scale that still covers the thumbnail:
    // most of the decoding work of a full page is skipped.
    codec::DecodeOptions reduced;
    // This is a lower bound for the decoder; PageThumbnailImage then brings whatever size was
    // decoded to exactly 200.
    reduced.minLongSide = kPageThumbnailSide;
    codec::CodecError error;
    const std::string path = QFile::encodeName(file).toStdString();
    const auto decoded = codec::DecodeImage(page, codec::ImageTypeFromPath(path), path, error, reduced);
    if (!decoded) return std::nullopt;
    // Grey pages have already returned above, so the colour code passed here is fixed to make sure
    // the scaling runs. A resolution that is not positive is replaced by the default before
    // encoding.
    QmImagePtr image(qmImageFromMat(PageThumbnailImage(decoded->pixels, ClrMode_clr, pageNumber, addPageIndex, listRowCount),
                                    decoded->dpiX > 0 ? decoded->dpiX : QM_DEFAULT_DPI,
                                    decoded->dpiY > 0 ? decoded->dpiY : QM_DEFAULT_DPI));
    std::vector<std::uint8_t> encoded;
    if (!image || !codec::EncodeImage(codec::ImageTypeFromPath(path), image->mat, image->dpiX, image->dpiY,
                                      QM_DEFAULT_JPEG_QUALITY, encoded, error))
        return std::nullopt;
    return encoded;
}

bool WritePageThumbnail(const QString& bookFolder, const QString& file, std::span<const std::uint8_t> thumbnail,
                        std::string* error) {
    const QString target = PageThumbnailFilePath(bookFolder, file);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = "cannot create the folder " + QFile::encodeName(folder).toStdString();
        return false;
    }
    // A thumbnail can always be made again from its page: it is replaced atomically but
    // not synced (a sync costs more than making the thumbnail).
    return WriteFileAtomically(QFile::encodeName(target).toStdString(), thumbnail, error, {.sync = false});
}

// Holds the whole page in memory while encoding, since the span passed on only points into
// `bytes`. Nothing is written unless encoding succeeded, so an older thumbnail survives a page
// that cannot be decoded.
static bool WriteThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount) {
    if (!QFileInfo(file).isFile()) return false;
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = page.readAll();
    const auto thumbnail =
        EncodePageThumbnail({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, file,
                            colourCode, pageNumber, addPageIndex, listRowCount);
    return thumbnail && WritePageThumbnail(bookFolder, file, *thumbnail);
}

// The exception boundary: pages are finished on worker threads.
bool MakeThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount) {
    return engine::GuardEntry("MakeThumbnail", false, [&] {
        return WriteThumbnail(bookFolder, file, colourCode, pageNumber, addPageIndex, listRowCount);
    });
}

}  // namespace qm
