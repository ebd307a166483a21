#pragma once

// The picture edits of the batch jobs, on pictures held in memory.

#include <opencv2/core.hpp>

namespace qm {

// Rotate operations of the batch rotate job (the page's files are turned by
// RotatePageFiles).
enum BatchRotation : int {
    RotateLeft90 = 1,    // 90 degrees counter-clockwise
    RotateRight90 = 2,   // 90 degrees clockwise
    FlipUpsideDown = 3,  // about the horizontal axis
    FlipMirror = 4,      // about the vertical axis (left-right)
    Rotate180 = 5,
};

// Kinds of the batch crop job.
enum BatchCropKind : int {
    CropSetWhite = 1,  // the margins are painted white, the size stays
    CropRemove = 2,    // the margins are cut off
};

struct CropMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The cropped picture; an empty one when the picture stays as it is: unknown kind,
// negative margins, or margins that leave no pixel.
cv::Mat CropPagePicture(const cv::Mat& picture, int kind, const CropMargins& margins);

}  // namespace qm
