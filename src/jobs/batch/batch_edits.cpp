#include "jobs/batch/batch_edits.h"

namespace qm {

cv::Mat CropPagePicture(const cv::Mat& picture, int kind, const CropMargins& m) {
    if (m.left < 0 || m.right < 0 || m.top < 0 || m.bottom < 0) return {};
    // 64-bit sums: margins typed into a dialog must not wrap around.
    const long long keptWidth = (long long)picture.cols - m.left - m.right;
    const long long keptHeight = (long long)picture.rows - m.top - m.bottom;
    if (keptWidth <= 0 || keptHeight <= 0) return {};
    const cv::Rect kept(m.left, m.top, int(keptWidth), int(keptHeight));
    if (kind == CropRemove) return picture(kept).clone();
    if (kind != CropSetWhite) return {};
    cv::Mat out(picture.size(), picture.type(), cv::Scalar::all(255));
    picture(kept).copyTo(out(kept));
    return out;
}

}  // namespace qm
