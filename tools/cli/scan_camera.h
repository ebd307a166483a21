#pragma once

// Where the scan command's stills come from: a camera of the imaging library (the
// virtual document camera or a real one) watched by the page-turn detection of the scan
// panel, one still per page turn; or a folder of photos, one still per image file in
// name order. Stills are handed over on the thread that runs the event loop, one at a
// time: the next one is only taken after Next().

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include <opencv2/core.hpp>

#include "pipeline/flow/capture_settings.h"
#include "pipeline/flow/still_saving.h"

namespace qm::cli {

struct ScanStill {
    cv::Mat picture;
    int dpiX = 96, dpiY = 96;
    QString origin;  // the photo's file, or empty for a camera
};

class StillSource {
public:
    virtual ~StillSource() = default;

    // Opens the camera or the folder; false with the reason in `error`.
    virtual bool Open(QString* error) = 0;
    // Ready for the next still (the capture before it has ended).
    virtual void Next() = 0;
    // No more stills; a still being made is dropped.
    virtual void Stop() = 0;
    // What a capture takes from the camera (its model's nominal size, laser, the
    // interpolating writer), as the program fills it in; nothing for a photo folder.
    virtual void FillCaptureInputs(CaptureSettings&, StillSaving&) const {}

    std::function<void(ScanStill)> onStill;
    // The camera failed (unplugged, no still) or a photo could not be read; `fatal`
    // when no further still can come.
    std::function<void(const QString& why, bool fatal)> onFailure;
    // A folder has no photo left.
    std::function<void()> onExhausted;
};

struct CameraChoice {
    enum class Kind { Virtual, Folder, Device } kind = Kind::Virtual;
    QString where;  // the folder, or the device node (/dev/videoN)
};

// "virtual", "folder:DIR" or "/dev/videoN"; false for anything else.
bool ParseCameraChoice(const QString& text, CameraChoice& choice);

// `resolutionIndex` is the ResolutionIndex setting (the still size of a camera);
// `dpiX`, `dpiY` the resolution written into camera stills.
std::unique_ptr<StillSource> MakeStillSource(const CameraChoice& choice, int resolutionIndex, int dpiX, int dpiY);

}  // namespace qm::cli
