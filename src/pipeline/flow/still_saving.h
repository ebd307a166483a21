#pragma once

// Saving a captured still as the source file of a new page.

#include <QString>

#include <opencv2/core.hpp>

#include "pipeline/finishing/seal_composition.h"

namespace qm {

struct StillSaving {
    int jpegQuality = 60;
    int dpiX = 96, dpiY = 96;
    // The interpolating writer: the still fitted into the model's nominal size (models
    // whose stills at this resolution are delivered smaller than they are sold as).
    bool interpolate = false;
    cv::Size nominalSize;
    SealCompositionState seal;  // composed into the still when enabled
};

// Writes the still to `path` (atomically, folder created), with the seal composed in
// when the seal state asks for it. False, with the reason in `error`, when nothing was
// written.
bool SaveCapturedStill(const cv::Mat& still, const QString& path, const StillSaving& saving, QString* error = nullptr);

// True when the seal state composes a seal into captures.
bool SealApplies(const SealCompositionState& seal);

}  // namespace qm
