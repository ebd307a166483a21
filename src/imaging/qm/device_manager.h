// The camera list with hot-plug, open devices and their preview threads.
#pragma once

#include "imaging/qm/camera_source.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/video_system.h"
#include "imaging/qm/virtual_camera.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
class Device {
public:
    Device(QMDEVICE handle, std::unique_ptr<CameraSource> source);
    ~Device();

    int startPreview(qmFrameCallback callback, void* user, int previewIndex, int format, int stillIndex);
    int pause(bool paused);
    int stopPreview();
    QMIMAGE takeStill();

    // Runs f with the source locked (controls, names, formats).
    template <typename F>
    auto withSource(F&& f)
    {
        std::lock_guard lock(sourceMutex_);
        return f(*source_);
    }

    bool isWorkerThread() const;
    void addSink(FrameSink* sink);
    void removeSink(FrameSink* sink);

private:
    void run();
    // With the source locked: a still at the still size, then back to streamSize when
    // it is set. Settles after a size change.
    QMIMAGE stillLocked(bool restorePreview);
    int resolveSize(int format, int index, FrameSize& size);

    const QMDEVICE handle_;
    std::mutex sourceMutex_;
    std::unique_ptr<CameraSource> source_;

    std::mutex controlMutex_;  // start/stop
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> failed_{false};
    qmFrameCallback callback_ = nullptr;
    void* user_ = nullptr;
    int format_ = 0;
    FrameSize previewSize_;
    FrameSize stillSize_;
    int framesSinceStart_ = 0;

    std::mutex stillMutex_;
    std::condition_variable stillCv_;
    bool stillRequested_ = false;
    bool stillDone_ = false;
    QMIMAGE stillResult_ = nullptr;
    std::string stillError_;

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
