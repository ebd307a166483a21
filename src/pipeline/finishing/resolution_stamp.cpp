#include "pipeline/finishing/resolution_stamp.h"

#include <QFile>
#include <QFileInfo>

#include "imaging/codec/image_codec.h"
#include "imaging/log/qm_log.h"

namespace qm {

namespace {

constexpr const char* kStep = "CDlg_ImgPreview::ChangeDPI";

}  // namespace

bool ChangeDPI(const QString& file, int dpiX, int dpiY) {
    qmWriteInfo(2, "(%s) ---CDlg_ImgPreview::ChangeDPI  start ----", kStep);
    if (!QFileInfo(file).isFile()) return false;
    if (dpiX == 96 && dpiY == 96) return false;
    codec::CodecError error;
    const bool stamped = codec::StampResolution(QFile::encodeName(file).toStdString(), dpiX, dpiY, error);
    if (!stamped) qmWriteInfo(2, "(%s) %s; file kept", kStep, error.text.c_str());
    qmWriteInfo(2, "(%s) ---CDlg_ImgPreview::ChangeDPI  end ----", kStep);
    return stamped;
}

}  // namespace qm
