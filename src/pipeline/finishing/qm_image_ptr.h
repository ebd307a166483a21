#pragma once

#include <memory>

#include "imaging/qm/qm.h"

namespace qm {

// Owns a QMIMAGE and releases it on every exit.
struct QmImageRelease {
    void operator()(QMIMAGE image) const { qmReleaseImage(image); }
};
using QmImagePtr = std::unique_ptr<qmImageObject, QmImageRelease>;

}  // namespace qm
