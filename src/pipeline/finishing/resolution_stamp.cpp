/*
 * Passes a page file to the codec to record its resolution, with log lines around the work and an
 * exception guard that turns a throw into false.
 */
#include "pipeline/finishing/resolution_stamp.h"

#include <QFile>
#include <QFileInfo>

#include "imaging/codec/image_codec.h"
#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"

namespace qm {

namespace {

constexpr const char* kStep = "CDlg_ImgPreview::ChangeDPI";

}  // namespace

static bool StampResolution(const QString& file, int dpiX, int dpiY) {
    qmWriteInfo(2, "(%s) ---CDlg_ImgPreview::ChangeDPI  start ----", kStep);
    if (!QFileInfo(file).isFile()) return false;
    // The result is false here although nothing failed, so a caller cannot read false as an error
    // by itself; this return also skips the closing log line.
    if (dpiX == 96 && dpiY == 96) return false;
    codec::CodecError error;
    const bool stamped = codec::StampResolution(QFile::encodeName(file).toStdString(), dpiX, dpiY, error);
    if (!stamped) qmWriteInfo(2, "(%s) %s; file kept", kStep, error.text.c_str());
    qmWriteInfo(2, "(%s) ---CDlg_ImgPreview::ChangeDPI  end ----", kStep);
    return stamped;
}

// The exception boundary: pages are finished on worker threads.
bool ChangeDPI(const QString& file, int dpiX, int dpiY) {
    return engine::GuardEntry(kStep, false, [&] { return StampResolution(file, dpiX, dpiY); });
}

}  // namespace qm
