#pragma once

#include <QString>

#include <array>

#include "jobs/batch/batch_edits.h"

namespace qm {

// A ticked page as the batch jobs see it: the record's path and its colour code.
struct BatchPage {
    QString path;
    int colourCode = 1;
};

// What one batch job does to every page, and the settings it needs.
struct BatchSetup {
    QString bookFolder;
    int mode = 0;               // JobModeBatchColour .. JobModeBatchAdjust
    int colourCode = 1;         // colour job: the new code (1, 2, 3, 5, 6)
    int rotateOperation = 0;    // rotate job: BatchRotation
    int cropKind = 0;           // crop job: BatchCropKind
    CropMargins margins;        // crop job
    std::array<int, 3> tone{};  // tone job: saturation, contrast, sharpness, each -3..3
    int blackWhiteThreshold = 51;  // Threshold_FlatToBlackWhite
    int dpiX = 96, dpiY = 96;      // DPIX, DPIY: the colour job stamps them (96 x 96 keeps the file's)
    int jpegQuality = 90;          // for a JPEG whose own quality cannot be read
    int addPageIndex = 0;          // AddPageIndex (thumbnails)
    int listRowCount = 0;          // rows of the page list (thumbnails)
    int workers = 2;               // pages processed at the same time
};

enum class BatchPageResult {
    NotReached,  // the job was cancelled before it came to the page
    Changed,     // the page's files were replaced
    Unchanged,   // nothing to do (same colour code, margins larger than the halves, no half)
    Failed,      // a file could not be read or written: every file of the page is as it was
};

struct BatchPageOutcome {
    BatchPageResult result = BatchPageResult::NotReached;
    QString error;  // for Failed: the file and the reason; otherwise a thumbnail that failed
};

// Runs the setup's job on one page. The page's files are written all or nothing; the
// thumbnails of the changed halves are made afterwards from the new pictures. Safe to
// call for different pages at the same time.
BatchPageOutcome ProcessBatchPage(const BatchPage& page, const BatchSetup& setup);

}  // namespace qm
