#include "pipeline/finishing/page_thumbnail.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/file_replace.h"
#include "pipeline/finishing/page_number.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

QString PageThumbnailFilePath(const QString& bookFolder, const QString& file) {
    return PageThumbnailPath(bookFolder, file, PageFolderKind::Processed, PageSide::Whole);
}

static bool WriteThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount) {
    if (!QFileInfo(file).isFile()) return false;
    const QString target = PageThumbnailFilePath(bookFolder, file);
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    if (colourCode == ClrMode_gray) return CopyFileReplacing(file, target);

    QmImagePtr image(qmLoadImage(file));
    if (!image) return false;
    const int w = image->mat.cols;
    const int h = image->mat.rows;
    const int longer = std::max(w, h);
    // Integer arithmetic, so the longer side is exactly 200 pixels.
    const cv::Size size(std::max(1, w * kPageThumbnailSide / longer), std::max(1, h * kPageThumbnailSide / longer));
    cv::Mat scaled;
    cv::resize(image->mat, scaled, size, 0, 0, longer > kPageThumbnailSide ? cv::INTER_AREA : cv::INTER_LINEAR);
    image->mat = scaled;
    DrawIndexToImage(image.get(), QString(), pageNumber, addPageIndex, listRowCount);
    return qmSaveImage(image.get(), target) == QM_OK;
}

// The exception boundary: pages are finished on worker threads.
bool MakeThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount) {
    return engine::GuardEntry("MakeThumbnail", false, [&] {
        return WriteThumbnail(bookFolder, file, colourCode, pageNumber, addPageIndex, listRowCount);
    });
}

}  // namespace qm
