#pragma once

// What a capture reads of the settings when it starts. Read once per capture, on the
// interface thread, and handed to the worker by value: the operator may change the
// settings while the page is still being flattened.

#include <QString>

#include <opencv2/core.hpp>

namespace qm {

struct AppSettings;

struct CaptureSettings {
    int processType = 0;   // ImageProcessType: 0 double page, 1 single page, 2 keep source
    int colourCode = 1;    // the colour radio's code (ClrMode mapped): 1, 2, 3, 5 or 6
    bool multiDocument = false;  // "several documents" box (MultiDeskewCrop > 0)
    int deskewCrop = 0;
    int multiDeskewCrop = 0;
    int deskVal = 0;
    bool autoFlat = false;
    bool removeFinger = false;
    bool removeEdge = false;
    int bwThreshold = 51;  // Threshold_FlatToBlackWhite with the 1...100 rule applied
    int pageOrder = 1;     // ImageXuLie
    int jpegQuality = 60;
    int dpiX = 400;
    int dpiY = 400;
    int resolutionIndex = 0;
    int showFlag = 0;      // the capture-region tracker is on
    int addPageIndex = 0;  // page numbers are stamped from 1
    int blankPaperCheck = 0;
    bool laser = false;    // the connected camera is a laser model
    bool imageMerge = false;
    int rotation = 0;      // the camera's rotation (the still is already turned)
    cv::Size nominalSize;  // the model's nominal still size for kept-source pages (empty: the still's own)

    bool Split() const { return processType == 0; }
};

// The settings part of a capture's inputs; the camera's traits (laser, nominal size,
// rotation) and the merge flag are filled in by the caller.
CaptureSettings ReadCaptureSettings(const AppSettings& settings);

}  // namespace qm
