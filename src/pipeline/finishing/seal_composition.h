#pragma once

// Composing the seal picture of the seal panel into a freshly captured page.

#include <QString>

#include <opencv2/core.hpp>

#include "imaging/qm/qm.h"

namespace qm {

// Where the seal box of the live preview lands on the page.
struct SealPlacementInput {
    qmRect sealBox;            // the seal box in preview coordinates
    bool trackerShown = false;  // the camera tracker (ShowFlag) is shown
    qmRect trackerRect;         // the tracker rectangle, in preview coordinates
    int previewWidth = 0;       // the preview's image rectangle
    int previewHeight = 0;
};

// The seal's rectangle on a page of pageWidth x pageHeight; false when the reference
// size is not positive or the rectangle is empty.
bool SealPlacement(const SealPlacementInput& input, int pageWidth, int pageHeight, cv::Rect* where);

// Blends the seal onto the page with its top-left corner at `at`, clipped to the page.
// A seal with an alpha channel is laid over the page by its alpha (opacity w = alpha /
// 255: page * (1 - w) + seal * w; fully transparent pixels leave the page alone). A
// seal without alpha is printed like ink: page * seal / 255, so its white background
// leaves the page unchanged and its colour tints what lies beneath.
void BlendSeal(cv::Mat& page, const cv::Mat& seal, cv::Point at);

struct SealCompositionState {
    bool imageMergeFlag = false;  // the main window's image-merge flag
    bool sealEnabled = false;     // seal composition is switched on in the seal panel
    int viewMode = 0;             // the main window's view mode (1 scanning)
    cv::Mat seal;                 // the loaded seal picture (BGR, BGRA or grey); empty: none
    bool sealShown = false;       // the seal's show box is on
    SealPlacementInput placement;
    int jpegQuality = 0;          // ImageQuality for the rewritten capture (0: default)
};

// Composes the seal into the captured file in place (resolution kept, the file replaced
// only when the new one is complete). True when the file was rewritten.
bool ImageSealComposition(const QString& file, const SealCompositionState& state);

}  // namespace qm
