#pragma once

#include <QString>

namespace qm {

// Stamps the resolution DPIX x DPIY into the page file. A missing file is skipped, and
// 96 x 96 leaves the file untouched. A JPEG file with a JFIF header gets the values
// written into that header in place, so the page is not encoded a second time; other
// files are loaded and saved with the new resolution. True when the file was stamped.
bool ChangeDPI(const QString& file, int dpiX, int dpiY);

}  // namespace qm
