#pragma once

#include <QString>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include "jobs/batch/batch_page.h"
#include "library/paths/page_paths.h"

namespace qm::test {

// A picture whose quadrants differ (dark top-left block on a light ramp), so rotations,
// flips and crops can be told apart after a JPEG round trip.
cv::Mat MarkedPicture(cv::Size size, int channels = 3);

cv::Mat ReadPicture(const QString& path);
void WritePicture(const QString& path, const cv::Mat& picture, int dpiX = 300, int dpiY = 300);
QByteArray Bytes(const QString& path);

// A book folder with pages made of kept colour copies (Source) and processed files.
struct BatchBook {
    QTemporaryDir dir;
    QString Folder() const { return dir.path(); }

    // Page "<name>.jpg": Source/<name>.jpg, its kept halves and the processed files, each
    // half `half` pixels. The processed files are `processed(source)` so a test can tell
    // a restored page from one converted again. Without `split` only _left exists.
    BatchPage AddPage(const QString& name, cv::Size half, bool split = true, int colourCode = 1);

    QString Processed(const BatchPage& page, PageSide side) const;
    QString Kept(const BatchPage& page, PageSide side) const;  // Source copies
    QString Thumbnail(const BatchPage& page, PageSide side) const;
    BatchSetup Setup(int mode) const;
};

}  // namespace qm::test
