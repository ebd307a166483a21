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

cv::Mat PageThumbnailImage(const cv::Mat& page, int colourCode, int pageNumber, int addPageIndex, int listRowCount) {
    if (colourCode == ClrMode_gray || page.empty()) return page;
    const int w = page.cols;
    const int h = page.rows;
    const int longer = std::max(w, h);
    // Integer arithmetic, so the longer side is exactly 200 pixels.
    const cv::Size size(std::max(1, w * kPageThumbnailSide / longer), std::max(1, h * kPageThumbnailSide / longer));
    qmImageObject thumbnail;
    cv::resize(page, thumbnail.mat, size, 0, 0, longer > kPageThumbnailSide ? cv::INTER_AREA : cv::INTER_LINEAR);
    DrawIndexToImage(&thumbnail, QString(), pageNumber, addPageIndex, listRowCount);
    return thumbnail.mat;
}

static bool WriteThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount) {
    if (!QFileInfo(file).isFile()) return false;
    const QString target = PageThumbnailFilePath(bookFolder, file);
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    // A thumbnail can always be made again from its page: it is replaced atomically but
    // not synced (a sync costs more than making the thumbnail).
    const AtomicWriteOptions unsynced{.sync = false};
    if (colourCode == ClrMode_gray) {
        QFile page(file);
        return page.open(QIODevice::ReadOnly) && WriteFileAtomically(target, page.readAll(), nullptr, unsynced);
    }

    // A JPEG page is decoded at the smallest DCT scale that still covers the thumbnail:
    // most of the decoding work of a full page is skipped.
    codec::DecodeOptions reduced;
    reduced.minLongSide = kPageThumbnailSide;
    codec::CodecError error;
    const auto page = codec::ReadImageFile(QFile::encodeName(file).toStdString(), error, reduced);
    if (!page) return false;
    QmImagePtr image(qmImageFromMat(PageThumbnailImage(page->pixels, ClrMode_clr, pageNumber, addPageIndex, listRowCount),
                                    page->dpiX > 0 ? page->dpiX : QM_DEFAULT_DPI,
                                    page->dpiY > 0 ? page->dpiY : QM_DEFAULT_DPI));
    return image && codec::WriteImageFile(QFile::encodeName(target).toStdString(), image->mat, image->dpiX, image->dpiY,
                                          QM_DEFAULT_JPEG_QUALITY, error, unsynced);
}

// The exception boundary: pages are finished on worker threads.
bool MakeThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount) {
    return engine::GuardEntry("MakeThumbnail", false, [&] {
        return WriteThumbnail(bookFolder, file, colourCode, pageNumber, addPageIndex, listRowCount);
    });
}

}  // namespace qm
