#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace qm::scene {

// What is printed on a page.
enum class PageKind {
    LatinText,    // paragraphs of English prose (DejaVu Serif), running head, page number
    ChineseText,  // paragraphs of Chinese prose (WenQuanYi Micro Hei)
    Grid,         // a fine square grid over the type area, for geometry error
    Picture,      // an illustration with a caption and text around it
    Sealed,       // a letter: text, a red round seal, a blue stamp and a signature
    IdCard,       // an identity card: tinted background, photo, name and number fields
};

const char* pageKindName(PageKind kind);

struct PageSpec {
    PageKind kind = PageKind::LatinText;
    std::uint64_t seed = 1;           // same seed, same page
    cv::Size2d sizeMm{148.0, 210.0};  // paper size
    double pxPerMm = 8.0;             // resolution of the flat image (8 px/mm ≈ 203 dpi)
    int pageNumber = 0;               // printed at the foot when > 0
    double gridSpacingMm = 5.0;       // Grid pages
    bool unevenLight = false;         // bake a shading gradient and a gutter-side shadow in
    bool gutterOnLeft = true;         // side of the binding (where the shadow falls)
    cv::Scalar paperColour{-1, -1, -1};  // BGR; negative: a paper tint chosen from the seed
};

struct TextLine {
    std::string text;  // UTF-8, as printed
    cv::Rect2f box;    // flat page pixels
};

// A flat page: the ground truth of what the camera photographs.
// Coordinates are pixels of `image`, x to the right, y down, pixel centres at integers.
struct FlatPage {
    PageSpec spec;
    cv::Mat image;                   // CV_8UC3, BGR
    std::string text;                // every printed line in reading order, joined by '\n'
    std::vector<TextLine> lines;     // the same lines with their boxes
    double gridSpacingPx = 0;        // Grid pages: distance of neighbouring grid lines
    std::vector<cv::Point2f> gridPoints;  // Grid pages: every line crossing
    cv::Size gridCount;              // Grid pages: number of grid lines (columns, rows)
    cv::Mat redSealMask;             // Sealed pages: CV_8UC1, 255 where red seal ink is
    cv::Mat blueSealMask;            // Sealed pages: CV_8UC1, blue stamp ink
    cv::Mat signatureMask;           // Sealed pages: CV_8UC1, signature ink
    cv::Rect pictureRect;            // Picture pages: where the illustration is
};

// Renders a page deterministically from its spec. Needs a QGuiApplication (see
// gui_support.h); calls ensureGuiApplication() itself when no application exists.
// Throws std::runtime_error when text cannot be drawn or the size is unusable.
FlatPage renderPage(const PageSpec& spec);

// Uneven light on a flat image: a broad brightness gradient and a soft shadow along one
// side (the gutter). `strength` 0..1 is the darkening of the darkest part.
void applyUnevenLight(cv::Mat& bgr, std::uint64_t seed, double strength = 0.35,
                      bool gutterOnLeft = true);

}  // namespace qm::scene
