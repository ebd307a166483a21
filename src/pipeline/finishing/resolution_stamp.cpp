#include "pipeline/finishing/resolution_stamp.h"

#include <QFile>
#include <QFileInfo>

#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "imaging/qm/qm.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

namespace {

constexpr const char* kStep = "CDlg_ImgPreview::ChangeDPI";

// JFIF APP0 right after the start of image: FF D8 FF E0, length, "JFIF\0", version,
// then the density unit (1 = dots per inch) and the two densities, big-endian.
bool StampJfifDensity(const QString& file, int dpi_x, int dpi_y) {
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray head = f.read(18);
    if (head.size() < 18 || static_cast<unsigned char>(head[0]) != 0xFF || static_cast<unsigned char>(head[1]) != 0xD8 ||
        static_cast<unsigned char>(head[2]) != 0xFF || static_cast<unsigned char>(head[3]) != 0xE0 ||
        head.mid(6, 5) != QByteArray("JFIF\0", 5))
        return false;
    const char density[5] = {1, static_cast<char>(dpi_x >> 8), static_cast<char>(dpi_x & 0xFF),
                             static_cast<char>(dpi_y >> 8), static_cast<char>(dpi_y & 0xFF)};
    return f.seek(13) && f.write(density, 5) == 5 && f.flush();
}

bool IsJpegName(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == "jpg" || suffix == "jpeg";
}

}  // namespace

static bool StampResolution(const QString& file, int dpiX, int dpiY) {
    qmWriteInfo(2, "(%s) ---CDlg_ImgPreview::ChangeDPI  start ----", kStep);
    if (!QFileInfo(file).isFile()) return false;
    if (dpiX == 96 && dpiY == 96) return false;
    if (dpiX < 1 || dpiX > 65535 || dpiY < 1 || dpiY > 65535) {
        qmWriteInfo(2, "(%s) resolution %d x %d out of range, file kept", kStep, dpiX, dpiY);
        return false;
    }
    bool stamped = IsJpegName(file) && StampJfifDensity(file, dpiX, dpiY);
    if (!stamped) {
        QmImagePtr image(qmLoadImage(file));
        stamped = image && qmSetImageProperty(image.get(), QM_IMAGE_DPI_X, dpiX) == QM_OK &&
                  qmSetImageProperty(image.get(), QM_IMAGE_DPI_Y, dpiY) == QM_OK &&
                  qmSaveImage(image.get(), file) == QM_OK;
    }
    qmWriteInfo(2, "(%s) ---CDlg_ImgPreview::ChangeDPI  end ----", kStep);
    return stamped;
}

// The exception boundary: pages are finished on worker threads.
bool ChangeDPI(const QString& file, int dpiX, int dpiY) {
    return engine::GuardEntry(kStep, false, [&] { return StampResolution(file, dpiX, dpiY); });
}

}  // namespace qm
