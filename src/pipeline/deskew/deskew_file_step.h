#pragma once

// The deskew steps of the capture pipeline: straighten and cut out the document(s) of
// a saved capture file of a kept-source page. The page list window passes in its
// state; nothing is read from globals.

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include "pipeline/deskew/document_detector.h"

namespace qm {

// Process type of the camera settings panel that keeps the source (no flattening).
inline constexpr int kPaperTypeKeepSrc = 2;

struct DeskewStepState {
    bool imageMergeFlag = false;  // the main window's image-merge flag
    int liveProcessType = 0;      // 0 double page, 1 single page, 2 keep source
    int deskewCrop = 0;           // setting DeskewCrop (single document on when > 0)
    int multiDeskewCrop = 0;      // setting MultiDeskewCrop (several documents on when > 0)
    int deskVal = 0;              // setting DeskVal: pixels trimmed from every side
    QString sourceFolder;         // the selected book's Source folder, for new documents
};

// Crop rectangle with margin pixels trimmed from every side.
CropRect TrimCrop(const CropRect& crop, int margin);

// Rotates the frame and cuts out the trimmed crop. 0 on success; 4 when trimming left
// nothing; otherwise the result of image_rotate_crop.
int CutOutDocument(const cv::Mat& frame, float angle, const CropRect& crop, int margin, cv::Mat* out);

// One document: replaces the capture file by its straightened, cropped document when
// the merge flag is off, the process type keeps the source and DeskewCrop is on. A
// capture in which no document is found stays as it is. Returns true when the file was
// replaced.
bool DeskewAndCrop(const QString& path, const DeskewStepState& state);

// Several documents: the first document cut out replaces the capture file, every further
// one gets a new capture name in the Source folder. outputFiles lists exactly the files
// that hold a document and documentCount is their number. When the step declines,
// finds nothing or cannot write any document, the capture itself is kept as one page:
// outputFiles holds its path and documentCount is 1. Returns true when documents were
// cut out.
bool MultiDeskewAndCrop(const QString& path, const DeskewStepState& state, QStringList& outputFiles,
                        int& documentCount);

}  // namespace qm
