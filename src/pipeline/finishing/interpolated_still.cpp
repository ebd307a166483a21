/*
 * Places a still, scaled and centred, on a black canvas of the nominal size and saves it.
 * ChaZhiHandle is the guarded entry, and FitIntoNominalSize does the checks, the geometry, the
 * drawing and the save in turn.
 */
#include "pipeline/finishing/interpolated_still.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

namespace {
constexpr const char* kStep = "CDlg_FileList::ChaZhiHandle";
}

static bool FitIntoNominalSize(const cv::Mat& still, int dpiX, int dpiY, const QString& file, cv::Size nominal, int jpegQuality) {
    qmWriteInfo(2, "(%s) ---ChaZhiHandle start----", kStep);
    if (still.empty() || (still.channels() != 1 && still.channels() != 3) || still.depth() != CV_8U) return false;
    // One bad side replaces both, so 5000 x 0 becomes 4416 x 3312.
    if (nominal.width <= 0 || nominal.height <= 0) nominal = cv::Size(kDefaultNominalWidth, kDefaultNominalHeight);

    cv::Mat canvas(nominal, CV_8UC3, cv::Scalar::all(0));
    qmWriteInfo(2, "(%s) --=====-PixelFormat32bppRGB=====---", kStep);
    // An 8832 x 3312 still on a 4416 x 3312 canvas has ratios 0.5 and 1. It is drawn at 4416 x
    // 1656, with an offset of (0, 828).
    const double scale = std::min(static_cast<double>(nominal.width) / still.cols,
                                  static_cast<double>(nominal.height) / still.rows);
    // Truncation can reach 0 for a very thin still: 10000 x 1 scaled by 0.4416 has height 0, which
    // the clamp lifts to 1.
    const cv::Size drawn(std::clamp(static_cast<int>(still.cols * scale), 1, nominal.width),
                         std::clamp(static_cast<int>(still.rows * scale), 1, nominal.height));
    const cv::Point offset((nominal.width - drawn.width) / 2, (nominal.height - drawn.height) / 2);
    cv::Mat colour = still;
    if (still.channels() == 1) cv::cvtColor(still, colour, cv::COLOR_GRAY2BGR);
    // The target is a view into canvas with matching size and type, so resize writes in place. A
    // one-channel source would make it allocate a separate buffer and leave the canvas black,
    // hence the conversion above.
    cv::resize(colour, canvas(cv::Rect(offset, drawn)), drawn, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);

    QDir().mkpath(QFileInfo(file).absolutePath());
    QmImagePtr image(qmImageFromMat(canvas, dpiX > 0 ? dpiX : QM_DEFAULT_DPI, dpiY > 0 ? dpiY : QM_DEFAULT_DPI));
    const bool saved = image && qmSaveImage(image.get(), file, std::clamp(jpegQuality, 0, 100)) == QM_OK;
    qmWriteInfo(2, "(%s) ---ChaZhiHandle end----", kStep);
    return saved;
}

// The exception boundary: stills are finished on worker threads.
bool ChaZhiHandle(const cv::Mat& still, int dpiX, int dpiY, const QString& file, cv::Size nominal, int jpegQuality) {
    return engine::GuardEntry("ChaZhiHandle", false,
                              [&] { return FitIntoNominalSize(still, dpiX, dpiY, file, nominal, jpegQuality); });
}

}  // namespace qm
