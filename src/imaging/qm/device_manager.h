// The camera list with hot-plug, open devices and their preview threads.
#pragma once

#include "imaging/qm/camera_source.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/video_system.h"
#include "imaging/qm/virtual_camera.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qm::detail {

// Receives every frame of a device's stream (the recorder).
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void pushFrame(const cv::Mat& bgr) = 0;
};

// One open camera (a QMDEVICE).
//
// Threads: the stream side of the source (startStream, readFrame, stopStream, prepare)
// belongs to the device's worker while one runs, and to a caller holding lifecycle_
// while none runs; the worker reads frames without any lock. Controls, names, formats
// and the frame rate go through controlMutex_, which is never held while a frame is
// awaited, so they answer while the preview streams or a still is being made. A still
// is made by the worker on request and handed to the request's callback.
class Device {
public:
    Device(QMDEVICE handle, std::unique_ptr<CameraSource> source);
    ~Device();

    int startPreview(qmFrameCallback callback, void* user, int previewIndex, int format, int stillIndex);
    int pause(bool paused);
    int stopPreview();
    // Stops for good: later still requests are refused (the device is being released).
    int close();

    // The asynchronous still (qmRequestStill): QM_OK when accepted, then the callback
    // runs exactly once on the device's thread.
    int requestStill(int dpiX, int dpiY, qmStillCallback callback, void* user);
    bool stillBusy();
    // Waits for a still made through requestStill; not for the user-interface thread.
    QMIMAGE takeStill();

    // Runs f with the control side of the source (controls, names, formats, frame rate).
    template <typename F>
    auto withControls(F&& f)
    {
        std::lock_guard lock(controlMutex_);
        return f(*source_);
    }

    bool isWorkerThread() const;
    void addSink(FrameSink* sink);
    void removeSink(FrameSink* sink);

private:
    // What the worker streams; copied into the worker when it starts.
    struct StreamPlan {
        int format = 0;
        FrameSize preview;
        FrameSize still;
    };
    struct StillRequest {
        int dpiX = QM_DEFAULT_DPI;
        int dpiY = QM_DEFAULT_DPI;
        qmStillCallback callback = nullptr;
        void* user = nullptr;
    };
    struct StillOutcome {
        QMIMAGE image = nullptr;
        int status = QM_OK;
        std::string reason;
    };

    // previewing false: the worker only makes the pending still and ends.
    void run(StreamPlan plan, bool previewing, qmFrameCallback callback, void* user);
    // A still at the plan's still size, then back to the preview size when streaming
    // on. Gives up when running_ drops (the preview is stopped).
    StillOutcome makeStill(const StreamPlan& plan, int& framesSinceStart, bool backToPreview);
    void deliverStill(const StillRequest& request, StillOutcome outcome);
    int resolveSize(int format, int index, FrameSize& size);
    // With lifecycle_ held: ends the worker and waits for it.
    void joinWorker();

    const QMDEVICE handle_;
    const std::unique_ptr<CameraSource> source_;
    std::mutex controlMutex_;

    std::mutex lifecycle_;  // start, stop, close, starting a still-only worker
    std::thread worker_;    // only touched with lifecycle_ held
    std::atomic<std::thread::id> workerId_{};
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> failed_{false};

    std::mutex stateMutex_;
    StreamPlan plan_;                    // the last preview's (format 0: none yet)
    bool workerActive_ = false;          // a worker takes still requests
    bool closed_ = false;
    std::optional<StillRequest> still_;  // accepted and not yet handed over: busy
    bool stillTaken_ = false;            // the worker is making still_

    std::mutex sinkMutex_;
    std::vector<FrameSink*> sinks_;
};

class DeviceManager {
public:
    static DeviceManager& instance();

    // Tests put a fake system and virtual-camera options in; everything open is
    // closed first.
    void reset(std::shared_ptr<VideoSystem> system, VirtualCameraOptions virtualOptions);

    int initDevs(qmDeviceCallback callback, void* user);
    int uninitDevs();
    int count();
    void setPreferVirtual(bool preferred);

    QMDEVICE create(int index);
    int release(QMDEVICE handle);
    std::shared_ptr<Device> find(QMDEVICE handle);

private:
    struct Listed {
        std::string key;  // devnode, or "virtual"
        VideoNode node;
    };

    DeviceManager();
    ~DeviceManager();
    std::vector<Listed> scan();
    bool preferVirtual() const;
    void hotplugLoop();
    void stopHotplug();

    std::mutex mutex_;
    std::shared_ptr<VideoSystem> system_;
    VirtualCameraOptions virtualOptions_;
    std::atomic<bool> preferVirtual_{false};
    std::vector<Listed> list_;
    bool listValid_ = false;
    std::map<QMDEVICE, std::shared_ptr<Device>> devices_;
    QMDEVICE nextHandle_ = 1;

    std::thread hotplug_;
    std::atomic<bool> hotplugRunning_{false};
    qmDeviceCallback callback_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace qm::detail
