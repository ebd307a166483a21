#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/scene/page_content.h"

namespace qm::scene {

enum class DocumentKind { Sheet, Card };

// One document placed by hand (instead of the random layout).
struct DeskDocumentSpec {
    DocumentKind kind = DocumentKind::Sheet;
    cv::Size2d sizeMm{148.0, 210.0};
    cv::Point2d centreMm{0, 0};       // from the view centre, x right, y down
    double angleDeg = 0;              // see DeskDocument::angleDeg
    PageKind content = PageKind::LatinText;
};

// Loose sheets and ID-sized cards on a dark desk, seen from straight above.
struct DeskSceneParams {
    cv::Size outputSize{1920, 1080};
    std::uint64_t seed = 1;
    int documentCount = 1;            // 1..9
    double maxAngleDeg = 40;          // each document turned by a random angle in ±this
    bool cards = true;                // some documents may be ID cards (85.6 × 54 mm)
    double noise = 2.0;               // sensor noise sigma, grey levels
    double fieldWidthMm = 0;          // desk width in view; 0: chosen from the documents
    std::vector<DeskDocumentSpec> documents;  // when not empty: exactly these
};

struct DeskDocument {
    DocumentKind kind = DocumentKind::Sheet;
    // Rotation of the document on the image: the angle of its top edge,
    // atan2(TR.y − TL.y, TR.x − TL.x) in degrees with image y down (positive: clockwise).
    double angleDeg = 0;
    std::array<cv::Point2f, 4> corners;  // camera pixels: the document's own top-left,
                                         // top-right, bottom-right, bottom-left
    cv::Point2f centre;
    cv::Size2f sizePx;                   // width along the top edge, height along the side
    FlatPage content;                    // what is printed on it (image at sizePx)
};

struct DeskScene {
    DeskSceneParams params;
    cv::Mat image;                       // CV_8UC3 BGR
    std::vector<DeskDocument> documents;
};

// Renders the documents without overlaps. Throws std::runtime_error on unusable
// parameters (count outside 1..9, empty size, documents that do not fit).
DeskScene renderDeskScene(const DeskSceneParams& params);

}  // namespace qm::scene
