/*
 * Runs open cameras and keeps the list of those that can be opened. Each Device has at most one
 * worker thread, which reads the stream, feeds sinks and the frame callback, and makes stills
 * between frames; other threads hand it work through still_ and stop it through running_. Where
 * both are needed, lifecycle_, which guards starting and stopping the worker, is taken before
 * stateMutex_, which guards the still request and the plan. DeviceManager maps handles to shared
 * devices and, after initDevs, updates its list from a hotplug thread that reports each change by
 * index.
 */
#include "imaging/qm/device_manager.h"

#include "imaging/log/qm_log.h"
#include "imaging/qm/qm_error.h"
#include "imaging/qm/v4l2_camera.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

namespace qm::detail {
namespace {

// Also the longest that a stop normally waits for the worker, which looks at running_ between
// reads.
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
    // The worker uses this object through a plain pointer, so it has to end before the members go.
    close();
}

// Guards the calls that would make the worker join or wait for itself. run sets the id as it
// starts and clears it as its last act, so the answer is also right inside callbacks.
bool Device::isWorkerThread() const
{
    return std::this_thread::get_id() == workerId_.load();
}

int Device::resolveSize(int format, int index, FrameSize& size)
{
    // The format list never changes after the camera is opened.
    const auto& formats = source_->formats();
    const auto f = std::find_if(formats.begin(), formats.end(), [&](auto& x) { return x.bit == format; });
    if (f == formats.end())
        return fail(QM_ERR_ARGUMENT, "the camera has no format " + std::to_string(format));
    if (index < 0 || index >= int(f->sizes.size()))
        return fail(QM_ERR_ARGUMENT, "the camera has no resolution " + std::to_string(index));
    size = f->sizes[size_t(index)];
    return QM_OK;
}

// Asks the worker to end and waits until it has. Callers hold lifecycle_, so two threads cannot
// join or replace worker_ at once, and must not be the worker. running_ stays false afterwards and
// has to be set again before a new thread starts.
void Device::joinWorker()
{
    running_ = false;
    if (worker_.joinable())
        worker_.join();
}

int Device::startPreview(qmFrameCallback callback, void* user, int previewIndex, int format, int stillIndex)
{
    if (isWorkerThread())
        return fail(QM_ERR_STATE, "a preview cannot be restarted from its own frame callback");
    // Both sizes are looked up before anything is stopped, so a wrong index leaves a running
    // preview as it was.
    StreamPlan plan;
    plan.format = format;
    if (int s = resolveSize(format, previewIndex, plan.preview); s != QM_OK)
        return s;
    if (int s = resolveSize(format, stillIndex, plan.still); s != QM_OK)
        return s;
    std::lock_guard lifecycle(lifecycle_);
    joinWorker();  // a still in progress is handed over as failed
    // Tested after the join, because the old worker may still find the camera gone in its last
    // round.
    if (failed_)
        return fail(QM_ERR_DEVICE, "the camera is gone");
    // No worker runs: the stream is this thread's until the new worker starts.
    if (int s = source_->startStream(format, plan.preview); s != QM_OK)
        return s;
    if (!(plan.still == plan.preview))
        source_->prepare(plan.still);
    {
        // Set before the thread exists, so a still requested from now on is queued for this worker
        // instead of starting a second one. plan_ outlives the preview and later tells a still
        // without preview which sizes to use.
        std::lock_guard state(stateMutex_);
        plan_ = plan;
        workerActive_ = true;
    }
    paused_ = false;
    // Has to be true before the thread starts, or run would leave its loop at once.
    running_ = true;
    worker_ = std::thread([this, plan, callback, user] { run(plan, true, callback, user); });
    qmWriteInfo(4, "(%s) preview %dx%d still %dx%d format %d", "qmStartPreview", plan.preview.width,
                plan.preview.height, plan.still.width, plan.still.height, format);
    return QM_OK;
}

// Holds back only the frame callback: the worker goes on reading, sinks still get frames and
// stills can still be taken.
int Device::pause(bool paused)
{
    paused_ = paused;
    return QM_OK;
}

int Device::stopPreview()
{
    if (isWorkerThread())
        return fail(QM_ERR_STATE, "a preview cannot be stopped from its own frame callback");
    std::lock_guard lifecycle(lifecycle_);
    // The worker is joined before the stream is stopped, because until then the stream belongs to
    // it.
    joinWorker();
    source_->stopStream();
    return QM_OK;
}

int Device::close()
{
    if (isWorkerThread())
        return fail(QM_ERR_STATE, "a device cannot be released from its own frame callback");
    {
        // Marked first, so that no new still is accepted while the worker is being stopped.
        std::lock_guard state(stateMutex_);
        closed_ = true;
    }
    return stopPreview();
}

// QM_OK means only that the request was accepted; image or error then comes through the callback,
// on the worker thread. A refused request gets no callback, which takeStill relies on when it
// frees its slot.
int Device::requestStill(int dpiX, int dpiY, qmStillCallback callback, void* user)
{
    if (!callback)
        return fail(QM_ERR_ARGUMENT, "no still callback");
    if (dpiX < 0 || dpiY < 0 || dpiX > 65535 || dpiY > 65535)
        return fail(QM_ERR_ARGUMENT, "the resolution is 1..65535 dpi (0: the default)");
    // The worker would wait for itself: it makes stills only between frames.
    if (isWorkerThread())
        return fail(QM_ERR_STATE, "a still cannot be requested from the camera's own thread");
    const StillRequest request{dpiX ? dpiX : QM_DEFAULT_DPI, dpiY ? dpiY : QM_DEFAULT_DPI, callback, user};
    {
        std::lock_guard state(stateMutex_);
        if (closed_ || failed_)
            return fail(QM_ERR_DEVICE, closed_ ? "the device is released" : "the camera is gone");
        if (still_)
            return fail(QM_ERR_BUSY, "a still is already being taken");
        // A running worker picks the request up before its next frame, so nothing has to be
        // started here.
        if (workerActive_) {
            still_ = request;
            return QM_OK;
        }
    }
    // No preview runs: a worker of its own opens the stream for the still.
    std::lock_guard lifecycle(lifecycle_);
    StreamPlan plan;
    {
        // The state was unlocked while waiting for lifecycle_, so another thread may have closed
        // the device, asked for a still or started a preview; every test is therefore made again.
        // Holding stateMutex_ while waiting would turn the lock order round and could deadlock
        // with startPreview.
        std::lock_guard state(stateMutex_);
        if (closed_ || failed_)
            return fail(QM_ERR_DEVICE, closed_ ? "the device is released" : "the camera is gone");
        if (still_)
            return fail(QM_ERR_BUSY, "a still is already being taken");
        if (workerActive_) {  // a preview started meanwhile
            still_ = request;
            return QM_OK;
        }
        if (plan_.format == 0) {
            // Never configured: the largest size of the first format.
            const auto& formats = source_->formats();
            if (formats.empty())
                return fail(QM_ERR_DEVICE, "the camera has no formats");
            plan_.format = formats.front().bit;
            // Sizes are compared by pixel count: 1600x1200 with 1920000 wins over 640x480 with
            // 307200.
            plan_.still = *std::max_element(formats.front().sizes.begin(), formats.front().sizes.end(),
                                            [](auto& a, auto& b) { return a.width * a.height < b.width * b.height; });
            // With equal sizes makeStill opens the stream only because none is running.
            plan_.preview = plan_.still;
        }
        plan = plan_;
        still_ = request;
        workerActive_ = true;
    }
    joinWorker();  // an earlier worker that has ended
    // Comes after joinWorker, which clears the flag. The join itself is needed too: assigning to a
    // std::thread that is still joinable ends the program.
    running_ = true;
    worker_ = std::thread([this, plan] { run(plan, false, nullptr, nullptr); });
    return QM_OK;
}

// True from the moment a request is accepted until just before its callback runs.
bool Device::stillBusy()
{
    std::lock_guard state(stateMutex_);
    return still_.has_value();
}

// Turns the callback into a blocking call: it waits for the worker to fill a Waiter and returns
// the image, or null with the reason recorded. Called from the worker thread it returns null at
// once, because requestStill refuses.
QMIMAGE Device::takeStill()
{
    // The result outlives a caller that gave up waiting: the late still is released.
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        QMIMAGE image = nullptr;
        int status = QM_OK;
        std::string reason;
    };
    auto waiter = std::make_shared<Waiter>();
    // A shared_ptr on the heap carries the callback's own share through the void pointer. If the
    // request is accepted the callback frees it, otherwise the caller does.
    auto* slot = new std::shared_ptr<Waiter>(waiter);
    const qmStillCallback onStill = [](QMDEVICE, QMIMAGE image, int status, const char* reason, void* user) {
        std::unique_ptr<std::shared_ptr<Waiter>> owner(static_cast<std::shared_ptr<Waiter>*>(user));
        Waiter& w = **owner;
        std::lock_guard lock(w.mutex);
        // Both sides set their flag under the same mutex, so either the waiting caller gets the
        // image or it is released here, not both.
        if (w.abandoned) {
            qmReleaseImage(image);
            return;
        }
        w.image = image;
        w.status = status;
        w.reason = reason ? reason : "";
        w.finished = true;
        w.done.notify_all();
    };
    if (int s = requestStill(0, 0, onStill, slot); s != QM_OK) {
        delete slot;
        return nullptr;  // the reason is set
    }
    std::unique_lock lock(waiter->mutex);
    // A still may take the whole settling time plus a stream switch each way.
    if (!waiter->done.wait_for(lock, kStillTimeout + std::chrono::seconds(5), [&] { return waiter->finished; })) {
        waiter->abandoned = true;
        return failNull("the camera delivered no still in time");
    }
    // The failure was found on the worker thread; reporting it again here gives the calling thread
    // the status and reason.
    if (!waiter->image)
        fail(waiter->status, waiter->reason);
    return waiter->image;
}

// Takes one picture at the still size on the worker thread and puts the stream back afterwards.
// framesSinceStart is shared with run, so a preview of the same size that has already settled
// gives its very next frame.
Device::StillOutcome Device::makeStill(const StreamPlan& plan, int& framesSinceStart, bool backToPreview)
{
    StillOutcome outcome;
    cv::Mat frame;
    const bool sizeChanges = !(plan.still == plan.preview) || !source_->streaming();
    if (sizeChanges) {
        // A camera streams one size at a time: switch the stream to the still size,
        // let exposure settle, take a frame, and return to the preview size.
        if (int s = source_->startStream(plan.format, plan.still); s != QM_OK)
            return {nullptr, s, qmGetLastError()};
        framesSinceStart = 0;
    }
    int timeouts = 0;
    int status = QM_OK;
    const auto deadline = std::chrono::steady_clock::now() + kStillTimeout;
    while (true) {
        // Looked at before each read, so stopping the preview also ends a still that is waiting
        // for the exposure.
        if (!running_) {
            status = QM_ERR_STATE;
            outcome.reason = "the preview was stopped before the still was made";
            break;
        }
        status = source_->readFrame(frame, kFrameWaitMs);
        if (status == kFrameTimeout) {
            // Timeouts add up over the whole attempt and the eleventh gives up, after about 5.5
            // seconds of waiting; the status stays kFrameTimeout and is turned into a device error
            // below.
            if (++timeouts > kMaxTimeoutsBeforeFailure / 2)
                break;
            continue;
        }
        if (status != QM_OK) {
            outcome.reason = qmGetLastError();
            break;
        }
        // With 6 settling frames after a restart, frames 1 to 6 are dropped and the seventh is
        // kept, provided the source calls it settled.
        if (++framesSinceStart > source_->settleFrames() && source_->frameSettled())
            break;
        // Ends the wait for a source that does deliver frames but does not settle; one that
        // delivers nothing is caught by the timeout count.
        if (std::chrono::steady_clock::now() > deadline) {
            status = kFrameTimeout;
            break;
        }
    }
    if (status == QM_OK) {
        // The frame read here is the still's own picture unless the camera keeps a share
        // of it (then it is copied, as the camera may write into it again).
        const bool own = frame.u && frame.u->refcount == 1;
        outcome.image = new qmImageObject{own ? frame : frame.clone(), QM_DEFAULT_DPI, QM_DEFAULT_DPI};
    } else if (status == kFrameTimeout) {
        status = QM_ERR_DEVICE;
        outcome.reason = "the camera delivered no still in time";
    }
    outcome.status = status;
    // Only a device error marks the camera as gone. A still cut short by a stop has QM_ERR_STATE
    // and leaves the camera usable.
    if (status == QM_ERR_DEVICE)
        failed_ = true;
    if (sizeChanges) {
        // The preview size comes back only while a preview is still wanted and the camera works;
        // otherwise the stream is closed. The count restarts at 0 because the exposure has to
        // settle again.
        if (backToPreview && !failed_ && running_) {
            if (source_->startStream(plan.format, plan.preview) != QM_OK) {
                qmWriteInfo(2, "(%s) the preview did not restart after the still: %s", "qmGetImageFromDev",
                            qmGetLastError());
                failed_ = true;
            }
            framesSinceStart = 0;
        } else {
            source_->stopStream();
        }
    }
    return outcome;
}

// The one place where a request is answered, for success and failure alike. The image passes to
// the callback, and a missing image is never reported as QM_OK.
void Device::deliverStill(const StillRequest& request, StillOutcome outcome)
{
    if (outcome.image) {
        outcome.image->dpiX = request.dpiX;
        outcome.image->dpiY = request.dpiY;
    } else {
        if (outcome.status == QM_OK)
            outcome.status = QM_ERR_DEVICE;
        if (outcome.reason.empty())
            outcome.reason = "the camera delivered no still";
        qmWriteInfo(4, "(%s) still failed: %s", "qmRequestStill", outcome.reason.c_str());
    }
    {
        // Not busy any more before the callback runs: a request made in answer to the
        // result is taken.
        std::lock_guard state(stateMutex_);
        still_.reset();
        stillTaken_ = false;
    }
    request.callback(handle_, outcome.image, outcome.status, outcome.reason.c_str(), request.user);
}

// The worker's whole life, for a preview or for one still without preview. Each round serves a
// waiting still first and then reads one frame. On the way out it answers a request left over, so
// an accepted still is not lost.
void Device::run(StreamPlan plan, bool previewing, qmFrameCallback callback, void* user)
{
    workerId_ = std::this_thread::get_id();
    cv::Mat frame;
    int frameNumber = 0;
    int framesSinceStart = 0;
    int timeouts = 0;
    while (running_) {
        std::optional<StillRequest> request;
        {
            std::lock_guard state(stateMutex_);
            // still_ stays set while the picture is made, so further requests are told the camera
            // is busy; stillTaken_ marks that this one is already in work.
            if (still_ && !stillTaken_) {
                stillTaken_ = true;
                request = still_;
            }
        }
        if (request) {
            deliverStill(*request, makeStill(plan, framesSinceStart, previewing));
            if (failed_ || !previewing)
                break;
            continue;
        }
        if (!previewing)
            break;
        // This thread owns the stream: no lock is held while the frame is awaited.
        const int status = source_->readFrame(frame, kFrameWaitMs);
        if (status == kFrameTimeout) {
            // The count is cleared by each frame, so only silence without a break counts: the
            // twenty-first timeout in a row gives the camera up.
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
        ++framesSinceStart;
        {
            // Sinks come before the callback, so they see the frame before the callback can change
            // it, and they get it during a pause too.
            std::lock_guard lock(sinkMutex_);
            for (FrameSink* sink : sinks_)
                sink->pushFrame(frame);
        }
        if (!paused_ && callback) {
            // The callback may change the frame in place (rotate, resize); the next
            // frame is decoded afresh.
            qmImageObject image{frame, QM_DEFAULT_DPI, QM_DEFAULT_DPI};
            callback(handle_, &image, frameNumber, user);
            frame = image.mat;
        }
    }
    // A preview that was merely stopped leaves its stream open, for stopPreview to close or
    // startPreview to restart.
    if (failed_ || !previewing)
        source_->stopStream();
    // Every accepted request gets its answer: one that came too late for this worker
    // is handed over as failed.
    std::optional<StillRequest> orphan;
    {
        // Clearing workerActive_ and looking for a request under one lock leaves no gap: a request
        // is either found here or sees that no worker runs and starts its own.
        std::lock_guard state(stateMutex_);
        workerActive_ = false;
        if (still_)
            orphan = still_;
    }
    if (orphan)
        deliverStill(*orphan, {nullptr, failed_ ? QM_ERR_DEVICE : QM_ERR_STATE,
                               failed_ ? "the camera is gone" : "the preview was stopped before the still was made"});
    // Cleared only after the last callback, so that calls made from it are still recognised as
    // coming from the worker.
    workerId_ = std::thread::id();
}

// The pointer is only borrowed: the sink has to be removed before it is destroyed.
void Device::addSink(FrameSink* sink)
{
    std::lock_guard lock(sinkMutex_);
    sinks_.push_back(sink);
}

void Device::removeSink(FrameSink* sink)
{
    // The worker holds this mutex while it pushes, so once another thread's call returns, the sink
    // gets no more frames.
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
    // The old devices are moved out under the lock but destroyed after it. Closing one joins its
    // worker, and a callback there that calls the manager would otherwise wait for mutex_ forever.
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

// Lists the virtual camera first, if there is no real one or it is preferred, and then the real
// ones sorted by device node. mutex_ is held only to copy the system pointer, so probing the nodes
// does not block other calls.
std::vector<DeviceManager::Listed> DeviceManager::scan()
{
    std::shared_ptr<VideoSystem> system;
    {
        std::lock_guard lock(mutex_);
        system = system_;
    }
    std::vector<Listed> real;
    // Within the braces the key is copied before the node is moved, since a braced list is
    // evaluated from left to right.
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
    // With the hotplug thread running the list is left alone: the thread sees the new preference
    // at its next poll and reports the change as events.
    if (!hotplugRunning_)
        listValid_ = false;
}

int DeviceManager::count()
{
    std::unique_lock lock(mutex_);
    if (!listValid_) {
        // scan takes mutex_ itself, so it must be free here.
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
        // The list starts empty but valid, so count gives 0 until the first scan, and cameras
        // already plugged in are reported as arrivals.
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
        // The first round scans at once; later ones wait up to 200 ms for a change, which is also
        // how often a stop or a new preference is noticed.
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
            // Going backwards keeps the indexes still to be visited right after an erase. If A, B,
            // C becomes A, D, the events are 2 removed, 1 removed and 1 arrived. New cameras go to
            // the end, so the order can differ from that of a fresh scan.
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
        // The callback runs without mutex_, so it may count or open cameras. It must not call
        // initDevs or uninitDevs, as those join this very thread.
        for (auto [index, state] : events) {
            qmWriteInfo(4, "(%s) camera %d %s", "qmInitDevs", index, state == QM_DEVICE_ARRIVED ? "arrived" : "removed");
            if (callback_ && hotplugRunning_)
                callback_(QM_DEVICE_VIDEO, index, state, user_);
        }
    }
}

// Once this returns, no device callback is running or will follow. It must be called without
// mutex_, which the loop needs in order to finish.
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
    // The thread is joined first, because the loop reads callback_ and user_ without a lock.
    stopHotplug();
    std::lock_guard lock(mutex_);
    callback_ = nullptr;
    user_ = nullptr;
    return QM_OK;
}

// Opens the camera at an index of the current list and returns its handle, or 0 on failure.
QMDEVICE DeviceManager::create(int index)
{
    if (index < 0 || index >= count())
        return fail(0, "no camera " + std::to_string(index));
    Listed listed;
    std::shared_ptr<VideoSystem> system;
    VirtualCameraOptions options;
    {
        std::lock_guard lock(mutex_);
        // Tested again because a camera may have been unplugged since count returned.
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
        // Opening happens outside mutex_, so a slow camera does not hold up calls on other
        // devices.
        auto camera = std::make_unique<V4l2Camera>(system, listed.node);
        if (camera->open() != QM_OK)
            return 0;
        source = std::move(camera);
    }
    std::lock_guard lock(mutex_);
    // Numbers only go up, so a handle kept after release does not reach a device opened later.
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
        // Tested before the entry is erased, so a refused release leaves the handle valid.
        if (it->second->isWorkerThread())
            return fail(QM_ERR_STATE, "a device cannot be released from its own frame callback");
        device = std::move(it->second);
        devices_.erase(it);
    }
    // Closing waits for the worker and therefore runs after the lock is gone. A caller that still
    // holds the device from find keeps the object alive, but it is closed.
    return device->close();
}

// Gives a share of the device, so it stays alive during a call even if another thread releases it
// meanwhile; an unknown handle gives null.
std::shared_ptr<Device> DeviceManager::find(QMDEVICE handle)
{
    std::lock_guard lock(mutex_);
    const auto it = devices_.find(handle);
    return it == devices_.end() ? nullptr : it->second;
}

}  // namespace qm::detail
