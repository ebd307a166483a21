#include "imaging/scene/book_scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "imaging/scene/camera_effects.h"
#include "imaging/scene/gui_support.h"
#include "imaging/scene/paper_ageing.h"

namespace qm::scene {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::size_t sideIndex(PageSide side) { return side == PageSide::Left ? 0 : 1; }

// Where everything of the book lies in the texture that is wrapped over the surface:
// columns run along the unrolled distance from the fold (left side negative), rows
// along the book's Y. One texture pixel per flat page pixel.
struct TextureLayout {
    // Must be set before buildTexture runs, which reads it to size the texture and fills in the
    // other fields.
    double pxPerMm = 1;
    double originU = 0;    // U (mm) of texture column -0.5 (left edge of column 0)
    double originV = 0;    // V (mm) of texture row -0.5
    cv::Size size;
    cv::Point pageOrigin[2];  // texture pixel of each page's top-left pixel

    // The half pixel puts pixel centres at integers, as cv::remap expects. With 10 px per mm and
    // originU = -158, the left page's outer edge at u = -150 gives 8 * 10 - 0.5 = 79.5, the left
    // border of column 80, where that page begins.
    cv::Point2f toTexture(double u, double v) const {
        return {static_cast<float>((u - originU) * pxPerMm - 0.5), static_cast<float>((v - originV) * pxPerMm - 0.5)};
    }
};

// The geometry works with unsigned distances per side, so the sign is taken off and put back here.
// X = 0 counts as right. On a side without a page there is no curve to unroll, and plain distance
// is used for the strip of cover there.
double unrolled(const BookGeometry& geometry, double bx) {
    const PageSide side = bx < 0 ? PageSide::Left : PageSide::Right;
    const double along = geometry.hasSide(side) ? geometry.arcFromGutter(side, std::abs(bx)) : std::abs(bx);
    return bx < 0 ? -along : along;
}

cv::Scalar coverColour(SceneRandom& random) {
    static const cv::Scalar colours[] = {{38, 36, 112}, {86, 46, 28}, {34, 54, 86}, {44, 74, 42}, {34, 32, 34}, {60, 90, 120}};
    // The range covers the six entries of the table, so the upper bound has to change together
    // with the table.
    return colours[random.integer(0, 5)];
}

// Page-stack edges: many thin paper edges side by side, parallel to the page edge.
// `tint` is the paper's age (agedPaperTint).
void paintStack(cv::Mat& texture, cv::Rect band, bool vertical, cv::Scalar tint, SceneRandom& random) {
    band &= cv::Rect(0, 0, texture.cols, texture.rows);
    if (band.empty()) return;
    const int count = vertical ? band.width : band.height;
    for (int i = 0; i < count; ++i) {
        const double shade = random.uniform(0.72, 0.95);
        const cv::Scalar colour(200 * shade * tint[0], 212 * shade * tint[1], 220 * shade * tint[2]);
        const cv::Rect line = vertical ? cv::Rect(band.x + i, band.y, 1, band.height) : cv::Rect(band.x, band.y + i, band.width, 1);
        texture(line).setTo(colour);
    }
}

cv::Mat buildTexture(const BookGeometry& geometry, const std::vector<ScenePage>& pages, TextureLayout& layout,
                     cv::Mat& labels, cv::Scalar paperTint, SceneRandom& random) {
    const double d = layout.pxPerMm;
    const BookShape& shape = geometry.shape();
    const double margin = shape.stackEdgeMm + shape.coverMarginMm;
    const double leftExtent = geometry.hasSide(PageSide::Left) ? shape.pageSizeMm.width + margin : shape.coverMarginMm;
    const double rightExtent = geometry.hasSide(PageSide::Right) ? shape.pageSizeMm.width + margin : shape.coverMarginMm;
    // Whole pixels on every side of the pages, so the flat images land on the pixel grid.
    const int leftPx = static_cast<int>(std::ceil(leftExtent * d - 1e-6));
    const int rightPx = static_cast<int>(std::ceil(rightExtent * d - 1e-6));
    const int marginPx = static_cast<int>(std::ceil(margin * d - 1e-6));
    layout.originU = -leftPx / d;
    layout.originV = geometry.blockTopMm() - marginPx / d;
    const int heightPx = static_cast<int>(std::lround((geometry.blockBottomMm() - geometry.blockTopMm()) * d)) + 2 * marginPx;
    layout.size = cv::Size(leftPx + rightPx, heightPx);

    SceneRandom paint(random.next());
    cv::Mat texture(layout.size, CV_8UC3, coverColour(paint));
    labels = cv::Mat::zeros(layout.size, CV_8UC1);
    const int stackPx = static_cast<int>(std::lround(shape.stackEdgeMm * d));
    for (const ScenePage& page : pages) {
        const cv::Size pageSize = page.flat.image.size();
        const cv::Point origin(page.side == PageSide::Left ? leftPx - pageSize.width : leftPx,
                               static_cast<int>(std::lround((geometry.pageTopMm(page.side) - layout.originV) * d)));
        layout.pageOrigin[sideIndex(page.side)] = origin;
        if (stackPx > 0) {
            const int outerX = page.side == PageSide::Left ? origin.x - stackPx : origin.x + pageSize.width;
            const int innerX = page.side == PageSide::Left ? origin.x - stackPx : origin.x;
            paintStack(texture, cv::Rect(outerX, origin.y - stackPx, stackPx, pageSize.height + 2 * stackPx), true, paperTint, paint);
            paintStack(texture, cv::Rect(innerX, origin.y - stackPx, pageSize.width + stackPx, stackPx), false, paperTint, paint);
            paintStack(texture, cv::Rect(innerX, origin.y + pageSize.height, pageSize.width + stackPx, stackPx), false, paperTint, paint);
        }
        const cv::Rect where(origin, pageSize);
        page.flat.image.copyTo(texture(where));
        labels(where).setTo(page.side == PageSide::Left ? 1 : 2);
    }
    return texture;
}

struct Finger {
    std::vector<cv::Point2f> outline;  // camera pixels
    cv::Point2f tip, base;             // camera pixels along the axis
    // Projected width measured across the tip. It scales the shadow, the rounding and the nail, so
    // a finger looks alike at any output size.
    double widthPx = 0;
};

// A finger lying over the outer edge of a page, pointing in, seen from above.
Finger makeFinger(const BookGeometry& geometry, PageSide side, double yMm, SceneRandom& random) {
    // The geometry returns the unsigned distance, so the left fore-edge needs a minus sign. On a
    // right page with its edge at 140, angle 0 and 15 mm on the page, the tip lies at X = 125 and
    // an 80 mm finger has its base at X = 205.
    const double edge = geometry.foreEdgeX(side) * (side == PageSide::Left ? -1 : 1);
    const double inward = side == PageSide::Left ? 1.0 : -1.0;
    const double angle = random.uniform(-0.35, 0.35);
    const cv::Point2d dir(inward * std::cos(angle), std::sin(angle));
    const double onPage = random.uniform(12, 22), length = random.uniform(70, 90), width = random.uniform(15, 19);
    const cv::Point2d tip(edge + dir.x * onPage, yMm + dir.y * onPage);
    const cv::Point2d normal(-dir.y, dir.x);
    Finger finger;
    // Points are raised 7 mm above whatever lies below them, be it page, stack, cover or desk, so
    // the finger sinks towards the desk once it has left the book.
    auto lifted = [&](cv::Point2d p) {
        const double z = geometry.surfaceHeight(p.x, p.y) + 7.0;
        return cv::Point2f(geometry.project({p.x, p.y, z}));
    };
    // Rounded tip, straight sides running out beyond the book.
    const int arc = 14;
    for (int i = 0; i <= arc; ++i) {
        const double a = -kPi / 2 + kPi * i / arc;
        // The tip point is the centre of the rounded end, not its foremost point: the outline
        // reaches 0.9 of half the width further in.
        const cv::Point2d p = tip + dir * (std::cos(a) * width / 2) * 0.9 + normal * (std::sin(a) * width / 2);
        finger.outline.push_back(lifted(p));
    }
    const int side_steps = 10;
    // The half width grows linearly to 1.1 times its value at the base. The second loop runs
    // backwards so that the outline returns to its first point.
    for (int i = 1; i <= side_steps; ++i) finger.outline.push_back(lifted(tip - dir * (length * i / side_steps) + normal * (width / 2) * (1 + 0.1 * i / side_steps)));
    for (int i = side_steps; i >= 1; --i) finger.outline.push_back(lifted(tip - dir * (length * i / side_steps) - normal * (width / 2) * (1 + 0.1 * i / side_steps)));
    finger.tip = lifted(tip);
    finger.base = lifted(tip - dir * length);
    finger.widthPx = cv::norm(lifted(tip + normal * (width / 2)) - lifted(tip - normal * (width / 2)));
    return finger;
}

// Blends one finger and its shadow into the image and sets the finger's pixels in the mask to 255.
// Earlier mask content is kept, so several fingers can share one mask.
void drawFinger(cv::Mat& image, cv::Mat& mask, const Finger& finger, SceneRandom& random) {
    cv::Rect box = cv::boundingRect(finger.outline);
    const int pad = static_cast<int>(finger.widthPx) + 4;
    // The padding leaves room for the shadow, which reaches beyond the outline. The box is clipped
    // to the frame, and a finger wholly outside leaves image and mask untouched.
    box = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) & cv::Rect(0, 0, image.cols, image.rows);
    if (box.empty()) return;
    cv::Mat local = cv::Mat::zeros(box.size(), CV_8UC1);
    std::vector<cv::Point> polygon;
    for (const auto& p : finger.outline) polygon.emplace_back(cv::Point(static_cast<int>(p.x) - box.x, static_cast<int>(p.y) - box.y));
    cv::fillPoly(local, std::vector<std::vector<cv::Point>>{polygon}, 255, cv::LINE_AA);
    // Soft shadow on the page beside the finger.
    // The shadow is soft: blur it at a quarter of the size.
    cv::Mat shadow;
    cv::resize(local, shadow, cv::Size(local.cols / 4 + 1, local.rows / 4 + 1), 0, 0, cv::INTER_AREA);
    // The sigma is given in quarter-size pixels. A finger 100 px wide gets 6.25 + 0.5 = 6.75 here,
    // about 27 px at full size.
    cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), finger.widthPx * 0.25 / 4 + 0.5);
    // The matrix enlarges the small shadow four times and moves it right and down in full-size
    // pixels: 12 and 18 px for a finger 100 px wide.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 4, 0, finger.widthPx * 0.12, 0, 4, finger.widthPx * 0.18);
    cv::warpAffine(shadow, shadow, shift, local.size());
    cv::Mat dist;
    cv::Mat solid;
    cv::threshold(local, solid, 127, 255, cv::THRESH_BINARY);
    // The distance to the outline stands in for the height of a round finger. It needs a binary
    // image, hence the threshold on the antialiased fill. The frame border does not count as an
    // outline, so a finger cut off by the frame is not darkened there.
    cv::distanceTransform(solid, dist, cv::DIST_L2, 3);
    const double half = std::max(finger.widthPx / 2, 1.0);
    const cv::Vec3d skin(random.uniform(120, 160), random.uniform(150, 180), random.uniform(200, 235));
    const cv::Point2f tipLocal = finger.tip - cv::Point2f(static_cast<float>(box.x), static_cast<float>(box.y));
    const cv::Point2f axis = finger.base - finger.tip;
    const double axisLength = std::max(cv::norm(axis), 1.0);
    cv::Mat roi = image(box);
    cv::Mat maskRoi = mask(box);
    for (int y = 0; y < roi.rows; ++y) {
        auto* px = roi.ptr<cv::Vec3b>(y);
        const uchar* a = local.ptr<uchar>(y);
        const uchar* s = shadow.ptr<uchar>(y);
        const float* dd = dist.ptr<float>(y);
        uchar* m = maskRoi.ptr<uchar>(y);
        for (int x = 0; x < roi.cols; ++x) {
            const double darken = 1.0 - 0.45 * s[x] / 255.0;
            cv::Vec3d under(px[x][0] * darken, px[x][1] * darken, px[x][2] * darken);
            if (a[x]) {
                // With a half width of 50 px, a pixel 12.5 px inside the outline gets sqrt(0.25) =
                // 0.5 and a shade of 0.775, while the axis gets the full 1.0.
                const double round = std::sqrt(std::min(dd[x] / half, 1.0));
                double shade = 0.55 + 0.45 * round;
                cv::Vec3d colour = skin * shade;
                // The nail: a lighter, pinker patch just behind the tip.
                const cv::Point2f rel(static_cast<float>(x) - tipLocal.x, static_cast<float>(y) - tipLocal.y);
                // Dot and cross products with the axis split the offset from the tip into a part
                // towards the base and a part sideways, so the nail turns with the finger.
                const double along = (rel.x * axis.x + rel.y * axis.y) / axisLength;
                const double across = std::abs(rel.x * axis.y - rel.y * axis.x) / axisLength;
                if (along > half * 0.15 && along < half * 1.1 && across < half * 0.55)
                    colour = colour * 0.6 + cv::Vec3d(185, 190, 235) * 0.4 * shade;
                const double alpha = a[x] / 255.0;
                under = under * (1 - alpha) + colour * alpha;
                // Only pixels at least half covered enter the mask, although fainter edge pixels
                // are blended into the image too.
                if (a[x] > 127) m[x] = 255;
            }
            px[x] = cv::Vec3b(cv::saturate_cast<uchar>(under[0]), cv::saturate_cast<uchar>(under[1]), cv::saturate_cast<uchar>(under[2]));
        }
    }
}

// A soft shadow over one side of the scene, as the operator or the phone throws it
// between a lamp and the book: a gain of 1 in the light, 1 - strength in the shadow.
class CastShadow {
public:
    CastShadow(cv::Size size, double strength, std::uint64_t seed) : strength_(std::clamp(strength, 0.0, 0.9)) {
        SceneRandom random(seed);
        const double angle = random.uniform(0, 2 * kPi);
        normal_ = cv::Point2d(std::cos(angle), std::sin(angle));
        centre_ = cv::Point2d(size.width / 2.0, size.height / 2.0);
        halfDiagonal_ = std::hypot(size.width, size.height) / 2;
        edge_ = random.uniform(0.15, 0.55);      // where the shadow begins, from the centre
        softness_ = random.uniform(0.06, 0.18);  // width of its soft edge
    }
    double gainAt(double x, double y) const {
        if (strength_ <= 0) return 1.0;
        const double d = ((x - centre_.x) * normal_.x + (y - centre_.y) * normal_.y) / halfDiagonal_;
        const double t = std::clamp((d - edge_) / softness_ + 0.5, 0.0, 1.0);
        return 1.0 - strength_ * t * t * (3 - 2 * t);
    }

private:
    double strength_;
    cv::Point2d normal_, centre_;
    double halfDiagonal_ = 1, edge_ = 0, softness_ = 0.1;
};

}  // namespace

// Returns the camera pixels of a laser line across the book, sampled every 0.5 mm of X. Position 0
// is the head of the block and 1 the foot; values outside are clamped.
std::vector<cv::Point2f> laserLineOf(const BookGeometry& geometry, double position) {
    const double top = geometry.blockTopMm(), bottom = geometry.blockBottomMm();
    const double yMm = top + std::clamp(position, 0.0, 1.0) * (bottom - top);
    // The projector sits above the head of the book and slants its plane, so the line
    // moves towards the foot where the surface is higher: it traces the page profile.
    constexpr double slant = 0.35;
    std::vector<cv::Point2f> line;
    // Running 80 mm past the wider side shows the line dropping onto the desk beyond the book.
    const double reach = std::max(geometry.foreEdgeX(PageSide::Left), geometry.foreEdgeX(PageSide::Right)) + 80.0;
    for (double x = -reach; x <= reach; x += 0.5) {
        double z = 0;
        // The height depends on Y and the slanted Y depends on the height, so the two are solved
        // by repetition starting from the desk. A surface 20 mm high settles at 0.35 * 20 = 7 mm
        // towards the foot.
        for (int i = 0; i < 8; ++i) z = geometry.surfaceHeight(x, yMm + slant * z);
        const cv::Point2d p = geometry.project({x, yMm + slant * z, z});
        // Points up to 50 px outside the frame are kept so that the drawn line runs out over the
        // image border and does not stop short of it.
        if (p.x < -50 || p.y < -50 || p.x > geometry.imageSize().width + 50 || p.y > geometry.imageSize().height + 50) continue;
        line.emplace_back(p);
    }
    return line;
}

namespace {

// Returns the page border as a closed polygon in camera pixels, without repeating the first point,
// and fills the corners in the order top left, top right, bottom right, bottom left.
std::vector<cv::Point2f> pageOutline(const BookGeometry& geometry, PageSide side, double pxPerMm, cv::Size flatSize,
                                     std::vector<cv::Point2f>& corners) {
    // Walk the flat page's border clockwise in flat pixels, mapped through the model.
    const double w = flatSize.width, h = flatSize.height;
    const double step = std::max(1.0, pxPerMm);  // about a millimetre
    std::vector<cv::Point2d> border;
    auto edge = [&](cv::Point2d a, cv::Point2d b) {
        const int n = std::max(1, static_cast<int>(std::ceil(cv::norm(b - a) / step)));
        // The end point is left out because the next edge starts with it, so a corner appears
        // once.
        for (int i = 0; i < n; ++i) border.push_back(a + (b - a) * (static_cast<double>(i) / n));
    };
    // Pixel centres are integers, so the paper's real edge lies half a pixel outside the first and
    // last centres. The map below adds the half again, and -0.5 becomes exactly 0 mm.
    const cv::Point2d tl(-0.5, -0.5), tr(w - 0.5, -0.5), br(w - 0.5, h - 0.5), bl(-0.5, h - 0.5);
    edge(tl, tr);
    edge(tr, br);
    edge(br, bl);
    edge(bl, tl);
    auto map = [&](cv::Point2d px) {
        return cv::Point2f(geometry.project(geometry.pageToBook(side, {(px.x + 0.5) / pxPerMm, (px.y + 0.5) / pxPerMm})));
    };
    std::vector<cv::Point2f> outline;
    outline.reserve(border.size());
    for (const auto& p : border) outline.push_back(map(p));
    corners = {map(tl), map(tr), map(br), map(bl)};
    return outline;
}

// Cells of a node grid whose corners are not nearly linear: the second difference of
// the map at a corner node exceeds `tolerance` (texture pixels) along x or y.
cv::Mat sharpCells(const cv::Mat& nodes, float tolerance) {
    cv::Mat sharpNode = cv::Mat::zeros(nodes.size(), CV_8UC1);
    for (int j = 0; j < nodes.rows; ++j) {
        const auto* row = nodes.ptr<cv::Vec2f>(j);
        const auto* up = nodes.ptr<cv::Vec2f>(std::max(j - 1, 0));
        const auto* down = nodes.ptr<cv::Vec2f>(std::min(j + 1, nodes.rows - 1));
        for (int i = 0; i < nodes.cols; ++i) {
            // At the rim the missing neighbour is replaced by the node itself, which turns the
            // second difference into a plain first difference. That is usually above the
            // tolerance, so rim cells tend to be traced exactly as well.
            const cv::Vec2f left = row[std::max(i - 1, 0)], right = row[std::min(i + 1, nodes.cols - 1)];
            const cv::Vec2f dx = left + right - 2 * row[i], dy = up[i] + down[i] - 2 * row[i];
            const float bend = std::max({std::abs(dx[0]), std::abs(dx[1]), std::abs(dy[0]), std::abs(dy[1])});
            sharpNode.at<uchar>(j, i) = bend > tolerance;
        }
    }
    cv::Mat cells(nodes.rows - 1, nodes.cols - 1, CV_8UC1);
    for (int j = 0; j < cells.rows; ++j)
        for (int i = 0; i < cells.cols; ++i)
            cells.at<uchar>(j, i) = sharpNode.at<uchar>(j, i) | sharpNode.at<uchar>(j, i + 1) | sharpNode.at<uchar>(j + 1, i) |
                                    sharpNode.at<uchar>(j + 1, i + 1);
    // A cell is flagged when at least one of its four corner nodes is sharp. The result has one
    // row and one column fewer than the node grid.
    return cells;
}

}  // namespace

BookSceneParams BookSceneParams::variedOnStand(std::uint64_t seed, cv::Size outputSize) {
    SceneRandom random(seed * 1315423911ull + 17);
    BookSceneParams p;
    p.outputSize = outputSize;
    p.seed = seed;
    p.doublePage = random.chance(0.75);
    p.singleSide = random.chance(0.5) ? PageSide::Left : PageSide::Right;
    const PageKind kinds[] = {PageKind::LatinText, PageKind::LatinText, PageKind::ChineseText, PageKind::Grid,
                              PageKind::Picture, PageKind::Sealed};
    p.leftKind = kinds[random.integer(0, 5)];
    p.rightKind = kinds[random.integer(0, 5)];
    p.firstPageNumber = random.integer(2, 400) & ~1;
    BookShape& s = p.shape;
    const int formats = random.integer(0, 2);
    s.pageSizeMm = formats == 0 ? cv::Size2d(148, 210) : formats == 1 ? cv::Size2d(170, 240) : cv::Size2d(135, 205);
    const double curl = random.uniform(0.0, 1.0);  // 0 flat .. 1 thick book
    if (curl < 0.12) {
        s = BookShape::flatSheet(s.pageSizeMm);
    } else {
        s.gutterHeightMm = random.uniform(2, 8);
        s.crownHeightMm = s.gutterHeightMm + 6 + 34 * curl;
        s.edgeHeightMm = s.gutterHeightMm + (s.crownHeightMm - s.gutterHeightMm) * random.uniform(0.3, 0.7);
        s.riseMm = random.uniform(8, 26) * (1.2 - 0.5 * curl);
        s.rightLiftRatio = random.uniform(0.8, 1.2);
        s.stackEdgeMm = 1.5 + 5 * curl;
        s.coverMarginMm = random.uniform(2, 6);
        s.rightHeightRatio = random.chance(0.3) ? random.uniform(0.96, 1.0) : 1.0;
        s.rightOffsetMm = random.chance(0.3) ? random.uniform(-3, 3) : 0.0;
    }
    CameraPose& c = p.camera;
    c.heightMm = random.uniform(400, 560);
    c.tiltXDeg = random.uniform(-4, 4);
    c.tiltYDeg = random.uniform(-3, 3);
    c.bookRotationDeg = random.uniform(-10, 10);
    c.bookOffsetMm = {random.uniform(-10, 10), random.uniform(-8, 8)};
    c.fill = random.uniform(0.78, 0.9);
    p.fingers = random.chance(0.3);
    p.laserLine = false;
    p.unevenLight = random.chance(0.8);
    p.noise = random.uniform(1.0, 3.0);
    return p;
}

BookSceneParams BookSceneParams::varied(std::uint64_t seed, cv::Size outputSize) {
    BookSceneParams p = variedOnStand(seed, outputSize);
    BookShape& s = p.shape;
    CameraPose& c = p.camera;
    // The harder conditions, each in a share of the scenes, from a stream of their own so
    // the rest of a seed's scene stays what it is on the stand.
    SceneRandom harder(seed * 0x94D049BB133111EBull + 29);
    PhotoConditions& h = p.conditions;
    if (harder.chance(0.3)) h.paperAge = harder.uniform(0.4, 1.0);
    if (harder.chance(0.25)) h.printContrast = harder.uniform(0.4, 0.7);
    if (harder.chance(0.35)) h.jpegQuality = harder.integer(55, 85);
    if (harder.chance(0.3)) {  // a lamp to one side, the operator's shadow over part of the scene
        h.lightFallOff = harder.uniform(0.1, 0.3);
        h.castShadow = harder.uniform(0.25, 0.5);
    }
    h.woodDesk = harder.chance(0.3);
    if (harder.chance(0.25)) {  // a phone held by hand: near, wide angle, tilted
        c.heightMm = harder.uniform(260, 340);
        c.tiltXDeg = (harder.chance(0.5) ? 1 : -1) * harder.uniform(6, 12);
        c.tiltYDeg = (harder.chance(0.5) ? 1 : -1) * harder.uniform(3, 8);
        c.bookOffsetMm += offsetFacingTiltedCamera(c);  // pointed at the book
    }
    if (s.crownHeightMm > s.gutterHeightMm && harder.chance(0.25)) {  // a thick book: wide stack, wide cover boards
        s.stackEdgeMm = harder.uniform(8, 16);
        s.coverMarginMm = harder.uniform(6, 14);
    }
    if (harder.chance(0.15)) {  // zoomed in: the pages run out of the frame on one or more sides
        c.fill = harder.uniform(1.04, 1.2);
        c.bookOffsetMm = {harder.uniform(-20, 20), harder.uniform(-15, 15)};
    }
    return p;
}

// Maps a flat page pixel to the camera image. The index counts the pages present, left before
// right, so a single page has index 0 on either side; at() throws when it is out of range.
cv::Point2f BookScene::flatToCamera(std::size_t pageIndex, cv::Point2f flatPx) const {
    const ScenePage& page = pages.at(pageIndex);
    const double d = page.flat.spec.pxPerMm;
    return cv::Point2f(geometry.project(geometry.pageToBook(page.side, {(flatPx.x + 0.5) / d, (flatPx.y + 0.5) / d})));
}

std::vector<cv::Point2f> BookScene::flatToCamera(std::size_t pageIndex, const std::vector<cv::Point2f>& flatPx) const {
    std::vector<cv::Point2f> out;
    out.reserve(flatPx.size());
    for (const auto& p : flatPx) out.push_back(flatToCamera(pageIndex, p));
    return out;
}

// The same mapping for a whole page at once, in the form cv::remap takes to flatten the photo.
// Inverting the arc length is done once per column and not per pixel.
cv::Mat BookScene::flatToCameraMap(std::size_t pageIndex) const {
    const ScenePage& page = pages.at(pageIndex);
    const double d = page.flat.spec.pxPerMm;
    const cv::Size size = page.flat.image.size();
    const double width = geometry.pageWidthMm();
    // The fold distance depends on the column only.
    std::vector<double> columnX(static_cast<std::size_t>(size.width));
    for (int x = 0; x < size.width; ++x) {
        const double mm = (x + 0.5) / d;
        // The left page's columns count from its fore-edge towards the fold, so the distance from
        // the fold is the page width minus the position, and X is negative.
        columnX[static_cast<std::size_t>(x)] = page.side == PageSide::Left ? -geometry.xFromArc(page.side, width - mm)
                                                                           : geometry.xFromArc(page.side, mm);
    }
    cv::Mat map(size, CV_32FC2);
    const double top = geometry.pageTopMm(page.side);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            auto* row = map.ptr<cv::Vec2f>(y);
            const double by = top + (y + 0.5) / d;
            for (int x = 0; x < size.width; ++x) {
                const double bx = columnX[static_cast<std::size_t>(x)];
                const cv::Point2d p = geometry.project({bx, by, geometry.heightAt(bx)});
                row[x] = cv::Vec2f(static_cast<float>(p.x), static_cast<float>(p.y));
            }
        }
    });
    return map;
}

BookScene renderBookScene(const BookSceneParams& params) {
    if (params.outputSize.width < 64 || params.outputSize.height < 64 || params.outputSize.width > 12000 ||
        params.outputSize.height > 12000)
        throw std::runtime_error("renderBookScene: output size out of range");
    if (!ensureGuiApplication()) throw std::runtime_error("renderBookScene: text drawing needs a QGuiApplication");

    const auto stopIfCancelled = [&] {
        if (params.cancel && params.cancel->load(std::memory_order_relaxed)) throw RenderCancelled();
    };
    BookScene scene;
    scene.params = params;
    SceneRandom random(params.seed);
    const cv::Size size = params.outputSize;
    const bool doublePage = params.doublePage;

    // The flat pages are printed at the resolution the camera sees the desk with, and
    // the page size is snapped to whole pixels so pages sit exactly on the texture grid.
    BookShape shape = params.shape;
    BookGeometry probe(shape, params.camera, size, doublePage, params.singleSide);
    const double d = params.flatPxPerMm > 0 ? params.flatPxPerMm : std::max(1.0, probe.focalPx() / params.camera.heightMm);
    const int widthPx = static_cast<int>(std::lround(shape.pageSizeMm.width * d));
    const int leftHeightPx = static_cast<int>(std::lround(shape.pageSizeMm.height * d));
    const int rightHeightPx = static_cast<int>(std::lround(shape.pageSizeMm.height * shape.rightHeightRatio * d));
    const int offsetPx = static_cast<int>(std::lround((leftHeightPx - rightHeightPx) / 2.0 + shape.rightOffsetMm * d));
    shape.pageSizeMm = cv::Size2d(widthPx / d, leftHeightPx / d);
    shape.rightHeightRatio = static_cast<double>(rightHeightPx) / leftHeightPx;
    shape.rightOffsetMm = (offsetPx - (leftHeightPx - rightHeightPx) / 2.0) / d;
    scene.geometry = BookGeometry(shape, params.camera, size, doublePage, params.singleSide);
    const BookGeometry& geometry = scene.geometry;

    // Both pages of a book are the same paper.
    SceneRandom paperRandom(random.next());
    const cv::Scalar paper(paperRandom.uniform(222, 238), paperRandom.uniform(234, 246), paperRandom.uniform(238, 250));
    // The photo's conditions take their numbers from a stream of their own, so a scene
    // without them is drawn as it always was.
    const PhotoConditions& conditions = params.conditions;
    SceneRandom conditionRandom(params.seed * 0xD1B54A32D192ED03ull + 7);
    for (PageSide side : {PageSide::Left, PageSide::Right}) {
        if (!geometry.hasSide(side)) continue;
        ScenePage page;
        page.side = side;
        PageSpec spec;
        spec.kind = side == PageSide::Left ? params.leftKind : params.rightKind;
        spec.sizeMm = cv::Size2d(geometry.pageWidthMm(), geometry.pageHeightMm(side));
        spec.pxPerMm = d;
        spec.pageNumber = params.firstPageNumber + (side == PageSide::Left ? 0 : 1);
        // Another page of the same book (same seed) carries other text.
        spec.seed = (params.seed << 20) + static_cast<std::uint64_t>(spec.pageNumber + 1000);
        spec.gutterOnLeft = side == PageSide::Right;
        spec.paperColour = paper;
        stopIfCancelled();
        page.flat = renderPage(spec);
        agePaper(page.flat.image, paper, conditions.paperAge, conditions.printContrast, conditionRandom.next());
        CV_Assert(page.flat.image.cols == widthPx);
        page.outline = pageOutline(geometry, side, d, page.flat.image.size(), page.corners);
        scene.pages.push_back(std::move(page));
    }

    stopIfCancelled();
    TextureLayout layout;
    layout.pxPerMm = d;
    cv::Mat labels;
    const cv::Mat texture = buildTexture(geometry, scene.pages, layout, labels, agedPaperTint(conditions.paperAge), random);

    // Light: two lamps on the camera arm, shading by the surface's slope, the fold's
    // own shadow, a fall-off across the desk and lens vignetting.
    SceneRandom lightRandom(random.next());
    const double lightAngle = lightRandom.uniform(0, 2 * kPi);
    const double fallOff = (params.unevenLight ? lightRandom.uniform(0.12, 0.28) : 0.0) + std::clamp(conditions.lightFallOff, 0.0, 0.4);
    const CastShadow castShadow(size, conditions.castShadow, conditionRandom.next());
    const cv::Vec3d lamp1 = cv::normalize(cv::Vec3d(-0.45, -0.2, 1.0)), lamp2 = cv::normalize(cv::Vec3d(0.45, -0.2, 1.0));
    const double flatLambert = 0.5 * (lamp1[2] + lamp2[2]);
    const BookShape& finalShape = geometry.shape();
    const double foldDepth = std::clamp((finalShape.crownHeightMm - finalShape.gutterHeightMm) / 30.0, 0.0, 1.0);
    const bool folded = finalShape.crownHeightMm > finalShape.gutterHeightMm + 0.5;
    const double diagonal = std::hypot(size.width, size.height) / 2;

    // The surface maps are smooth enough that nodes every ~0.8 mm reproduce the exact
    // per-pixel mapping to well under a tenth of a pixel.
    const int step = std::max(2, static_cast<int>(std::lround(size.width / 576.0)));
    // Texture position seen at a camera pixel; false when the ray misses everything.
    auto textureAt = [&](double x, double y, cv::Point3d& hit, cv::Point2f& texture) {
        if (!geometry.cameraToBook({x, y}, hit)) {
            texture = cv::Point2f(-1e5f, -1e5f);
            return false;
        }
        texture = layout.toTexture(unrolled(geometry, hit.x), hit.y);
        return true;
    };
    // The light at a camera pixel whose ray met the surface at `hit` (shadows aside).
    auto lightAt = [&](double x, double y, const cv::Point3d& hit) {
        double gain = 1.0;
        if (hit.z > 0.05) {
            // One-sided differences, on the side of the fold the point lies on: the fold is
            // a crease, and a centred difference across it would light it up.
            const double e = 0.2;
            const double ex = hit.x < 0 ? -e : e;
            double gx = (geometry.surfaceHeight(hit.x + ex, hit.y) - geometry.surfaceHeight(hit.x, hit.y)) / ex;
            double gy = (geometry.surfaceHeight(hit.x, hit.y + e) - geometry.surfaceHeight(hit.x, hit.y - e)) / (2 * e);
            // A difference across the cut edge of the cover board is no slope.
            if (std::abs(gx) > 8) gx = 0;
            if (std::abs(gy) > 8) gy = 0;
            const cv::Vec3d n = cv::normalize(cv::Vec3d(-gx, -gy, 1.0));
            const double lambert = 0.5 * (std::max(0.0, n.dot(lamp1)) + std::max(0.0, n.dot(lamp2)));
            gain = 0.3 + 0.7 * lambert / flatLambert;
            const PageSide side = hit.x < 0 ? PageSide::Left : PageSide::Right;
            if (folded && std::abs(hit.x) < geometry.foreEdgeX(side))
                gain *= 1.0 - (0.15 + 0.45 * foldDepth) * std::exp(-std::abs(hit.x) / (finalShape.riseMm * 0.45));
        } else if (!folded && doublePage && hit.y > geometry.blockTopMm() && hit.y < geometry.blockBottomMm()) {
            gain *= 1.0 - 0.3 * std::exp(-std::abs(hit.x) / 0.8);  // a flattened spread keeps a crease
        }
        const double along = ((x / size.width - 0.5) * std::cos(lightAngle) + (y / size.height - 0.5) * std::sin(lightAngle)) + 0.5;
        const double r = std::hypot(x - size.width / 2.0, y - size.height / 2.0) / diagonal;
        return gain * (1.0 - fallOff * std::clamp(along, 0.0, 1.0)) * (1.0 - 0.12 * r * r) * castShadow.gainAt(x, y);
    };
    cv::Mat nodes = sampleNodes(size, step, 4, [&](double x, double y, float* out) {
        cv::Point3d hit;
        cv::Point2f t;
        const bool seen = textureAt(x, y, hit, t);
        out[0] = t.x;
        out[1] = t.y;
        out[2] = seen ? static_cast<float>(lightAt(x, y, hit)) : 1.0f;
        out[3] = seen ? static_cast<float>(hit.z) : 0.0f;
    });

    // The book's shadow on the desk, from the lamps above and slightly behind.
    std::vector<cv::Mat> channels;
    cv::split(nodes, channels);
    cv::Mat shadowNodes;
    {
        cv::Mat onBook;
        cv::threshold(channels[3], onBook, 0.05, 1.0, cv::THRESH_BINARY);
        const double nodeMm = step * params.camera.heightMm / geometry.focalPx();
        cv::Mat shadow;
        cv::GaussianBlur(onBook, shadow, cv::Size(0, 0), 5.0 / nodeMm + 0.5);
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 2.5 / nodeMm, 0, 1, 4.0 / nodeMm);
        cv::warpAffine(shadow, shadow, shift, shadow.size());
        // Kept apart from the light: only desk pixels take it, decided per pixel below,
        // so it does not creep over the cover's edge between nodes.
        shadowNodes = 1.0 - 0.55 * shadow;
    }
    cv::Mat mapNodes;
    cv::merge(std::vector<cv::Mat>{channels[0], channels[1]}, mapNodes);
    const cv::Mat& gainNodes = channels[2];
    // Where the map bends sharply between nodes (the edges of pages, stack and cover,
    // the fold) interpolation would show steps; those cells are traced pixel by pixel.
    const cv::Mat exactCells = sharpCells(mapNodes, 0.75);

    // Wrap the texture over the surface band by band: the full-resolution maps of a
    // still would take hundreds of megabytes and as much time to touch.
    const std::uint64_t deskSeed = random.next();
    scene.image = conditions.woodDesk ? renderWoodDesk(size, deskSeed) : renderDesk(size, deskSeed);
    scene.pageMask.create(size, CV_8UC1);
    constexpr int band = 32;
    cv::parallel_for_(cv::Range(0, (size.height + band - 1) / band), [&](const cv::Range& range) {
        cv::Mat map, gain, shade;
        const float textureRight = static_cast<float>(texture.cols) - 0.5f, textureBottom = static_cast<float>(texture.rows) - 0.5f;
        for (int b = range.start; b < range.end; ++b) {
            if (params.cancel && params.cancel->load(std::memory_order_relaxed)) return;  // thrown below
            const int first = b * band, rows = std::min(band, size.height - first);
            map.create(rows, size.width, CV_32FC2);
            gain.create(rows, size.width, CV_32F);
            shade.create(rows, size.width, CV_32F);
            upsampleGridRows(mapNodes, step, first, map);
            upsampleGridRows(gainNodes, step, first, gain);
            upsampleGridRows(shadowNodes, step, first, shade);
            for (int r = 0; r < rows; ++r) {
                const int y = first + r;
                const uchar* flags = exactCells.ptr<uchar>(std::min(y / step, exactCells.rows - 1));
                auto* out = map.ptr<cv::Vec2f>(r);
                float* light = gain.ptr<float>(r);
                for (int i = 0; i < exactCells.cols; ++i) {
                    if (!flags[i]) continue;
                    for (int x = i * step; x < std::min((i + 1) * step, size.width); ++x) {
                        cv::Point3d hit;
                        cv::Point2f t;
                        if (textureAt(x, y, hit, t)) light[x] = static_cast<float>(lightAt(x, y, hit));
                        out[x] = cv::Vec2f(t.x, t.y);
                    }
                }
            }
            cv::Mat image = scene.image.rowRange(first, first + rows);
            cv::Mat mask = scene.pageMask.rowRange(first, first + rows);
            cv::remap(texture, image, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
            cv::remap(labels, mask, map, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
            for (int r = 0; r < rows; ++r) {
                const auto* m = map.ptr<cv::Vec2f>(r);
                const float* s = shade.ptr<float>(r);
                float* g = gain.ptr<float>(r);
                for (int x = 0; x < size.width; ++x) {
                    const bool desk = m[x][0] < -0.5f || m[x][1] < -0.5f || m[x][0] > textureRight || m[x][1] > textureBottom;
                    if (desk) g[x] *= s[x];
                }
            }
            applyGainRows(image, gain);
        }
    });
    stopIfCancelled();

    const double scale = size.width / 4608.0;
    if (params.fingers) {
        scene.fingerMask = cv::Mat::zeros(size, CV_8UC1);
        SceneRandom fingerRandom(random.next());
        for (const ScenePage& page : scene.pages) {
            const double top = geometry.pageTopMm(page.side), height = geometry.pageHeightMm(page.side);
            const int count = fingerRandom.integer(1, 2);
            for (int i = 0; i < count; ++i) {
                const double y = top + height * (count == 1 ? fingerRandom.uniform(0.35, 0.75) : fingerRandom.uniform(0.15, 0.4) + 0.45 * i);
                drawFinger(scene.image, scene.fingerMask, makeFinger(geometry, page.side, y, fingerRandom), fingerRandom);
            }
        }
    }

    const double top = geometry.blockTopMm(), bottom = geometry.blockBottomMm();
    scene.gutterTop = cv::Point2f(geometry.project({0, top, geometry.heightAt(0)}));
    scene.gutterBottom = cv::Point2f(geometry.project({0, bottom, geometry.heightAt(0)}));
    if (params.laserLine) {
        scene.laserLines.push_back(laserLineOf(geometry, params.laserPosition));
        for (const auto& line : scene.laserLines) drawLaserLine(scene.image, line, 5.0 * scale + 1.0);
    }

    stopIfCancelled();
    applySensor(scene.image, params.blur * scale, params.noise, random.next());
    if (conditions.jpegQuality > 0) scene.image = storeAsJpeg(scene.image, conditions.jpegQuality);
    return scene;
}

}  // namespace qm::scene
