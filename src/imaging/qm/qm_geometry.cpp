// In-place geometry of image handles, copies between images and display images.
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

using namespace qm::detail;

namespace {

// Intersects the rectangle with the image and returns false when nothing is left, including for
// empty or reversed rectangles. On a 100 × 100 image, (-10, -10, 20, 20) becomes x 0, y 0, 20 wide
// and 20 high.
bool clipRect(const qmRect& r, const cv::Mat& m, cv::Rect& out)
{
    const cv::Rect wanted(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (wanted.width <= 0 || wanted.height <= 0)
        return false;
    out = wanted & cv::Rect(0, 0, m.cols, m.rows);
    return out.width > 0 && out.height > 0;
}

// With matching channels the result shares the pixels of m instead of copying them, so callers
// must treat it as read-only.
cv::Mat withChannels(const cv::Mat& m, int channels)
{
    if (m.channels() == channels)
        return m;
    cv::Mat converted;
    cv::cvtColor(m, converted, channels == 1 ? cv::COLOR_BGR2GRAY : cv::COLOR_GRAY2BGR);
    return converted;
}

}  // namespace

int qmResizeImage(QMIMAGE image, const qmSize* size, int interpolation)
{
    if (!image || image->mat.empty() || !size)
        return fail(QM_ERR_ARGUMENT, "no image or size");
    if (size->width <= 0 || size->height <= 0 || size->width > QM_MAX_IMAGE_SIDE ||
        size->height > QM_MAX_IMAGE_SIDE)
        return fail(QM_ERR_ARGUMENT, "size out of range");
    if (size->width == image->mat.cols && size->height == image->mat.rows)
        return QM_OK;
    // Area averaging is used only when neither side grows. 100 × 200 to 200 × 100 shrinks one side
    // but enlarges the other and so is bilinear.
    const bool shrinking = size->width <= image->mat.cols && size->height <= image->mat.rows;
    const int mode = interpolation == 1 ? cv::INTER_NEAREST : (shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::Mat resized;
    cv::resize(image->mat, resized, cv::Size(size->width, size->height), 0, 0, mode);
    // The handle stays the same but its pixel memory is replaced, so a row pointer taken earlier
    // must be fetched again. The resolution is left as it was.
    image->mat = std::move(resized);
    return QM_OK;
}

int qmRotateImage(QMIMAGE image, float degrees, int, int, int)
{
    if (!image || image->mat.empty())
        return fail(QM_ERR_ARGUMENT, "no image");
    if (!std::isfinite(degrees))
        return fail(QM_ERR_ARGUMENT, "angle is not a number");
    // Brings the angle into one clockwise turn: -90 becomes 270, which is three quarter turns and
    // so ends in the counter-clockwise case below.
    double turn = std::fmod(double(degrees), 360.0);
    if (turn < 0)
        turn += 360.0;
    // Quarter turns are exact pixel moves; the resolution follows the axes.
    const double quarters = turn / 90.0;
    if (std::abs(quarters - std::round(quarters)) < 1e-9) {
        // The % 4 is needed because an angle just below 360, such as a tiny negative one after the
        // addition above, rounds to 4 quarters and must count as no turn.
        switch (int(std::lround(quarters)) % 4) {
        case 0: return QM_OK;
        case 1: cv::rotate(image->mat, image->mat, cv::ROTATE_90_CLOCKWISE); break;
        case 2: cv::rotate(image->mat, image->mat, cv::ROTATE_180); return QM_OK;
        case 3: cv::rotate(image->mat, image->mat, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        }
        // Reached only by the 90 and 270 degree cases, where width and height change places; 0 and
        // 180 degrees return earlier.
        std::swap(image->dpiX, image->dpiY);
        return QM_OK;
    }
    const double w = image->mat.cols, h = image->mat.rows;
    const double rad = turn * CV_PI / 180.0;
    const double c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    // The tiny tolerance keeps float noise from adding a pixel row.
    const int newW = int(std::ceil(w * c + h * s - 1e-6));
    const int newH = int(std::ceil(w * s + h * c - 1e-6));
    if (newW > QM_MAX_IMAGE_SIDE || newH > QM_MAX_IMAGE_SIDE)
        return fail(QM_ERR_TOO_LARGE, "rotated image would exceed the size limit");
    // OpenCV turns counter-clockwise for positive angles in image coordinates.
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2d((w - 1) / 2.0, (h - 1) / 2.0), -turn, 1.0);
    // The matrix turns about the centre of the old image; this shift moves that centre to the
    // middle of the new canvas. 100 × 50 at 45 degrees needs 107 × 107 (150 × 0.7071 = 106.07,
    // rounded up), so x shifts by 53 - 49.5 = 3.5 and y by 53 - 24.5 = 28.5.
    m.at<double>(0, 2) += (newW - 1) / 2.0 - (w - 1) / 2.0;
    m.at<double>(1, 2) += (newH - 1) / 2.0 - (h - 1) / 2.0;
    cv::Mat rotated;
    cv::warpAffine(image->mat, rotated, m, cv::Size(newW, newH), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(255));
    image->mat = std::move(rotated);
    return QM_OK;
}

QImage qmCreateDIB(QMIMAGE image)
{
    if (!image || image->mat.empty()) {
        fail(QM_ERR_ARGUMENT, "no image");
        return {};
    }
    const cv::Mat& m = image->mat;
    QImage out;
    if (m.channels() == 1) {
        out = QImage(m.cols, m.rows, QImage::Format_Grayscale8);
        // Copied row by row because QImage pads its rows to 4 bytes, so the two strides can
        // differ.
        for (int y = 0; y < m.rows; ++y)
            std::memcpy(out.scanLine(y), m.ptr(y), size_t(m.cols));
    } else {
        out = QImage(m.cols, m.rows, QImage::Format_RGB888);
        // The view wraps the QImage's own memory with its padded stride. Since size and type
        // already fit, cvtColor writes straight into it and does not allocate another matrix.
        cv::Mat view(m.rows, m.cols, CV_8UC3, out.bits(), size_t(out.bytesPerLine()));
        cv::cvtColor(m, view, cv::COLOR_BGR2RGB);
    }
    // QImage counts dots per metre and an inch is 0.0254 m: 96 dpi becomes 3780.
    out.setDotsPerMeterX(int(std::lround(image->dpiX / 0.0254)));
    out.setDotsPerMeterY(int(std::lround(image->dpiY / 0.0254)));
    return out;
}

int qmBlendImage(QMIMAGE target, const qmRect* targetRect, QMIMAGE source, const qmRect* sourceRect,
                 int, int)
{
    if (!target || !source || !targetRect || !sourceRect || target->mat.empty() || source->mat.empty())
        return fail(QM_ERR_ARGUMENT, "no image or rectangle");
    cv::Rect from, to;
    if (!clipRect(*sourceRect, source->mat, from) || !clipRect(*targetRect, target->mat, to))
        return fail(QM_ERR_ARGUMENT, "rectangle outside the image");
    // A rectangle cut by the clip keeps its scale: map the clipped target back into
    // the source so nothing is stretched.
    const double sx = double(sourceRect->right - sourceRect->left) / (targetRect->right - targetRect->left);
    const double sy = double(sourceRect->bottom - sourceRect->top) / (targetRect->bottom - targetRect->top);
    // A source of 0..100 drawn to target x -50..150 has sx 0.5. The visible target starts at 0 and
    // is 150 wide, so it maps to source x 25 with width 75.
    const cv::Rect2d mapped(sourceRect->left + (to.x - targetRect->left) * sx,
                            sourceRect->top + (to.y - targetRect->top) * sy, to.width * sx, to.height * sy);
    // Rounds outward to whole pixels so that partly covered edge pixels are included, then cuts to
    // the source area, since rounding could step outside it.
    const cv::Rect srcArea = cv::Rect(cv::Point(int(std::floor(mapped.x)), int(std::floor(mapped.y))),
                                      cv::Point(int(std::ceil(mapped.x + mapped.width)),
                                                int(std::ceil(mapped.y + mapped.height)))) &
                             from;
    if (srcArea.width <= 0 || srcArea.height <= 0)
        return fail(QM_ERR_ARGUMENT, "rectangle outside the image");
    cv::Mat part = withChannels(source->mat(srcArea), target->mat.channels());
    // dst is a window onto the target's pixels, not a copy. Both branches below find it with the
    // right size and type and so write into the target image itself; that is why the channels are
    // converted first.
    cv::Mat dst = target->mat(to);
    if (part.size() == dst.size())
        part.copyTo(dst);
    else
        cv::resize(part, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
    return QM_OK;
}
