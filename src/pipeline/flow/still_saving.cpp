/*
 * Writes a captured still to disk by one of two writers, plain or interpolating, and then composes
 * the seal into the written file. SaveCapturedStill wraps the work in the engine's entry guard.
 * SealApplies is shared with the pipeline, which uses it to tell whether the file still matches
 * the picture in memory.
 */
#include "pipeline/flow/still_saving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "imaging/codec/image_codec.h"
#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "pipeline/finishing/interpolated_still.h"

namespace qm {

namespace {

constexpr const char* kStep = "CDlg_FileList::SaveImage_ByTimestamp";

// The checks form one chain, so a failure leaves `saved` false and skips the seal. `error` may be
// null, hence the test before each message.
bool Save(const cv::Mat& still, const QString& path, const StillSaving& saving, QString* error) {
    qmWriteInfo(2, "(%s) ---SaveImage_ByTimestamp start----", kStep);
    bool saved = false;
    if (still.empty()) {
        if (error) *error = QStringLiteral("no picture");
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) *error = QStringLiteral("the folder %1 cannot be created").arg(QFileInfo(path).absolutePath());
    } else if (saving.interpolate) {
        saved = ChaZhiHandle(still, saving.dpiX, saving.dpiY, path, saving.nominalSize, saving.jpegQuality);
        if (!saved && error) *error = QStringLiteral("%1 cannot be written").arg(path);
    } else {
        qmWriteInfo(2, "SaveImageEx begin imageW:%d imageH:%d", still.cols, still.rows);
        codec::CodecError why;
        // Quality is forced into 1 to 100 for this writer: 0 becomes 1 and 150 becomes 100.
        saved = codec::WriteImageFile(QFile::encodeName(path).toStdString(), still, saving.dpiX, saving.dpiY,
                                      std::clamp(saving.jpegQuality, 1, 100), why);
        if (!saved && error) *error = QString::fromStdString(why.text);
    }
    // The seal goes into the file at `path`, so it has to follow a successful write. The still in
    // memory stays without it.
    if (saved && SealApplies(saving.seal)) ImageSealComposition(path, saving.seal);
    qmWriteInfo(2, "(%s) ---SaveImage_ByTimestamp end----", kStep);
    qmWriteInfo(2, "SaveImage_ByTimestamp end ret: %d", saved ? 1 : 0);
    return saved;
}

}  // namespace

bool SealApplies(const SealCompositionState& seal) {
    return !seal.imageMergeFlag && seal.sealEnabled && seal.viewMode == 1 && seal.sealShown && !seal.seal.empty();
}

bool SaveCapturedStill(const cv::Mat& still, const QString& path, const StillSaving& saving, QString* error) {
    return engine::GuardEntry("SaveCapturedStill", false, [&] { return Save(still, path, saving, error); });
}

}  // namespace qm
