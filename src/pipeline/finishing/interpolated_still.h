#pragma once

#include <QString>

#include <opencv2/core.hpp>

namespace qm {

// The nominal still size used when the camera model list has no entry.
inline constexpr int kDefaultNominalWidth = 4416;
inline constexpr int kDefaultNominalHeight = 3312;

// Writes the still fitted into a black picture of the camera model's nominal size
// (scaled by the smaller of the two ratios, centred) as a JPEG of the given quality
// and resolution. A nominal size that is not positive uses 4416 x 3312. True when the
// file was written.
bool ChaZhiHandle(const cv::Mat& still, int dpiX, int dpiY, const QString& file, cv::Size nominal, int jpegQuality);

}  // namespace qm
