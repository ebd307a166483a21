#pragma once

// The laser line of the stand as a measured surface profile.
//
// The stand projects a sheet of red light across the open book. The sheet is tilted
// from the vertical along the page's height, so where the surface is raised the line
// moves towards the foot of the page, in proportion to the height. On the desk beside
// the book the line lies on its flat baseline. With the camera above, a line point
// seen v pixels from the image centre (across the book) and d pixels beyond the
// baseline lies at the height
//     Z = d / (slant + v / focal)
// in units of desk pixels (the camera's height above the desk is `focal` of them).
// That height profile replaces the one the surface model infers from the page's
// outline, which is least certain where the edges are hard to see.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/engine/book_outline.h"
#include "imaging/engine/page_surface.h"

namespace qm::engine {

// Sideways shift of the laser line per unit of surface height (the tangent of the
// light sheet's tilt from the vertical) on the stand the engine is made for. A stand
// built differently needs its own value.
inline constexpr double kLaserSlant = 0.35;

// The laser line in a photo: centre points from left to right, sub-pixel, one per
// image column where the line is seen (columns without the line are left out).
struct LaserLine {
    std::vector<cv::Point2f> points;

    // The line's row at column x, interpolated between found columns that are at most
    // `maxGap` pixels apart; nothing outside the line or across a larger gap.
    std::optional<float> RowAt(float x, float maxGap) const;
    // The same points in a photo `factor` times as large.
    LaserLine Scaled(double factor) const;
};

// Finds the laser line in `laserPhoto` (BGR). `still` is the picture of the same pose
// without the laser (empty when not at hand): what is red there as well (red print,
// seals) is not the line. Red print is told from the line also without it: the line
// is the brightest red, thin and continuous across the picture. Nothing when no line
// runs across at least a quarter of the picture.
std::optional<LaserLine> FindLaserLine(const cv::Mat& laserPhoto, const cv::Mat& still = {});

// The line measured against its baseline on the desk, ready to give heights.
struct LaserProfile {
    LaserLine line;
    cv::Point2f basePoint, baseDirection;  // the baseline: a point and a unit direction
    cv::Point2f axis;                      // along the book, left to right
    PageCamera camera;
    double slant = kLaserSlant;
    double pitch = 0;                      // tangent of the camera's lean along the page height
    float maxGap = 0;                      // gaps in the line bridged by interpolation

    // Height above the desk (desk pixels) of the line point `p` of the photo.
    double HeightAt(cv::Point2f p) const;
};

// Fits the baseline from the line's stretches on the desk beyond the book's outer
// edges, and the camera's lean along the page height from the outline (the farther of
// head and foot edge looks shorter): a lean shifts the line as a steeper laser would.
// Nothing when the line does not reach the desk or the desk part is not straight.
std::optional<LaserProfile> MeasureLaserProfile(const LaserLine& line, const BookOutline& outline,
                                                const PageCamera& camera, double slant = kLaserSlant);

// Which ends of a page's rulings are fore-edges (the others lie at the gutter).
enum class OuterEnd { First, Last, Both };

// The page's cross-section along the laser for the surface model: for the rulings
// from top[i] to bottom[i] (source pixels, across the page) the point
// (across, -depth) in units of the page's height. Nothing when the line misses too
// much of the page or gives heights no book has.
std::optional<std::vector<cv::Point2d>> LaserSection(const LaserProfile& profile, const std::vector<cv::Point2f>& top,
                                                     const std::vector<cv::Point2f>& bottom,
                                                     OuterEnd outerEnds = OuterEnd::Both);

// The laser photo of a capture: "LaserSource/LaserSource.jpg" in the source's folder.
std::string LaserPhotoBeside(const std::string& source);

// The profile from a laser photo and the still of the same pose (the source photo)
// with its outline. The laser photo may be smaller than the still (a preview frame) but
// must have its shape. Nothing, with the reason in `why`, when it gives no usable line.
std::optional<LaserProfile> LaserProfileFromImages(const cv::Mat& laserBgr, const cv::Mat& stillBgr,
                                                   const BookOutline& outline, std::string* why = nullptr);

// Reads the laser photo at `path` and measures its line against the still `stillBgr`
// (the source photo) and its outline. A missing, unreadable or unusable laser photo
// gives nothing and a line in the library log: the page is then flattened from its
// outline alone.
std::optional<LaserProfile> LaserProfileFromPhoto(const std::string& path, const cv::Mat& stillBgr,
                                                  const BookOutline& outline);

}  // namespace qm::engine
