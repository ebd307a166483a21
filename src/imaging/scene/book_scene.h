#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/scene/book_geometry.h"
#include "imaging/scene/page_content.h"

namespace qm::scene {

// An opened book lying on a dark desk, photographed from above by a document camera.
// Thrown by renderBookScene when BookSceneParams::cancel was raised.
struct RenderCancelled : std::runtime_error {
    RenderCancelled() : std::runtime_error("scene rendering cancelled") {}
};

// What sets a handheld or phone photo apart from the stand's clean picture. The defaults
// are the stand's picture (what the virtual camera shows).
struct PhotoConditions {
    double paperAge = 0;        // 0 fresh paper .. 1 yellowed paper with fibre, blotches and foxing
    double printContrast = 1;   // 1 black print .. 0.35 faded print close to the paper
    int jpegQuality = 0;        // 1..100: the photo is stored as JPEG at this quality; 0: kept as rendered
    double castShadow = 0;      // 0 none .. 0.6: darkening of a soft shadow falling over part of the scene
    double lightFallOff = 0;    // extra fall-off of the light across the scene (a lamp to one side), 0..0.4
    bool woodDesk = false;      // a dark wooden desk with planks and strong grain instead of the seed's desk
};

struct BookSceneParams {
    cv::Size outputSize{4608, 3456};
    std::uint64_t seed = 1;           // noise, desk, fingers, page text
    bool doublePage = true;           // false: only one page (see singleSide)
    PageSide singleSide = PageSide::Right;
    PageKind leftKind = PageKind::LatinText;
    PageKind rightKind = PageKind::LatinText;
    int firstPageNumber = 12;         // printed on the left page; the right one gets +1

    BookShape shape;                  // paper size, curvature, gutter, thickness
    CameraPose camera;                // height, tilt, book rotation and position

    bool fingers = false;             // fingers holding the outer page edges
    bool laserLine = false;           // red laser line across the pages
    double laserPosition = 0.5;       // where the laser crosses, 0 head .. 1 foot of the page
    bool unevenLight = true;          // light falls off across the desk; gutter shading
    double noise = 2.0;               // sensor noise, grey levels (sigma)
    double blur = 0.6;                // optical blur sigma at 4608 px width (scaled with size)
    double flatPxPerMm = 0;           // resolution of the flat pages; 0: as the camera sees the desk
    PhotoConditions conditions;       // old paper, JPEG, shadows, textured desk (default: none)
    // When set and true, rendering stops at the next stage and throws RenderCancelled: a
    // still-size scene takes seconds, and a closing camera must not wait for it. Read
    // only while rendering.
    const std::atomic<bool>* cancel = nullptr;

    // A varied scene from a seed: double or single page, curvature from flat to a
    // thick book, tilt up to 10°, perspective, sometimes fingers, Latin or Chinese text,
    // grid, picture or sealed pages. A share of the scenes is harder, each condition
    // drawn on its own: old or yellowed paper, faded print, a phone's JPEG, a phone's
    // strong perspective and wide angle, uneven light with a cast shadow, a page that
    // fills the frame, a thick page stack with a wide cover, a wooden desk.
    // The same seed gives the same parameters.
    static BookSceneParams varied(std::uint64_t seed, cv::Size outputSize = {4608, 3456});
    // The same scene as varied(seed) without its harder conditions: what a document
    // camera on its stand photographs.
    static BookSceneParams variedOnStand(std::uint64_t seed, cv::Size outputSize = {4608, 3456});
};

// One page of the scene with its ground truth.
struct ScenePage {
    PageSide side = PageSide::Left;
    FlatPage flat;                    // the page as printed (image, text, grid, seal masks)
    std::vector<cv::Point2f> outline; // camera pixels, clockwise from the top-left corner,
                                      // densely sampled along the curved edges
    std::vector<cv::Point2f> corners; // camera pixels: top-left, top-right, bottom-right, bottom-left
};

struct BookScene {
    BookSceneParams params;
    cv::Mat image;                    // CV_8UC3 BGR camera image of outputSize
    std::vector<ScenePage> pages;     // double page: [left, right]; single page: one page
    cv::Point2f gutterTop;            // camera pixels: ends of the gutter line (the fold),
    cv::Point2f gutterBottom;         // at the head and the foot of the book block
    std::vector<std::vector<cv::Point2f>> laserLines;  // camera pixels, when the laser is on
    cv::Mat fingerMask;               // CV_8UC1 of outputSize, 255 on fingers (empty: none)
    cv::Mat pageMask;                 // CV_8UC1 of outputSize: 1 left page, 2 right page, 0 else
    BookGeometry geometry;            // the exact model behind the picture

    // The camera position of a point of a flat page (pixels of pages[i].flat.image).
    cv::Point2f flatToCamera(std::size_t pageIndex, cv::Point2f flatPx) const;
    std::vector<cv::Point2f> flatToCamera(std::size_t pageIndex,
                                          const std::vector<cv::Point2f>& flatPx) const;
    // Dense flat→camera maps (CV_32FC2 of the flat page size, camera x/y per flat pixel).
    cv::Mat flatToCameraMap(std::size_t pageIndex) const;
};

// The laser line the stand projects across the book at `position` (0 head .. 1 foot of
// the book block), in camera pixels: it bends with the page surface.
std::vector<cv::Point2f> laserLineOf(const BookGeometry& geometry, double position);

// Renders the scene. Throws std::runtime_error on unusable parameters (empty size,
// no QGuiApplication possible).
BookScene renderBookScene(const BookSceneParams& params);

}  // namespace qm::scene
