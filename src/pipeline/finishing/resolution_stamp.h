#pragma once

#include <QString>

namespace qm {

// Stamps the resolution DPIX x DPIY into the page file through the image codec. A
// missing file is skipped, and 96 x 96 leaves the file untouched. JPEG, PNG and BMP
// files get the values written into their encoded data, so the page is not encoded a
// second time; a TIFF (or a file without a place for them) is decoded and encoded again,
// a JPEG at its own quality. The file is replaced atomically: on failure it stays as it
// was. True when the file records the resolution afterwards.
bool ChangeDPI(const QString& file, int dpiX, int dpiY);

}  // namespace qm
