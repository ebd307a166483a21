// What the device layer needs from one camera: a V4L2 device or the virtual camera.
// Two sides, each used by one thread at a time, and the two at the same time:
// - the stream side (startStream, readFrame, stopStream, streaming, settleFrames,
//   frameSettled, prepare): the thread that owns the stream;
// - the control side (names, formats, frameRate, controls, laser, key): any other
//   thread, serialised by the device. A control call never waits for a frame.
// Names and formats do not change once the source is open.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qm::detail {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// One stream format of a camera: its qmGetSubtype bit and its frame sizes in the
// device's order (the resolution indexes of the qm functions).
struct StreamFormat {
    int bit = 0;
    uint32_t fourcc = 0;
    std::vector<FrameSize> sizes;
};

// A control the property dialog can show.
struct ControlInfo {
    enum class Kind { Integer, Boolean, Menu };
    uint32_t id = 0;
    std::string name;
    Kind kind = Kind::Integer;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    std::vector<std::pair<int, std::string>> menu;  // value, label
    bool readOnly = false;
};

// Exposure and focus of the qm control functions.
enum class CameraControl { Exposure, Focus };

struct ControlRange {
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    bool automatic = false;
};

inline constexpr int kFrameTimeout = 1;

class CameraSource {
public:
    virtual ~CameraSource() = default;

    virtual std::string friendlyName() const = 0;
    virtual std::string displayName() const = 0;
    virtual const std::vector<StreamFormat>& formats() const = 0;

    // Starts streaming one format at one size (stopping any running stream first).
    virtual int startStream(int formatBit, FrameSize size) = 0;
    // The next frame as BGR into out: QM_OK, kFrameTimeout when none came in time,
    // QM_ERR_DEVICE when the camera failed or is gone, QM_ERR_STATE when not streaming.
    virtual int readFrame(cv::Mat& out, int timeoutMs) = 0;
    virtual void stopStream() = 0;
    virtual bool streaming() const = 0;
    // Frames per second of the running stream (or the nominal rate).
    virtual int frameRate() = 0;
    // How many frames to let pass after a change of size before a still is taken, so
    // exposure and white balance settle.
    virtual int settleFrames() const { return 6; }
    // False while the last frame is only a stand-in (a source still warming up); a
    // still is never taken from such a frame.
    virtual bool frameSettled() const { return true; }
    // A hint that stills of this size will be asked for, so a source that needs long
    // to get ready for a size can start early.
    virtual void prepare(FrameSize) {}

    virtual int getControl(CameraControl control, ControlRange& range) = 0;
    virtual int setControl(CameraControl control, int value, bool automatic) = 0;
    virtual int getLaser(int& value) = 0;
    virtual int setLaser(int value) = 0;
    virtual int readKey(uint32_t& value) = 0;

    // Every control of the camera, for the property dialog.
    virtual std::vector<ControlInfo> listControls() = 0;
    virtual int setControlValue(uint32_t id, int value) = 0;
};

}  // namespace qm::detail
