/*
 * Builds the 3D surface of an opened book and the pinhole camera above it, and maps between that
 * surface and image pixels. The constructor brings the shape's values into range, tabulates arc
 * length and height for each side, finds the highest point and only then places the camera,
 * because the framing depends on the fore-edges and that height. The later queries only read this
 * state. pageToBook turns flat page millimetres into a 3D point through the arc table, project
 * takes such a point to a pixel, and cameraToBook goes back by searching the viewing ray against
 * surfaceHeight.
 */
#include "imaging/scene/book_geometry.h"

#include <algorithm>
#include <cmath>

namespace qm::scene {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCoverHeightMm = 2.0;

double smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

// With all heights zero the profile is 0 everywhere, so arc length equals X. The zero cover margin
// also makes the cover height count as 0, so the sheet borders directly on the desk.
BookShape BookShape::flatSheet(cv::Size2d pageSizeMm) {
    BookShape shape;
    shape.pageSizeMm = pageSizeMm;
    shape.gutterHeightMm = shape.crownHeightMm = shape.edgeHeightMm = 0.0;
    shape.stackEdgeMm = 0.0;
    shape.coverMarginMm = 0.0;
    return shape;
}

BookGeometry::BookGeometry(const BookShape& shape, const CameraPose& pose, cv::Size imageSize, bool doublePage,
                           PageSide singleSide)
    : shape_(shape), pose_(pose), imageSize_(imageSize), doublePage_(doublePage), singleSide_(singleSide) {
    // The order matters: the crown is raised to at least the corrected gutter, and the edge is
    // then held under the corrected crown.
    shape_.gutterHeightMm = std::max(shape_.gutterHeightMm, 0.0);
    shape_.crownHeightMm = std::max(shape_.crownHeightMm, shape_.gutterHeightMm);
    shape_.edgeHeightMm = std::clamp(shape_.edgeHeightMm, 0.0, shape_.crownHeightMm);
    shape_.rightLiftRatio = std::clamp(shape_.rightLiftRatio, 0.0, 3.0);
    // Keep the fold's walls below ~76° so every part of a page stays in view.
    const double lift = (shape_.crownHeightMm - shape_.gutterHeightMm) * std::max(1.0, shape_.rightLiftRatio);
    // The slope at the fold is about lift / riseMm, so this caps it at 4. With gutter 5, crown 24
    // and ratio 1 the lift is 19 and riseMm is at least 4.75. The floor of 1 keeps the exponent
    // finite for a flat sheet.
    shape_.riseMm = std::max({shape_.riseMm, 1.0, lift / 4.0});
    shape_.stackEdgeMm = std::max(shape_.stackEdgeMm, 0.0);
    shape_.coverMarginMm = std::max(shape_.coverMarginMm, 0.0);
    left_.lift = 1.0;
    right_.lift = shape_.rightLiftRatio;
    buildProfile(left_);
    buildProfile(right_);
    maxHeight_ = 0;
    for (const SideProfile* side : {&left_, &right_})
        for (double x = 0; x <= side->foreEdge; x += 0.5) maxHeight_ = std::max(maxHeight_, profile(x, side->lift));
    // cameraToBook starts its search just above maxHeight_, so the cover board has to lie under it
    // too, even when the pages are lower.
    maxHeight_ = std::max(maxHeight_, kCoverHeightMm);
    placeCamera();
}

bool BookGeometry::hasSide(PageSide side) const { return doublePage_ || side == singleSide_; }

double BookGeometry::pageHeightMm(PageSide side) const {
    return side == PageSide::Left ? shape_.pageSizeMm.height : shape_.pageSizeMm.height * shape_.rightHeightRatio;
}

// The left page is centred on Y = 0. The right page is centred on rightOffsetMm, so a different
// height ratio grows or shrinks it evenly at head and foot.
double BookGeometry::pageTopMm(PageSide side) const {
    const double left = -shape_.pageSizeMm.height / 2;
    return side == PageSide::Left ? left : -pageHeightMm(PageSide::Right) / 2 + shape_.rightOffsetMm;
}

double BookGeometry::blockTopMm() const {
    double top = 1e9;
    for (PageSide side : {PageSide::Left, PageSide::Right})
        if (hasSide(side)) top = std::min(top, pageTopMm(side));
    return top;
}

double BookGeometry::blockBottomMm() const {
    double bottom = -1e9;
    for (PageSide side : {PageSide::Left, PageSide::Right})
        if (hasSide(side)) bottom = std::max(bottom, pageTopMm(side) + pageHeightMm(side));
    return bottom;
}

// Low in the fold, a steep climb out of it (exponential rise), a crown and a gentle
// parabolic fall towards the fore-edge, where the page rests on its stack.
double BookGeometry::profile(double absX, double lift) const {
    // Lift scales only the part above the gutter, so both sides meet at the same height in the
    // fold whatever their ratio. With the default shape and lift 1, X = 0 gives 5, X = 50 gives
    // about 21.3 and X = 150 gives about 14.
    const double g = shape_.gutterHeightMm;
    const double c = shape_.crownHeightMm, e = shape_.edgeHeightMm;
    const double w = shape_.pageSizeMm.width;
    const double rise = 1.0 - std::exp(-absX / shape_.riseMm);
    const double r = std::min(absX / w, 1.2);
    return g + lift * ((c - g) * rise - (c - e) * r * r);
}

void BookGeometry::buildProfile(SideProfile& side) const {
    const double w = shape_.pageSizeMm.width;
    side.arc.assign(1, 0.0);
    side.height.assign(1, profile(0, side.lift));
    double x = 0;
    // Each step adds at least tableStep_ to the arc, and the table ends with the first sample at
    // or past the page width. The lookups rely on that last sample.
    while (side.arc.back() < w) {
        x += tableStep_;
        const double h = profile(x, side.lift);
        side.arc.push_back(side.arc.back() + std::hypot(tableStep_, h - side.height.back()));
        side.height.push_back(h);
    }
    const std::size_t n = side.arc.size() - 1;
    // The fore-edge falls inside the last interval. It lies nearer to the fold than the flat page
    // width when the page is curved.
    const double f = (w - side.arc[n - 1]) / std::max(side.arc[n] - side.arc[n - 1], 1e-12);
    side.foreEdge = (static_cast<double>(n - 1) + f) * tableStep_;
}

double BookGeometry::arcFromGutter(PageSide which, double absXMm) const {
    const SideProfile& side = sideOf(which);
    // The arc equals the page width at the fore-edge, so the plain distance added from there joins
    // without a jump.
    if (absXMm >= side.foreEdge) return shape_.pageSizeMm.width + (absXMm - side.foreEdge);
    const double position = std::max(absXMm, 0.0) / tableStep_;
    const auto i = static_cast<std::size_t>(position);
    const double f = position - static_cast<double>(i);
    return side.arc[i] * (1 - f) + side.arc[i + 1] * f;
}

double BookGeometry::xFromArc(PageSide which, double arcMm) const {
    const SideProfile& side = sideOf(which);
    const double w = shape_.pageSizeMm.width;
    if (arcMm >= w) return side.foreEdge + (arcMm - w);
    if (arcMm <= 0) return 0;
    // An arc below the page width is sure to find an entry, as the last one reaches the width. On
    // a flat sheet 0.12 finds sample 3 (0.15), f is 0.4, and the result is (2 + 0.4) * 0.05 =
    // 0.12.
    const auto it = std::lower_bound(side.arc.begin(), side.arc.end(), arcMm);
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - side.arc.begin(), 1));
    const double f = (arcMm - side.arc[i - 1]) / std::max(side.arc[i] - side.arc[i - 1], 1e-12);
    return (static_cast<double>(i - 1) + f) * tableStep_;
}

double BookGeometry::tabulatedHeight(const SideProfile& side, double absX) const {
    const double position = absX / tableStep_;
    const auto i = static_cast<std::size_t>(position);
    // Past the table the formula itself takes over, which gives the same curve.
    if (i + 1 >= side.height.size()) return profile(absX, side.lift);
    const double f = position - static_cast<double>(i);
    return side.height[i] * (1 - f) + side.height[i + 1] * f;
}

// Follows the page curve only: it continues past the fore-edge and ignores whether the side is
// present. surfaceHeight is the one that knows about stack, cover and desk.
double BookGeometry::heightAt(double xMm) const {
    return profile(std::abs(xMm), xMm >= 0 ? right_.lift : left_.lift);
}

// Across the book: the page, then the page-stack edge falling to the cover board, the
// board's margin, then the desk.
double BookGeometry::outerHeight(PageSide which, double absX) const {
    const SideProfile& side = sideOf(which);
    // A single page has no paper across the fold, just a strip of cover board as wide as the
    // margin.
    if (!hasSide(which)) return absX <= shape_.coverMarginMm ? std::min(kCoverHeightMm, maxHeight_) : 0.0;
    if (absX <= side.foreEdge) return tabulatedHeight(side, absX);
    const double beyond = absX - side.foreEdge;
    const double cover = shape_.coverMarginMm > 0 ? kCoverHeightMm : 0.0;
    if (beyond <= shape_.stackEdgeMm) {
        const double edge = tabulatedHeight(side, side.foreEdge);
        // With an edge height of 14 and a 4 mm stack, 2 mm beyond the fore-edge gives 14 + (2 -
        // 14) * 0.5 = 8.
        return edge + (cover - edge) * smoothstep(beyond / std::max(shape_.stackEdgeMm, 1e-9));
    }
    if (beyond <= shape_.stackEdgeMm + shape_.coverMarginMm) return cover;
    return 0.0;
}

double BookGeometry::surfaceHeight(double xMm, double yMm) const {
    const PageSide which = xMm < 0 ? PageSide::Left : PageSide::Right;
    // Beside a single page, the head and foot limits come from the page that exists.
    const double across = outerHeight(which, std::abs(xMm));
    // Head and foot: the same fall, measured from the side's head or foot edge.
    const PageSide owner = hasSide(which) ? which : (which == PageSide::Left ? PageSide::Right : PageSide::Left);
    const double top = pageTopMm(owner), bottom = top + pageHeightMm(owner);
    // Positive only above the head or below the foot, where it is the distance to that edge; with
    // edges at ±112.5, Y = 115 gives 2.5.
    const double beyond = std::max(top - yMm, yMm - bottom);
    if (beyond <= 0) return across;
    const double cover = shape_.coverMarginMm > 0 ? kCoverHeightMm : 0.0;
    if (beyond <= shape_.stackEdgeMm) {
        const double t = smoothstep(beyond / std::max(shape_.stackEdgeMm, 1e-9));
        // The minimum keeps the fall from ever rising: where the cross-section is already down at
        // the desk, it stays there instead of climbing to the cover height.
        return across + (std::min(cover, across) - across) * t;
    }
    if (beyond <= shape_.stackEdgeMm + shape_.coverMarginMm) return std::min(cover, across);
    return 0.0;
}

cv::Point2d offsetFacingTiltedCamera(const CameraPose& pose) {
    // The view centre meets the desk where the tilted optical axis does (see placeCamera:
    // the tilt about y turns first, then the tilt about x).
    const double ax = pose.tiltXDeg * kPi / 180.0, ay = pose.tiltYDeg * kPi / 180.0;
    // This is the third row of rotation_, the optical axis in world directions, scaled to reach
    // the desk. It must change together with the rotation order in placeCamera. At 480 mm, a tilt
    // of 10° about x alone gives about 84.6 mm in y.
    return {-pose.heightMm * std::tan(ay), pose.heightMm * std::tan(ax) / std::cos(ay)};
}

void BookGeometry::placeCamera() {
    const double theta = pose_.bookRotationDeg * kPi / 180.0;
    cosBook_ = std::cos(theta);
    sinBook_ = std::sin(theta);

    // Extent of the book block on the desk, cover included.
    const double margin = shape_.stackEdgeMm + shape_.coverMarginMm;
    const double left = hasSide(PageSide::Left) ? -(left_.foreEdge + margin) : -shape_.coverMarginMm;
    const double right = hasSide(PageSide::Right) ? right_.foreEdge + margin : shape_.coverMarginMm;
    const double top = blockTopMm() - margin;
    const double bottom = blockBottomMm() + margin;
    const double width = right - left, height = bottom - top;
    planBounds_ = cv::Rect2d(left - 1, top - 1, width + 2, height + 2);
    // Width and height of the upright box around the rotated block, which is what has to fit the
    // frame.
    const double boxW = std::abs(cosBook_) * width + std::abs(sinBook_) * height;
    const double boxH = std::abs(sinBook_) * width + std::abs(cosBook_) * height;
    // The middle of the book lies under the view centre, moved by the offset.
    const cv::Point2d middle((left + right) / 2, (top + bottom) / 2);
    // Stores where the book's origin lands, not its middle: a single page's middle is far from the
    // fold, so the rotated middle is subtracted.
    bookCentre_ = pose_.bookOffsetMm - cv::Point2d(cosBook_ * middle.x - sinBook_ * middle.y,
                                                   sinBook_ * middle.x + cosBook_ * middle.y);

    centre_ = cv::Point3d(0, 0, pose_.heightMm);
    // Raised pages come nearer to the lens and look larger; leave room for that.
    const double nearest = pose_.heightMm / std::max(pose_.heightMm - maxHeight_, 1.0);
    const double fill = std::clamp(pose_.fill, 0.1, 3.0) / nearest;
    // The smaller focal length wins, so the tighter direction sets the scale. The tilt is not part
    // of this sum.
    focal_ = std::min(fill * imageSize_.width * pose_.heightMm / boxW, fill * imageSize_.height * pose_.heightMm / boxH);
    principal_ = cv::Point2d((imageSize_.width - 1) / 2.0, (imageSize_.height - 1) / 2.0);

    const double ax = pose_.tiltXDeg * kPi / 180.0, ay = pose_.tiltYDeg * kPi / 180.0;
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
    const cv::Matx33d ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
    rotation_ = rx * ry;
}

cv::Point3d BookGeometry::pageToBook(PageSide side, cv::Point2d pageMm) const {
    const double w = shape_.pageSizeMm.width;
    const double y = pageTopMm(side) + pageMm.y;
    // The fold is the left page's right edge, so its arc is counted back from the page width: x =
    // 0 on the left page lands on minus the fore-edge.
    const double x = side == PageSide::Left ? -xFromArc(side, w - pageMm.x) : xFromArc(side, pageMm.x);
    return {x, y, heightAt(x)};
}

cv::Point2d BookGeometry::project(const cv::Point3d& book) const {
    const double wx = bookCentre_.x + cosBook_ * book.x - sinBook_ * book.y;
    const double wy = bookCentre_.y + sinBook_ * book.x + cosBook_ * book.y;
    // The third component is depth below the lens, so higher points get a smaller depth and appear
    // larger.
    const cv::Vec3d v = rotation_ * cv::Vec3d(wx - centre_.x, wy - centre_.y, centre_.z - book.z);
    return {principal_.x + focal_ * v[0] / v[2], principal_.y + focal_ * v[1] / v[2]};
}

// Marches down the viewing ray from above the highest point of the book until it is
// below the surface, then bisects: the first hit, so a raised page hides what lies
// behind it.
bool BookGeometry::cameraToBook(cv::Point2d pixel, cv::Point3d& book) const {
    const cv::Vec3d ray = rotation_.t() * cv::Vec3d((pixel.x - principal_.x) / focal_, (pixel.y - principal_.y) / focal_, 1.0);
    // A ray level with the desk or pointing upwards can't meet it.
    if (ray[2] <= 1e-9) return false;
    // world (X, Y) and height along the ray, parameterised by height z
    auto toBook = [&](double z, double& bx, double& by) {
        const double t = (centre_.z - z) / ray[2];
        const double wx = centre_.x + t * ray[0] - bookCentre_.x;
        const double wy = centre_.y + t * ray[1] - bookCentre_.y;
        // The inverse of the book rotation in project; the two must stay in step.
        bx = cosBook_ * wx + sinBook_ * wy;
        by = -sinBook_ * wx + cosBook_ * wy;
    };
    double bx = 0, by = 0;
    double zAbove = maxHeight_ + 0.5;
    // A ray that passes outside the book at both the top and the bottom of the height
    // range only meets the desk.
    toBook(zAbove, bx, by);
    const cv::Point2d high(bx, by);
    toBook(0.0, bx, by);
    // How far the ray drifts sideways between the top of the height range and the desk. Bounds
    // widened by this can't exclude a ray that crosses the book anywhere on its way down.
    const double reach = cv::norm(high - cv::Point2d(bx, by));
    const cv::Rect2d near(planBounds_.x - reach, planBounds_.y - reach, planBounds_.width + 2 * reach,
                          planBounds_.height + 2 * reach);
    if (!near.contains({bx, by})) {
        book = {bx, by, 0.0};
        return true;
    }
    toBook(zAbove, bx, by);
    const double step = 1.0;
    double zBelow = zAbove;
    for (;;) {
        zBelow = std::max(zAbove - step, 0.0);
        toBook(zBelow, bx, by);
        // Stopping at height 0 ends the loop even where only desk lies below.
        if (surfaceHeight(bx, by) >= zBelow || zBelow <= 0.0) break;
        zAbove = zBelow;
    }
    // zAbove stays above the surface and zBelow at or under it. Twelve halvings shrink the 1 mm
    // step to about 0.00024 mm, so a desk point found this way may come back a hair above 0.
    for (int i = 0; i < 12; ++i) {
        const double mid = (zAbove + zBelow) / 2;
        toBook(mid, bx, by);
        if (surfaceHeight(bx, by) >= mid)
            zBelow = mid;
        else
            zAbove = mid;
    }
    const double z = (zAbove + zBelow) / 2;
    toBook(z, bx, by);
    book = {bx, by, z};
    return true;
}

}  // namespace qm::scene
