#include "pipeline/finishing/page_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/engine/entry_guard.h"
#include "library/paths/file_thumbnail.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/page_number.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

QString PageThumbnailFilePath(const QString& bookFolder, const QString& file) {
    return PageThumbnailPath(bookFolder, file, PageFolderKind::Processed, PageSide::Whole);
}

namespace {

// A JPEG decoded at n/8 of its size has ceil(side * n / 8) pixels a side; the last one
// may lie mostly beyond the page, and shrinking it with the rest would stretch the
// thumbnail by up to a pixel. It is left out when less than half of it is on the page.
cv::Mat MostlyOnThePage(const cv::Mat& reduced, cv::Size pageSize) {
    const auto kept = [](int side, int n) { return std::max(1, (side * n + 4) / 8); };
    for (int n = 1; n < 8; ++n)
        if ((pageSize.width * n + 7) / 8 == reduced.cols && (pageSize.height * n + 7) / 8 == reduced.rows)
            return reduced(cv::Rect(0, 0, kept(pageSize.width, n), kept(pageSize.height, n)));
    return reduced;
}

// The numbered thumbnail of a page of `pageSize` from `picture`, the page itself or a
// reduced decode of it: the size follows the page, not the decode's rounded sides.
cv::Mat NumberedThumbnail(const cv::Mat& picture, cv::Size pageSize, int pageNumber, int addPageIndex, int listRowCount) {
    const int longer = std::max(pageSize.width, pageSize.height);
    // Integer arithmetic, so the longer side is exactly 200 pixels.
    const cv::Size size(std::max(1, pageSize.width * kPageThumbnailSide / longer),
                        std::max(1, pageSize.height * kPageThumbnailSide / longer));
    qmImageObject thumbnail;
    thumbnail.mat = ShrinkToThumbnail(picture.size() == pageSize ? picture : MostlyOnThePage(picture, pageSize), size);
    DrawIndexToImage(&thumbnail, QString(), pageNumber, addPageIndex, listRowCount);
    return thumbnail.mat;
}

// The same, encoded in the format of `path`.
std::optional<std::vector<std::uint8_t>> EncodeThumbnailOf(const cv::Mat& picture, cv::Size pageSize, int dpiX, int dpiY,
                                                           const std::string& path, int pageNumber, int addPageIndex,
                                                           int listRowCount) {
    QmImagePtr image(qmImageFromMat(NumberedThumbnail(picture, pageSize, pageNumber, addPageIndex, listRowCount),
                                    dpiX > 0 ? dpiX : QM_DEFAULT_DPI, dpiY > 0 ? dpiY : QM_DEFAULT_DPI));
    std::vector<std::uint8_t> encoded;
    codec::CodecError error;
    if (!image || !codec::EncodeImage(codec::ImageTypeFromPath(path), image->mat, image->dpiX, image->dpiY,
                                      QM_DEFAULT_JPEG_QUALITY, encoded, error))
        return std::nullopt;
    return encoded;
}

}  // namespace

cv::Mat PageThumbnailImage(const cv::Mat& page, int colourCode, int pageNumber, int addPageIndex, int listRowCount) {
    if (colourCode == ClrMode_gray || page.empty()) return page;
    return NumberedThumbnail(page, page.size(), pageNumber, addPageIndex, listRowCount);
}

std::optional<std::vector<std::uint8_t>> EncodePageThumbnail(std::span<const std::uint8_t> page, const QString& file,
                                                             int colourCode, int pageNumber, int addPageIndex,
                                                             int listRowCount) {
    if (colourCode == ClrMode_gray) return std::vector<std::uint8_t>(page.begin(), page.end());
    // A JPEG page is decoded at the smallest DCT scale that still covers the thumbnail:
    // most of the decoding work of a full page is skipped.
    codec::DecodeOptions reduced;
    reduced.minLongSide = kPageThumbnailSide;
    codec::CodecError error;
    const std::string path = QFile::encodeName(file).toStdString();
    const auto decoded = codec::DecodeImage(page, codec::ImageTypeFromPath(path), path, error, reduced);
    if (!decoded) return std::nullopt;
    return EncodeThumbnailOf(decoded->pixels, decoded->fullSize, decoded->dpiX, decoded->dpiY, path, pageNumber,
                             addPageIndex, listRowCount);
}

std::optional<std::vector<std::uint8_t>> EncodePageThumbnailFrom(const cv::Mat& picture, int dpiX, int dpiY,
                                                                 std::span<const std::uint8_t> page, const QString& file,
                                                                 int colourCode, int pageNumber, int addPageIndex,
                                                                 int listRowCount) {
    if (colourCode == ClrMode_gray) return std::vector<std::uint8_t>(page.begin(), page.end());
    if (picture.empty()) return std::nullopt;
    return EncodeThumbnailOf(picture, picture.size(), dpiX, dpiY, QFile::encodeName(file).toStdString(), pageNumber,
                             addPageIndex, listRowCount);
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
