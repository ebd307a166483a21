#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace qm::scene {

enum class PageSide { Left, Right };

// The shape of an opened book's page block. Book coordinates are millimetres: X across
// the book (the fold at X = 0, the right page at X > 0), Y down the page (head at
// negative Y), Z up from the desk. Each page surface is a cylinder along Y with the
// height profile below: low in the gutter, rising steeply out of it, a raised crown
// and a gentle fall to the fore-edge where the page rests on its stack.
struct BookShape {
    cv::Size2d pageSizeMm{150.0, 225.0};  // flat size of the left page (and of a single page)
    double rightHeightRatio = 1.0;        // right page height / left page height
    double rightOffsetMm = 0.0;           // right page shifted down by this much
    double gutterHeightMm = 5.0;          // height of the fold above the desk
    double crownHeightMm = 24.0;          // highest point of the pages
    double edgeHeightMm = 14.0;           // height at the fore-edge (top of the page stack)
    double riseMm = 20.0;                 // how fast pages climb out of the gutter (small: deep gutter)
    double rightLiftRatio = 1.0;          // right page heights / left page heights
    double stackEdgeMm = 4.0;             // visible page-stack edge beyond the fore-edge
    double coverMarginMm = 4.0;           // cover board beyond the page block

    // A sheet lying flat on the desk: no curvature, no gutter, no stack.
    static BookShape flatSheet(cv::Size2d pageSizeMm = {210.0, 297.0});
};

// The camera above the desk and where the book lies under it.
struct CameraPose {
    double heightMm = 480.0;        // lens above the desk
    double tiltXDeg = 0.0;          // camera tilt about the image x axis (keystone top/bottom)
    double tiltYDeg = 0.0;          // camera tilt about the image y axis
    double bookRotationDeg = 0.0;   // book rotated on the desk (positive: clockwise in the image)
    cv::Point2d bookOffsetMm{0, 0}; // book centre moved from the view centre (x right, y down)
    double fill = 0.86;             // share of the frame the book block spans (sets the focal length);
                                    // above 1 the camera is zoomed in and the book runs out of the frame
};

// The book offset that brings the book back under the middle of the view when the
// camera is tilted: a phone held by hand is pointed at the book, while a stand's
// camera tilts about its own axis and the book moves off centre.
cv::Point2d offsetFacingTiltedCamera(const CameraPose& pose);

// The exact model of a rendered scene: page surfaces in 3D and the pinhole camera.
// Copyable value; used for the ground truth mapping and for rendering.
class BookGeometry {
public:
    BookGeometry() = default;
    BookGeometry(const BookShape& shape, const CameraPose& pose, cv::Size imageSize,
                 bool doublePage, PageSide singleSide);

    const BookShape& shape() const { return shape_; }
    const CameraPose& pose() const { return pose_; }
    cv::Size imageSize() const { return imageSize_; }
    bool doublePage() const { return doublePage_; }
    bool hasSide(PageSide side) const;
    double focalPx() const { return focal_; }

    double pageWidthMm() const { return shape_.pageSizeMm.width; }
    double pageHeightMm(PageSide side) const;
    double pageTopMm(PageSide side) const;  // Y of the page's head edge
    double blockTopMm() const;              // head of the book block (both pages)
    double blockBottomMm() const;

    // Height of a page's surface at book X (the profile of the side X lies on).
    double heightAt(double xMm) const;
    // Height of everything the camera sees at book (X, Y): pages, the page-stack edges,
    // the cover board and the desk (0).
    double surfaceHeight(double xMm, double yMm) const;
    // Flat distance from the fold of the page point above |X| on a side, and its
    // inverse; beyond the fore-edge both continue as plain distance on the desk plane.
    double arcFromGutter(PageSide side, double absXMm) const;
    double xFromArc(PageSide side, double arcMm) const;  // returns |X|
    // |X| of a side's fore-edge.
    double foreEdgeX(PageSide side) const { return sideOf(side).foreEdge; }

    // A point of a page, in millimetres from the page's top-left corner, in 3D.
    cv::Point3d pageToBook(PageSide side, cv::Point2d pageMm) const;
    // Book 3D point → camera pixel (pixel centres at integers).
    cv::Point2d project(const cv::Point3d& book) const;
    // Camera pixel → the book-plane point (X, Y) and height Z where the viewing ray meets
    // the page surface (extended smoothly beyond the pages). False when the ray misses.
    bool cameraToBook(cv::Point2d pixel, cv::Point3d& book) const;

private:
    struct SideProfile {
        double lift = 1.0;          // heights above the fold scaled by this
        std::vector<double> arc;    // arc length from the fold at |X| = i * tableStep_
        std::vector<double> height; // page height at |X| = i * tableStep_
        double foreEdge = 0;        // |X| where the arc reaches the page width
    };
    const SideProfile& sideOf(PageSide side) const { return side == PageSide::Left ? left_ : right_; }
    void buildProfile(SideProfile& side) const;
    void placeCamera();
    double profile(double absX, double lift) const;
    double outerHeight(PageSide side, double absX) const;  // across X, ignoring head/foot
    double tabulatedHeight(const SideProfile& side, double absX) const;

    BookShape shape_;
    CameraPose pose_;
    cv::Size imageSize_;
    bool doublePage_ = true;
    PageSide singleSide_ = PageSide::Right;

    double tableStep_ = 0.05;
    SideProfile left_, right_;
    double maxHeight_ = 0;
    cv::Rect2d planBounds_;  // book-plane rectangle outside which there is only desk

    // Pinhole camera: rotation (camera ← world), centre above the desk, focal length.
    cv::Matx33d rotation_ = cv::Matx33d::eye();
    cv::Point3d centre_;
    double focal_ = 1000;
    cv::Point2d principal_;
    double cosBook_ = 1, sinBook_ = 0;
    cv::Point2d bookCentre_;  // world position of the book's origin
};

}  // namespace qm::scene
