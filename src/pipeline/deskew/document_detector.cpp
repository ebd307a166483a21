#include "pipeline/deskew/document_detector.h"

#include <cmath>
#include <memory>
#include <new>

#include <opencv2/imgproc.hpp>

#include "pipeline/deskew/detector_steps.h"

namespace qm {

using namespace qm::detect;

namespace {

constexpr int kMinCornerDistance = 128;       // full-frame pixels
constexpr std::int64_t kMinDocumentPixels = 2304;  // working-image pixels
constexpr int kSingleMinThreshold = 15;
constexpr int kMultiMinThreshold = 25;

bool ValidFrame(const cv::Mat& frame) {
    return !frame.empty() && frame.depth() == CV_8U && (frame.channels() == 1 || frame.channels() == 3);
}

// The work list packs x and y into 16 bits each; a working image must also be large
// enough for the border bands and the three-pixel boundary rule.
bool UsableWorkingSize(const cv::Mat& grey) {
    return grey.cols >= 8 && grey.rows >= 8 && grey.cols <= 65535 && grey.rows <= 65535;
}

std::array<cv::Point, 4> Scaled(std::array<cv::Point, 4> q, int factor) {
    for (cv::Point& p : q) p *= factor;
    return q;
}

struct RegionShape {
    std::array<cv::Point, 4> corners{};
    float angle = 0.0f;
};

// Steps shared by both detectors once a region is labelled in the mask: boundary
// points, first corners, refinement by contour, skew angle.
bool ShapeOfRegion(const cv::Mat& mask, std::uint8_t label, const cv::Rect& bounds, RegionShape* shape,
                   cv::Mat* scratch) {
    const std::vector<cv::Point> points = BoundaryPoints(mask, label, bounds);
    if (points.empty()) return false;
    shape->corners = FindRegionCorners(points);
    RefineCornersByContour(mask, label, bounds, shape->corners, scratch);
    shape->angle = SkewAngle(shape->corners);
    return true;
}

}  // namespace

cv::Size RotatedCanvasSize(double angle, int width, int height) {
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    return {static_cast<int>(std::fabs(s * height) + std::fabs(c * width)),
            static_cast<int>(std::fabs(c * height) + std::fabs(s * width))};
}

int auto_rotate(const cv::Mat& frame, float* angle, Corners* corners, CropRect* crop) {
    if (corners == nullptr || !ValidFrame(frame)) return kDetectBadArgument;
    try {
        DetectorWorkspace& ws = ThreadWorkspace();
        WorkingImage& work = ws.work;
        PrepareWorkingImage(frame, &work);
        const cv::Mat& grey = work.grey;
        if (grey.empty() || !UsableWorkingSize(grey)) return kDetectNoDocument;

        const SearchBox box = FindBackgroundBands(work.columnSums, work.rowSums);
        const int t = OtsuThreshold(work.histogram);
        // A frame of one grey level holds no sheet (without this, every pixel above
        // level 0 would count as sheet and the whole search box would be cropped).
        if (t < 0 || (t > 0 && t < kSingleMinThreshold)) return kDetectNoDocument;

        cv::Point seed;
        if (!BrightCentroid(grey, box, t, &seed)) return kDetectNoDocument;
        if (seed.x < box.left || seed.x > box.right) seed.x = (box.left + box.right) / 2;

        cv::Mat& mask = ws.mask;
        mask.create(grey.size(), CV_8UC1);
        cv::Rect bounds;
        if (!GrowPageRegion(grey, box, t, seed, mask, ws.List(grey.total()), &bounds)) return kDetectNoSeed;

        RegionShape shape;
        if (!ShapeOfRegion(mask, 0, bounds, &shape, &ws.binary)) return kDetectNoDocument;

        const std::array<cv::Point, 4> full = Scaled(shape.corners, work.factor);
        const CropRect rect = CropOnRotatedCanvas(full, shape.angle, frame.cols, frame.rows);
        const Corners ordered = OrderCornersByPolarAngle(full);
        if (CornersTooClose(ordered, kMinCornerDistance)) return kDetectNoDocument;

        *corners = ordered;
        if (angle != nullptr) *angle = shape.angle;
        if (crop != nullptr) *crop = rect;
        return kDetectOk;
    } catch (const std::bad_alloc&) {
        return kDetectNoMemory;
    } catch (const cv::Exception&) {
        return kDetectNoMemory;
    }
}

int multiAutoRotate(const cv::Mat& frame, std::vector<DetectedDocument>* documents) {
    if (documents == nullptr || !ValidFrame(frame)) return kDetectBadArgument;
    documents->clear();
    try {
        DetectorWorkspace& ws = ThreadWorkspace();
        WorkingImage& work = ws.work;
        PrepareWorkingImage(frame, &work);
        const cv::Mat& grey = work.grey;
        if (grey.empty() || !UsableWorkingSize(grey)) return kDetectNoDocument;

        const SearchBox box = FindBackgroundBands(work.columnSums, work.rowSums);
        const int t = OtsuThreshold(work.histogram);
        if (t < kMultiMinThreshold) return kDetectNoDocument;

        const int w = grey.cols;
        const std::int64_t stride = w;
        cv::Mat& mask = ws.mask;
        mask.create(grey.size(), CV_8UC1);
        mask.setTo(0);
        std::uint8_t* m = mask.data;
        // Bright pixels, with dark strokes of one or two pixels closed over: a seal ring
        // or a heading that runs to the sheet's edge would otherwise cut a small sheet
        // into pieces that are each too small to count as a document.
        cv::Mat& bright_mask = ws.binary;
        cv::compare(grey, t, bright_mask, cv::CMP_GT);
        cv::morphologyEx(bright_mask, bright_mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
        const std::uint8_t* b = bright_mask.data;
        // One list for all components: each component's pixels stay in it while its
        // growth runs (breadth first), so relabelling needs no second pass.
        std::uint32_t* list = ws.List(grey.total());

        const std::int64_t upper_limit = (box.top + 1) * stride;
        const std::int64_t lower_limit = box.bottom * stride;
        std::vector<RegionShape> shapes;
        cv::Mat contour_scratch;
        for (int sy = box.top; sy < box.bottom && shapes.size() < kMaxDocuments; ++sy) {
            for (int sx = box.left; sx < box.right && shapes.size() < kMaxDocuments; ++sx) {
                const std::int64_t start = sy * stride + sx;
                if (b[start] == 0 || m[start] != 0) continue;

                size_t head = 0;
                size_t tail = 0;
                int x0 = sx, y0 = sy, x1 = sx, y1 = sy;
                auto visit = [&](int x, int y) {
                    m[y * stride + x] = 1;
                    list[tail++] = (static_cast<std::uint32_t>(y) << 16) | static_cast<std::uint32_t>(x);
                };
                visit(sx, sy);
                while (head < tail) {
                    const std::uint32_t packed = list[head++];
                    const int x = static_cast<int>(packed & 0xffffu);
                    const int y = static_cast<int>(packed >> 16);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                    const std::int64_t idx = y * stride + x;
                    if (x > box.left + 1 && m[idx - 1] == 0 && b[idx - 1] != 0) visit(x - 1, y);
                    if (x + 1 < box.right && m[idx + 1] == 0 && b[idx + 1] != 0) visit(x + 1, y);
                    if (idx > upper_limit && m[idx - stride] == 0 && b[idx - stride] != 0) visit(x, y - 1);
                    if (idx + stride < lower_limit && m[idx + stride] == 0 && b[idx + stride] != 0) visit(x, y + 1);
                }
                if (static_cast<std::int64_t>(tail) <= kMinDocumentPixels) continue;

                const auto label = static_cast<std::uint8_t>(shapes.size() + 2);
                for (size_t i = 0; i < tail; ++i) {
                    const std::uint32_t packed = list[i];
                    m[static_cast<std::int64_t>(packed >> 16) * stride + (packed & 0xffffu)] = label;
                }
                RegionShape shape;
                if (ShapeOfRegion(mask, label, cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1), &shape, &contour_scratch))
                    shapes.push_back(shape);
            }
        }
        if (shapes.empty()) return kDetectNoDocument;

        std::vector<std::array<cv::Point, 4>> corner_lists;
        for (const RegionShape& s : shapes) corner_lists.push_back(s.corners);
        for (int index : RemoveNestedDocuments(corner_lists)) {
            const RegionShape& s = shapes[static_cast<size_t>(index)];
            DetectedDocument doc;
            const std::array<cv::Point, 4> full = Scaled(s.corners, work.factor);
            doc.angle = s.angle;
            doc.crop = CropOnRotatedCanvas(full, s.angle, frame.cols, frame.rows);
            doc.corners = OrderCornersByPolarAngle(full);
            documents->push_back(doc);
        }
        return kDetectOk;
    } catch (const std::bad_alloc&) {
        documents->clear();
        return kDetectNoMemory;
    } catch (const cv::Exception&) {
        documents->clear();
        return kDetectNoMemory;
    }
}

int image_rotate_crop(const cv::Mat& src, cv::Mat& dst, float angle, const CropRect& crop) {
    if (src.empty() || dst.empty()) return 1;
    if (crop.left < 0 || crop.top < 0 || crop.right < crop.left || crop.bottom < crop.top) return 1;
    if (dst.cols != crop.width() || dst.rows != crop.height() || dst.type() != src.type()) return 1;
    try {
        const int w = src.cols;
        const int h = src.rows;
        const cv::Size canvas = RotatedCanvasSize(angle, w, h);
        const double degrees = angle * 180.0 / 3.1415926;
        cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2 + 0.5), static_cast<float>(h / 2 + 0.5)),
                                                 degrees, 1.0);
        // Shift onto the middle of the canvas, then so that the crop rectangle's corner
        // is the origin: warping straight into the destination gives the crop of the
        // rotated canvas without building the whole canvas. Canvas area outside the
        // frame, and any part of the rectangle beyond the canvas, stays black.
        matrix.at<double>(0, 2) += (canvas.width - w) / 2 - crop.left;
        matrix.at<double>(1, 2) += (canvas.height - h) / 2 - crop.top;
        cv::warpAffine(src, dst, matrix, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        return 0;
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (const cv::Exception&) {
        return 2;
    }
}

}  // namespace qm
