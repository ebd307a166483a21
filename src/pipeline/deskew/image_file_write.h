#pragma once

#include <QString>

#include <opencv2/core.hpp>

namespace qm {

// Writes the image to path (format by the extension) through a temporary file in the
// same folder that is renamed over the target only once it is complete, so a full disk
// or a failing encoder never leaves a truncated page behind. Creates the folder when
// missing. False when nothing was written; an existing file is then untouched.
bool WriteImageFileReplacing(const cv::Mat& image, const QString& path);

}  // namespace qm
