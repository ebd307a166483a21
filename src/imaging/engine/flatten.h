#pragma once

// Flattening of a book photo held in memory: the part of the engine the file-level
// entry points, the benchmark and the tests share.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/engine/book_outline.h"
#include "imaging/engine/page_surface.h"
#include "imaging/engine/vistrel.h"

namespace qm::engine {

struct FlattenedPage {
    cv::Mat image;
    PageWarp warp;             // where each output pixel came from (before edge removal)
    cv::Rect kept;             // the part of the warp's frame kept after edge removal
    PagePart part = PagePart::Whole;
    std::string model;         // the model the page was flattened with (page_ladder.h)
};

// The pages in the photo's order (left, right), or a single page. `laser`, when given,
// is the measured profile of the laser photo taken in the same pose. Without an outline
// the page fills the frame (split in the middle for a double page).
std::vector<FlattenedPage> FlattenPhoto(const cv::Mat& bgr, const BookOutline& outline,
                                   const VistrelFlatOptions& options, double scale = 1.0,
                                   const LaserProfile* laser = nullptr);
std::vector<FlattenedPage> FlattenPhoto(const cv::Mat& bgr, const BookOutline* outline,
                                   const VistrelFlatOptions& options, double scale = 1.0,
                                   const LaserProfile* laser = nullptr);

// Finds the outline (or takes `manualDots`), builds and resamples every page. Empty when
// no book page is found. `laserPhoto` non-empty: the laser photo of the same pose;
// `laserUsed` tells whether its line measured the surface.
std::vector<FlattenedPage> FlattenBookPhoto(const cv::Mat& bgr, const VistrelFlatOptions& options, double scale = 1.0,
                                            const CurveDots* manualDots = nullptr, const std::string& laserPhoto = {},
                                            bool* laserUsed = nullptr);

enum class FlatStatus { Ok, BadArguments, Unreadable, NoBook, Unwritable };

struct FlatRun {
    FlatStatus status = FlatStatus::Ok;
    int elapsedMs = 0;
    bool laserUsed = false;   // the surface came from the laser photo's line
};

// Flattens a photo file into page files (see Vistrel_AutoFlat), telling why it failed.
// `manualDots` replaces the detected outline when given; `scale` shrinks the pages.
FlatRun FlattenFile(const std::string& source, const std::string& leftOut, const std::string& rightOut,
                    const VistrelFlatOptions& options, double scale = 1.0, const CurveDots* manualDots = nullptr);

}  // namespace qm::engine
