/*
 * Builds the still that leaves the camera: picks its message, cuts the frame, makes a QImage and
 * stamps the resolution. StillFromOwnFrame avoids the pixel copy when it can and otherwise falls
 * back to StillFromFrame.
 */
#include "pipeline/capture/still_handover.h"

#include "pipeline/capture/preview_render.h"

#include <cmath>

namespace qm::capture {

int HandoverMessageForCaptureMode(int captureMode)
{
    switch (captureMode) {
    case 0: return MsgStillInsertBefore;
    case 1: return MsgStillReplace;
    case 2: return MsgStillInsertAfter;
    case 3: return MsgStillAppend;
    case 4: return MsgProcessingPreviewStill;
    case 5: return MsgImageMergeStill;
    default: return 0;
    }
}

void StampDpi(QImage& image, int dpiX, int dpiY)
{
    // 300 dpi becomes 11811 dots per metre, which DpiOf turns back into 300.
    image.setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
}

int DpiOf(double dotsPerMeter)
{
    return int(std::lround(dotsPerMeter * 0.0254));
}

QImage StillFromFrame(const cv::Mat& frame, const QRect& cut, int dpiX, int dpiY)
{
    if (frame.empty()) return {};
    cv::Mat part = frame;
    if (!cut.isEmpty()) {
        const cv::Rect r = cv::Rect(cut.x(), cut.y(), cut.width(), cut.height()) & cv::Rect(0, 0, frame.cols, frame.rows);
        // A cut wholly outside the frame gives a null image, not the full picture.
        if (r.empty()) return {};
        part = frame(r);
    }
    QImage image = ToQImage(part);
    StampDpi(image, dpiX, dpiY);
    return image;
}

// Move the frame in: a caller that keeps its own cv::Mat raises the count to 2 and gets the
// copying path.
QImage StillFromOwnFrame(cv::Mat frame, const QRect& cut, int dpiX, int dpiY)
{
    // Shared pixels (another holder could still write them) or grey: copied as usual.
    if (frame.empty() || frame.type() != CV_8UC3 || !frame.u || frame.u->refcount != 1)
        return StillFromFrame(frame, cut, dpiX, dpiY);
    cv::Mat part = frame;
    if (!cut.isEmpty()) {
        const cv::Rect r = cv::Rect(cut.x(), cut.y(), cut.width(), cut.height()) & cv::Rect(0, 0, frame.cols, frame.rows);
        if (r.empty()) return {};
        part = frame(r);
    }
    // The QImage keeps the frame alive until its last copy is gone.
    auto* owner = new cv::Mat(part);
    frame.release();
    part.release();
    // The row step is the frame's, not the cut's: 1000 pixels cut from an unpadded 4000 pixel
    // frame still step 12000 bytes. A small cut therefore keeps the whole frame in memory.
    QImage image(owner->data, owner->cols, owner->rows, qsizetype(owner->step[0]), QImage::Format_BGR888,
                 [](void* m) { delete static_cast<cv::Mat*>(m); }, owner);
    StampDpi(image, dpiX, dpiY);
    return image;
}

}  // namespace qm::capture
