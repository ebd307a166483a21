#pragma once

// The page engine: flattening and split of book pages, colour modes, tone and
// page-turn detection. Plain functions over cv::Mat and file paths; no widgets.
// Every function may run on any thread; the flattening and colour functions keep no
// state between calls, so different pages can be processed at the same time.

#include <string>

#include <opencv2/core.hpp>

#include "imaging/engine/curve_dots.h"

// ---------------------------------------------------------------------------------
// Flattening and split

// Options of one flattening run, in the order the pipeline passes them.
struct VistrelFlatOptions {
    bool removeFinger = false;   // fill skin-coloured fingers over the page with paper
    int mode = 2;                // the pipeline always passes 2 (full flattening)
    bool flagC = false;          // reserved, always false
    bool split = true;           // double page: write a left and a right page
    bool flagD = false;          // reserved
    bool flagE = false;          // reserved, always false
    int bwThreshold = 51;        // black-and-white threshold of the page's colour mode
    int pageOrder = 1;           // ImageXuLie: 1 left page first, 2 right page first
    bool removeEdge = false;     // cut desk, book edges and gutter shadow at the borders
    // Laser-capable camera: the laser-line photo taken just before the still, in the
    // same pose, measures the page's surface (laser_profile.h). `laserPhoto` empty: the
    // capture's "LaserSource/LaserSource.jpg" beside the source. Without a usable photo
    // or line the surface comes from the page outline, as without the laser.
    bool laser = false;
    std::string laserPhoto;
};

// Flattens the book photo `source` and writes the left page to `leftOut` and, for a
// double page, the right page to `rightOut` (both at the source resolution and DPI).
// With pageOrder 2 the page shown on the right of the photo is written to `leftOut`.
// Returns the elapsed milliseconds (>= 0), or -1 when the source cannot be read, no book
// page is found or an output cannot be written; then no output file is left behind.
int Vistrel_AutoFlat(int view, const std::string& source, const std::string& leftOut,
                     const std::string& rightOut, bool removeFinger, int mode, bool flagC,
                     bool split, bool flagD, bool flagE, int bwThreshold, int pageOrder,
                     bool removeEdge, bool laser);
int Vistrel_AutoFlat(const std::string& source, const std::string& leftOut,
                     const std::string& rightOut, const VistrelFlatOptions& options);

// The same result made quickly for the processing preview: the pages are written at
// `scalePercent` (1...100) of the source resolution.
int Vistrel_AutoFlat_FlatPreview(const std::string& source, const std::string& leftOut,
                                 const std::string& rightOut,
                                 const VistrelFlatOptions& options, int scalePercent = 100);

// Detects the page outline of `source` and returns it as editable dots: the top and
// bottom edge of the book and, for a double page, the gutter. Returns false (and
// leaves `dots` empty) when no book page is found.
bool Vistrel_SetCurveDotAuto(const cv::Mat& source, bool split, CurveDots& dots);
bool Vistrel_SetCurveDotAuto(const std::string& source, bool split, CurveDots& dots);

// Flattens with the operator's dots instead of detecting the outline; same outputs and
// return values as Vistrel_AutoFlat. Fails (-1) when the dots do not describe a page.
int Vistrel_ManualFlat(const CurveDots& dots, const std::string& source,
                       const std::string& leftOut, const std::string& rightOut,
                       const VistrelFlatOptions& options);

// ---------------------------------------------------------------------------------
// Colour modes. Each reads a BGR (or grey) 8-bit image and writes a new image into
// `dst`; `src` and `dst` may be the same object. They return 0, or -1 for an empty or
// unsupported source (then `dst` is left unchanged).

// Black and white (1 channel, 0 or 255). Even light: paper and gutter shadow become
// white, thin strokes stay. threshold 1...101 (default 35): a higher value gives a
// darker page (more pixels black), monotonically.
int Vistrel_bw(const cv::Mat& src, cv::Mat& dst, int threshold = 35);

// White-paper seal (3 channels): paper white, text black, red and blue seals and
// signatures keep their colour.
int Vistrel_bzyz(const cv::Mat& src, cv::Mat& dst);

// Background removed (3 channels): paper and its shading white, text and pictures keep
// their colours.
int Vistrel_DelBackground(const cv::Mat& src, cv::Mat& dst);

// Background removal with a strength 1...100 (the threshold preview): a higher value
// whitens more of the light tones.
int Vistrel_Threshold_DelBack(const cv::Mat& src, cv::Mat& dst, int value);

// Saturation, contrast and sharpness in place, each -3...3; 0, 0, 0 leaves the image
// unchanged. Values outside the range are clamped. Returns 0, or -1 for an empty image.
int Vistrel_SaturaionContrastSharpen2(cv::Mat& image, int saturation, int contrast,
                                      int sharpness);

// ---------------------------------------------------------------------------------
// Page-turn detection on preview snapshots.

// Feeds one snapshot (reset == 0): sets *moved when the picture moved since the last
// snapshot and *difference to the motion figure (mean absolute change, 0...255 grey
// levels). Returns non-zero once when a newly turned page has come to rest. With
// reset != 0 (image may be null) the detector forgets everything. The function drives
// one process-wide detector, guarded by a lock; use PageTurnDetector (page_turn.h)
// for independent detectors.
int Vistrel_AutoPage(const cv::Mat* image, unsigned char* moved, float* difference, int reset);
