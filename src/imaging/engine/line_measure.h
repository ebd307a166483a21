#pragma once

// How straight and parallel the lines of print of a page image run: the engine's own
// check of a flattened page, and the measure of the benchmarks.
//
// Print is found by an adaptive threshold, character-sized components are joined along
// the row into line blobs, and each blob long enough is followed in bins one character
// height wide: the centre of its ink per bin, and a straight line through the centres.
// `residual` is the mean distance of the centres from their line (in character heights),
// `slopeSpreadDeg` the mean deviation of the lines' angles from their median.

#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

struct MeasuredLine {
    std::vector<cv::Point2f> centres;   // ink centre per bin, in the measured image's pixels
    double slope = 0;                   // dy/dx of the straight fit
    double intercept = 0;               // y at x = 0
    double residual = 0;                // mean |centre - fit| / character height
};

struct LineMeasure {
    int lines = 0;                      // text lines measured
    double charHeight = 0;              // median character height, measured pixels
    double residual = 0;                // mean over the lines, character heights
    double slopeSpreadDeg = 0;          // mean |angle - median angle|, degrees
    double scale = 1;                   // measured pixels per pixel of the given image
    std::vector<MeasuredLine> detail;   // filled when asked for
};

struct LineMeasureOptions {
    int maxSide = 2000;                 // the image is shrunk to at most this long side
    double minLengthChars = 8;          // shortest line measured, in character heights
    bool keepDetail = false;
    // Pixels outside a non-empty mask (8-bit, the image's size) are no page; the mask's
    // bounding box is measured as if it were cut out of the image (maxSide applies to it).
    cv::Mat mask;
};

// `image` is 8-bit grey or BGR(A). A page with no measurable print gives lines == 0.
LineMeasure MeasureTextLines(const cv::Mat& image, const LineMeasureOptions& options = {});

// The same measure summed over the lines of `measure.detail` marked in `keep` alone.
LineMeasure OverLines(const LineMeasure& measure, const std::vector<char>& keep);

}  // namespace qm::engine
