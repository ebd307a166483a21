#include "imaging/qm/device_manager.h"

#include "imaging/log/qm_log.h"
#include "imaging/qm/qm_error.h"
#include "imaging/qm/v4l2_camera.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qm::detail {
namespace {

constexpr int kFrameWaitMs = 500;
// The virtual camera draws its first full-size frame in seconds; real cameras answer
// well within this.
constexpr auto kStillTimeout = std::chrono::seconds(60);
constexpr int kMaxTimeoutsBeforeFailure = 20;  // 10 s without any frame
const char* const kVirtualKey = "virtual";

}  // namespace

// ---- Device ---------------------------------------------------------------------

Device::Device(QMDEVICE handle, std::unique_ptr<CameraSource> source) : handle_(handle), source_(std::move(source)) {}

Device::~Device()
{
    stopPreview();
}

bool Device::isWorkerThread() const
{
    return std::this_thread::get_id() == worker_.get_id();
}

int Device::resolveSize(int format, int index, FrameSize& size)
{
    const auto& formats = source_->formats();
    const auto f = std::find_if(formats.begin(), formats.end(), [&](auto& x) { return x.bit == format; });
    if (f == formats.end())
        return fail(QM_ERR_ARGUMENT, "the camera has no format " + std::to_string(format));
    if (index < 0 || index >= int(f->sizes.size()))
        return fail(QM_ERR_ARGUMENT, "the camera has no resolution " + std::to_string(index));
    size = f->sizes[size_t(index)];
    return QM_OK;
}

int Device::startPreview(qmFrameCallback callback, void* user, int previewIndex, int format, int stillIndex)
{
    if (std::this_thread::get_id() == worker_.get_id())
        return fail(QM_ERR_STATE, "a preview cannot be restarted from its own frame callback");
    std::lock_guard control(controlMutex_);
    FrameSize preview, still;
    {
        std::lock_guard lock(sourceMutex_);
        if (int s = resolveSize(format, previewIndex, preview); s != QM_OK)
            return s;
        if (int s = resolveSize(format, stillIndex, still); s != QM_OK)
            return s;
    }
    if (running_) {
        running_ = false;
        worker_.join();
    }
    if (failed_)
        return fail(QM_ERR_DEVICE, "the camera is gone");
    {
        std::lock_guard lock(sourceMutex_);
        if (int s = source_->startStream(format, preview); s != QM_OK)
            return s;
    }
    callback_ = callback;
    user_ = user;
    format_ = format;
    previewSize_ = preview;
    stillSize_ = still;
    framesSinceStart_ = 0;
    paused_ = false;
    running_ = true;
    if (!(still == preview)) {
        std::lock_guard lock(sourceMutex_);
        source_->prepare(still);
    }
    worker_ = std::thread([this] { run(); });
    qmWriteInfo(4, "(%s) preview %dx%d still %dx%d format %d", "qmStartPreview", preview.width, preview.height, still.width,
                still.height, format);
    return QM_OK;
}

int Device::pause(bool paused)
{
    paused_ = paused;
    return QM_OK;
}

int Device::stopPreview()
{
    if (worker_.joinable() && std::this_thread::get_id() == worker_.get_id())
        return fail(QM_ERR_STATE, "a preview cannot be stopped from its own frame callback");
    std::lock_guard control(controlMutex_);
    running_ = false;
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(sourceMutex_);
    source_->stopStream();
    return QM_OK;
}

QMIMAGE Device::stillLocked(bool restorePreview)
{
    cv::Mat frame;
    const bool sizeChanges = !(stillSize_ == previewSize_) || !source_->streaming();
    if (sizeChanges) {
        // A camera streams one size at a time: switch the stream to the still size,
        // let exposure settle, take a frame, and return to the preview size.
        if (int s = source_->startStream(format_, stillSize_); s != QM_OK)
            return nullptr;
        framesSinceStart_ = 0;
    }
    int timeouts = 0;
    int status = QM_OK;
    const auto deadline = std::chrono::steady_clock::now() + kStillTimeout;
    while (true) {
        status = source_->readFrame(frame, kFrameWaitMs);
        if (status == kFrameTimeout) {
            if (++timeouts > kMaxTimeoutsBeforeFailure / 2)
                break;
            continue;
        }
        if (status != QM_OK)
            break;
        if (++framesSinceStart_ > source_->settleFrames() && source_->frameSettled())
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            status = kFrameTimeout;
            break;
        }
    }
    QMIMAGE still = nullptr;
    if (status == QM_OK)
        still = new qmImageObject{frame.clone(), QM_DEFAULT_DPI, QM_DEFAULT_DPI};
    else if (status == kFrameTimeout)
        fail(QM_ERR_DEVICE, "the camera delivered no still in time");
    if (status == QM_ERR_DEVICE)
        failed_ = true;
    if (sizeChanges) {
        if (restorePreview && !failed_) {
            source_->startStream(format_, previewSize_);
            framesSinceStart_ = 0;
        } else {
            source_->stopStream();
        }
    }
    return still;
}

QMIMAGE Device::takeStill()
{
    if (failed_)
        return failNull("the camera is gone");
    if (!running_) {
        std::lock_guard lock(sourceMutex_);
        if (format_ == 0) {
            // Never configured: the largest size of the first format.
            const auto& formats = source_->formats();
            if (formats.empty())
                return failNull("the camera has no formats");
            format_ = formats.front().bit;
            stillSize_ = *std::max_element(formats.front().sizes.begin(), formats.front().sizes.end(),
                                           [](auto& a, auto& b) { return a.width * a.height < b.width * b.height; });
            previewSize_ = stillSize_;
        }
        source_->stopStream();
        return stillLocked(false);
    }
    std::unique_lock lock(stillMutex_);
    if (stillRequested_)
        return failNull("a still is already being taken");
    stillRequested_ = true;
    stillDone_ = false;
    stillResult_ = nullptr;
    if (!stillCv_.wait_for(lock, kStillTimeout, [this] { return stillDone_ || !running_; }) || !stillDone_) {
        stillRequested_ = false;  // the worker drops it when it gets there
        return failNull("the camera delivered no still in time");
    }
    QMIMAGE result = stillResult_;
    stillResult_ = nullptr;
    if (!result)
        fail(QM_ERR_DEVICE, stillError_);
    return result;
}

void Device::run()
{
    cv::Mat frame;
    int frameNumber = 0;
    int timeouts = 0;
    auto finishStill = [this](QMIMAGE image, std::string error) {
        std::lock_guard lock(stillMutex_);
        if (stillRequested_) {
            stillResult_ = image;
            stillError_ = std::move(error);
            stillDone_ = true;
            stillRequested_ = false;
            stillCv_.notify_all();
        } else if (image) {
            qmReleaseImage(image);  // the caller gave up waiting
        }
        stillCv_.notify_all();
    };
    while (running_) {
        bool wantStill;
        {
            std::lock_guard lock(stillMutex_);
            wantStill = stillRequested_ && !stillDone_;
        }
        if (wantStill) {
            QMIMAGE still;
            {
                std::lock_guard lock(sourceMutex_);
                still = stillLocked(true);
            }
            finishStill(still, still ? "" : qmGetLastError());
            if (failed_)
                break;
            continue;
        }
        int status;
        {
            std::lock_guard lock(sourceMutex_);
            status = source_->readFrame(frame, kFrameWaitMs);
        }
        if (status == kFrameTimeout) {
            if (++timeouts > kMaxTimeoutsBeforeFailure) {
                qmWriteInfo(2, "(%s) no frame for %d s, the camera is taken as gone", "qmStartPreview",
                            kMaxTimeoutsBeforeFailure * kFrameWaitMs / 1000);
                failed_ = true;
                break;
            }
            continue;
        }
        if (status != QM_OK) {
            qmWriteInfo(2, "(%s) the stream ended: %s", "qmStartPreview", qmGetLastError());
            failed_ = true;
            break;
        }
        timeouts = 0;
        ++frameNumber;
        ++framesSinceStart_;
        {
            std::lock_guard lock(sinkMutex_);
            for (FrameSink* sink : sinks_)
                sink->pushFrame(frame);
        }
        if (!paused_ && callback_) {
            // The callback may change the frame in place (rotate, resize); the next
            // frame is decoded afresh.
            qmImageObject image{frame, QM_DEFAULT_DPI, QM_DEFAULT_DPI};
            callback_(handle_, &image, frameNumber, user_);
            frame = image.mat;
        }
    }
    running_ = false;
    finishStill(nullptr, "the preview stopped");
}

void Device::addSink(FrameSink* sink)
{
    std::lock_guard lock(sinkMutex_);
    sinks_.push_back(sink);
}

void Device::removeSink(FrameSink* sink)
{
    std::lock_guard lock(sinkMutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

// ---- DeviceManager ----------------------------------------------------------------

DeviceManager& DeviceManager::instance()
{
    static DeviceManager manager;
    return manager;
}

DeviceManager::DeviceManager() : system_(makeLinuxVideoSystem()), virtualOptions_(virtualCameraOptionsFromEnvironment()) {}

DeviceManager::~DeviceManager()
{
    stopHotplug();
}

void DeviceManager::reset(std::shared_ptr<VideoSystem> system, VirtualCameraOptions virtualOptions)
{
    stopHotplug();
    std::map<QMDEVICE, std::shared_ptr<Device>> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(devices_);
        system_ = std::move(system);
        virtualOptions_ = std::move(virtualOptions);
        list_.clear();
        listValid_ = false;
        preferVirtual_ = false;
    }
}

bool DeviceManager::preferVirtual() const
{
    const char* env = std::getenv("QUILLMERE_CAMERA");
    return preferVirtual_ || (env && std::string(env) == "virtual");
}

std::vector<DeviceManager::Listed> DeviceManager::scan()
{
    std::shared_ptr<VideoSystem> system;
    {
        std::lock_guard lock(mutex_);
        system = system_;
    }
    std::vector<Listed> real;
    for (VideoNode& node : system->listNodes())
        if (isCaptureNode(*system, node.devnode))
            real.push_back({node.devnode, std::move(node)});
    std::sort(real.begin(), real.end(), [](auto& a, auto& b) { return a.key < b.key; });
    std::vector<Listed> listed;
    if (real.empty() || preferVirtual())
        listed.push_back({kVirtualKey, {}});
    for (auto& r : real)
        listed.push_back(std::move(r));
    return listed;
}

void DeviceManager::setPreferVirtual(bool preferred)
{
    preferVirtual_ = preferred;
    std::lock_guard lock(mutex_);
    if (!hotplugRunning_)
        listValid_ = false;
}

int DeviceManager::count()
{
    std::unique_lock lock(mutex_);
    if (!listValid_) {
        lock.unlock();
        auto listed = scan();
        lock.lock();
        list_ = std::move(listed);
        listValid_ = hotplugRunning_;  // without discovery every call looks afresh
    }
    return int(list_.size());
}

int DeviceManager::initDevs(qmDeviceCallback callback, void* user)
{
    stopHotplug();
    {
        std::lock_guard lock(mutex_);
        callback_ = callback;
        user_ = user;
        list_.clear();
        listValid_ = true;
    }
    hotplugRunning_ = true;
    hotplug_ = std::thread([this] { hotplugLoop(); });
    return QM_OK;
}

void DeviceManager::hotplugLoop()
{
    bool first = true;
    bool wantedVirtual = preferVirtual();
    while (hotplugRunning_) {
        if (!first) {
            std::shared_ptr<VideoSystem> system;
            {
                std::lock_guard lock(mutex_);
                system = system_;
            }
            const bool changed = system->waitForHotplug(200);
            const bool virtualNow = preferVirtual();
            if (!changed && virtualNow == wantedVirtual)
                continue;
            wantedVirtual = virtualNow;
        }
        first = false;
        const std::vector<Listed> now = scan();
        // Report removals first, then arrivals, each at its index in the list as it is
        // at that moment; callers that mirror the list stay in step.
        std::vector<std::pair<int, int>> events;  // index, state
        {
            std::lock_guard lock(mutex_);
            for (size_t i = list_.size(); i-- > 0;) {
                const bool kept = std::any_of(now.begin(), now.end(), [&](auto& n) { return n.key == list_[i].key; });
                if (!kept) {
                    list_.erase(list_.begin() + long(i));
                    events.emplace_back(int(i), QM_DEVICE_REMOVED);
                }
            }
            for (const Listed& n : now)
                if (std::none_of(list_.begin(), list_.end(), [&](auto& l) { return l.key == n.key; })) {
                    list_.push_back(n);
                    events.emplace_back(int(list_.size() - 1), QM_DEVICE_ARRIVED);
                }
        }
        for (auto [index, state] : events) {
            qmWriteInfo(4, "(%s) camera %d %s", "qmInitDevs", index, state == QM_DEVICE_ARRIVED ? "arrived" : "removed");
            if (callback_ && hotplugRunning_)
                callback_(QM_DEVICE_VIDEO, index, state, user_);
        }
    }
}

void DeviceManager::stopHotplug()
{
    hotplugRunning_ = false;
    if (hotplug_.joinable())
        hotplug_.join();
    std::lock_guard lock(mutex_);
    listValid_ = false;
}

int DeviceManager::uninitDevs()
{
    stopHotplug();
    std::lock_guard lock(mutex_);
    callback_ = nullptr;
    user_ = nullptr;
    return QM_OK;
}

QMDEVICE DeviceManager::create(int index)
{
    if (index < 0 || index >= count())
        return fail(0, "no camera " + std::to_string(index));
    Listed listed;
    std::shared_ptr<VideoSystem> system;
    VirtualCameraOptions options;
    {
        std::lock_guard lock(mutex_);
        if (index >= int(list_.size()))
            return fail(0, "no camera " + std::to_string(index));
        listed = list_[size_t(index)];
        system = system_;
        options = virtualOptions_;
    }
    std::unique_ptr<CameraSource> source;
    if (listed.key == kVirtualKey) {
        source = std::make_unique<VirtualCamera>(options);
    } else {
        auto camera = std::make_unique<V4l2Camera>(system, listed.node);
        if (camera->open() != QM_OK)
            return 0;
        source = std::move(camera);
    }
    std::lock_guard lock(mutex_);
    const QMDEVICE handle = nextHandle_++;
    devices_[handle] = std::make_shared<Device>(handle, std::move(source));
    return handle;
}

int DeviceManager::release(QMDEVICE handle)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(handle);
        if (it == devices_.end())
            return fail(QM_ERR_ARGUMENT, "no such device");
        if (it->second->isWorkerThread())
            return fail(QM_ERR_STATE, "a device cannot be released from its own frame callback");
        device = std::move(it->second);
        devices_.erase(it);
    }
    return device->stopPreview();
}

std::shared_ptr<Device> DeviceManager::find(QMDEVICE handle)
{
    std::lock_guard lock(mutex_);
    const auto it = devices_.find(handle);
    return it == devices_.end() ? nullptr : it->second;
}

}  // namespace qm::detail
