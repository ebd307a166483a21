/*
 * Simulates video devices in memory, with one map of scripted cameras keyed by device node and one
 * of open descriptors that refer to a camera by that name. A client opens a node, sets a format,
 * requests, maps and queues buffers, starts streaming, then alternates between poll and dequeue; a
 * frame is drawn and encoded only at the dequeue. The maps, counters and hotplug flag share one
 * mutex, which the public methods take and the private helpers expect to be held. The format has
 * to be set before buffers are requested, because their size is computed from it.
 */
#include "fake_video_system.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace qmtest {
namespace {

// VIDIOC_QUERYBUF multiplies by this and mmap divides by it, so buffer 3 travels as offset
// 805306368. The V4L2 offset field has 32 bits, which leaves room for indexes 0 to 15.
constexpr int64_t kBufferStride = 1 << 28;  // mmap offset of buffer i is i * stride

// Cameras send BT.601 video-range YCbCr, the same as OpenCV's I420 conversion.
std::vector<uint8_t> toYuyv(const cv::Mat& bgr)
{
    // The I420 conversion needs even width and height; the pairwise loop below relies on the even
    // width too.
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const int w = bgr.cols, h = bgr.rows;
    const uint8_t* yPlane = i420.data;
    const uint8_t* uPlane = yPlane + size_t(w) * h;
    const uint8_t* vPlane = uPlane + size_t(w) * h / 4;
    std::vector<uint8_t> out(size_t(w) * h * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            // Four output bytes, Y0 U Y1 V, cover two pixels. With w = 4, the pair at x = 2, y = 3
            // starts at byte 28 and takes chroma sample 3. Rows 2 and 3 read the same chroma row,
            // since I420 halves it vertically and YUYV does not.
            uint8_t* p = &out[(size_t(y) * w + x) * 2];
            const size_t c = size_t(y / 2) * (w / 2) + size_t(x / 2);
            p[0] = yPlane[size_t(y) * w + x];
            p[1] = uPlane[c];
            p[2] = yPlane[size_t(y) * w + x + 1];
            p[3] = vPlane[c];
        }
    return out;
}

std::vector<uint8_t> toNv12(const cv::Mat& bgr)
{
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const size_t ySize = size_t(bgr.cols) * bgr.rows, cSize = ySize / 4;
    std::vector<uint8_t> out(ySize + 2 * cSize);
    std::memcpy(out.data(), i420.data, ySize);
    // NV12 keeps the Y plane as it is but interleaves chroma, U first, where I420 stores all of U
    // and then all of V.
    for (size_t i = 0; i < cSize; ++i) {
        out[ySize + 2 * i] = i420.data[ySize + i];
        out[ySize + 2 * i + 1] = i420.data[ySize + cSize + i];
    }
    return out;
}

}  // namespace

// The frame number is ignored, so successive frames are identical unless a camera supplies its own
// picture function.
cv::Mat defaultPicture(int, FrameSize size)
{
    cv::Mat img(size.height, size.width, CV_8UC3, cv::Scalar(40, 120, 200));
    img(cv::Rect(0, 0, size.width / 4, size.height / 4)).setTo(cv::Scalar::all(255));
    return img;
}

// Adding a node that already exists replaces its state, so the camera is present again with zeroed
// counters. Descriptors still open on that name then reach the new state.
void FakeVideoSystem::addCamera(FakeCamera camera)
{
    std::lock_guard lock(mutex_);
    // Copied before the move below empties the camera.
    const std::string node = camera.node.devnode;
    State state;
    state.script = std::move(camera);
    cameras_[node] = std::move(state);
    hotplugPending_ = true;
    changed_.notify_all();
}

// The entry stays in the map, so counters and control values remain readable and open descriptors
// can still look up their camera. An unknown node throws std::out_of_range.
void FakeVideoSystem::unplug(const std::string& devnode)
{
    std::lock_guard lock(mutex_);
    cameras_.at(devnode).present = false;
    hotplugPending_ = true;
    changed_.notify_all();
}

std::vector<FrameSize> FakeVideoSystem::streamedSizes(const std::string& devnode)
{
    std::lock_guard lock(mutex_);
    return cameras_.at(devnode).streamed;
}

int FakeVideoSystem::framesDelivered(const std::string& devnode)
{
    std::lock_guard lock(mutex_);
    return cameras_.at(devnode).delivered;
}

// Counts extension unit queries that reach their handler, including those it refuses.
int FakeVideoSystem::extensionRequests()
{
    std::lock_guard lock(mutex_);
    return extensionRequests_;
}

int FakeVideoSystem::openDescriptors()
{
    std::lock_guard lock(mutex_);
    return int(handles_.size());
}

// Only mmap and munmap move this count. Closing a descriptor leaves it alone, so a forgotten
// munmap still shows.
int FakeVideoSystem::mappedBuffers()
{
    std::lock_guard lock(mutex_);
    return mapped_;
}

int FakeVideoSystem::controlValue(const std::string& devnode, uint32_t id)
{
    std::lock_guard lock(mutex_);
    return cameras_.at(devnode).script.controls.at(id).value;
}

uint32_t FakeVideoSystem::extensionValue(const std::string& devnode, int unit, int selector)
{
    std::lock_guard lock(mutex_);
    return cameras_.at(devnode).script.extension.at({unit, selector});
}

std::vector<VideoNode> FakeVideoSystem::listNodes()
{
    std::lock_guard lock(mutex_);
    std::vector<VideoNode> nodes;
    // Map order is by string, so /dev/video10 comes before /dev/video2.
    for (const auto& [name, state] : cameras_)
        if (state.present)
            nodes.push_back(state.script.node);
    return nodes;
}

// The flag outlives the notification, so a change made before the call is not lost and returns at
// once. Reading clears it: several changes between two calls are reported as one.
bool FakeVideoSystem::waitForHotplug(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return hotplugPending_; });
    const bool was = hotplugPending_;
    hotplugPending_ = false;
    return was;
}

int FakeVideoSystem::open(const std::string& devnode)
{
    std::lock_guard lock(mutex_);
    const auto it = cameras_.find(devnode);
    if (it == cameras_.end() || !it->second.present) {
        errno = ENOENT;
        return -1;
    }
    if (it->second.script.failOpen) {
        errno = EBUSY;
        return -1;
    }
    // Numbers count up from 100 and are not reused, so a stale descriptor is never mistaken for a
    // newer one.
    const int fd = nextFd_++;
    handles_[fd].devnode = devnode;
    return fd;
}

// Erasing the handle frees its buffers, so pointers obtained from mmap end here as well. A second
// close returns -1.
int FakeVideoSystem::close(int fd)
{
    std::lock_guard lock(mutex_);
    return handles_.erase(fd) ? 0 : -1;
}

// Hands out the handle's own storage, which is how a dequeued frame becomes visible to the client
// without a copy. Failure is nullptr, not MAP_FAILED. The pointer is good until the buffers are
// requested again or the descriptor is closed.
void* FakeVideoSystem::mmap(size_t length, int fd, int64_t offset)
{
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(fd);
    const size_t index = size_t(offset / kBufferStride);
    if (it == handles_.end() || index >= it->second.buffers.size() || length > it->second.buffers[index].size())
        return nullptr;
    ++mapped_;
    return it->second.buffers[index].data();
}

int FakeVideoSystem::munmap(void*, size_t)
{
    std::lock_guard lock(mutex_);
    --mapped_;
    return 0;
}

// Returns 1 when a frame can be dequeued, 0 when none can and -1 for a closed descriptor or an
// absent camera.
int FakeVideoSystem::poll(int fd, int timeoutMs)
{
    // Copied out under the lock because the handle and camera may change during the sleep. The
    // answer can be outdated by then, which is why VIDIOC_DQBUF checks streaming and queued
    // buffers again.
    int fps;
    bool ready;
    {
        std::lock_guard lock(mutex_);
        const auto it = handles_.find(fd);
        if (it == handles_.end())
            return -1;
        const State& s = cameras_.at(it->second.devnode);
        if (!s.present)
            return -1;
        const bool anyQueued = std::find(it->second.queued.begin(), it->second.queued.end(), true) != it->second.queued.end();
        ready = it->second.streaming && anyQueued;
        fps = s.script.framesPerSecond;
    }
    // Waits without the lock, so controls on another thread answer meanwhile.
    if (!ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
        return 0;
    }
    // One frame period sets the pace, 33 ms at 30 frames per second; max keeps a rate of 0 from
    // dividing by zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / std::max(1, fps)));
    return 1;
}

// Runs with the mutex held, so a picture function must not call back into this object: the mutex
// is not recursive.
std::vector<uint8_t> FakeVideoSystem::encodeFrame(const State& s, const Handle& h, int frame)
{
    const cv::Mat bgr = s.script.picture ? s.script.picture(frame, h.size) : defaultPicture(frame, h.size);
    switch (h.fourcc) {
    case V4L2_PIX_FMT_MJPEG: {
        std::vector<uint8_t> jpeg;
        cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
        return jpeg;
    }
    case V4L2_PIX_FMT_YUYV: return toYuyv(bgr);
    case V4L2_PIX_FMT_NV12: return toNv12(bgr);
    // Other formats get constant filler of two bytes per pixel, so a client can stream them but
    // finds no picture inside.
    default: return std::vector<uint8_t>(size_t(h.size.width) * h.size.height * 2, 0x55);
    }
}

// The checks run from descriptor to camera to scripted failure, so an unplugged camera reports
// ENODEV even for a request scripted to fail. A scripted failure returns before the handler and
// therefore changes no state or counter.
int FakeVideoSystem::ioctl(int fd, unsigned long request, void* arg)
{
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(fd);
    if (it == handles_.end()) {
        errno = EBADF;
        return -1;
    }
    State& s = cameras_.at(it->second.devnode);
    if (!s.present) {
        errno = ENODEV;
        return -1;
    }
    if (s.script.failingRequests.count(request)) {
        errno = EIO;
        return -1;
    }
    return handleIoctl(it->second, s, request, arg);
}

int FakeVideoSystem::handleIoctl(Handle& h, State& s, unsigned long request, void* arg)
{
    auto fail = [](int e) {
        errno = e;
        return -1;
    };
    const FakeCamera& c = s.script;
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        *cap = {};
        std::strncpy(reinterpret_cast<char*>(cap->card), c.node.product.c_str(), sizeof cap->card - 1);
        // As in V4L2, this field describes the whole device and is the same for both kinds of
        // node; only device_caps tells a capture node from a metadata node.
        cap->capabilities = V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
        cap->device_caps = c.capture ? V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING : V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        // Clients count the index up until EINVAL ends the list. A metadata node ends it at index
        // 0.
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        if (!c.capture || d->index >= c.formats.size())
            return fail(EINVAL);
        d->pixelformat = c.formats[d->index].first;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* f = static_cast<v4l2_frmsizeenum*>(arg);
        for (const auto& [fourcc, sizes] : c.formats)
            if (fourcc == f->pixel_format && f->index < sizes.size()) {
                f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                f->discrete.width = uint32_t(sizes[f->index].width);
                f->discrete.height = uint32_t(sizes[f->index].height);
                return 0;
            }
        return fail(EINVAL);
    }
    case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        if (h.streaming)
            return fail(EBUSY);
        for (const auto& [fourcc, sizes] : c.formats)
            if (fourcc == f->fmt.pix.pixelformat) {
                // Only listed sizes are accepted; nothing is rounded to a near one. A refusal
                // leaves the earlier format in place.
                const FrameSize wanted{int(f->fmt.pix.width), int(f->fmt.pix.height)};
                if (std::find(sizes.begin(), sizes.end(), wanted) == sizes.end())
                    return fail(EINVAL);
                h.fourcc = fourcc;
                h.size = wanted;
                return 0;
            }
        return fail(EINVAL);
    }
    case VIDIOC_G_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        p->parm.capture.timeperframe = {1, uint32_t(c.framesPerSecond)};
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (h.streaming)
            return fail(EBUSY);
        // Room for three bytes per pixel plus 64 KiB: 640 × 480 gives 987136 bytes, against 614400
        // for a YUYV frame. A count of 0 releases all buffers. Pointers mapped earlier must not be
        // used after this.
        h.buffers.assign(r->count, std::vector<uint8_t>(size_t(h.size.width) * h.size.height * 3 + 65536));
        h.queued.assign(r->count, false);
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= h.buffers.size())
            return fail(EINVAL);
        b->length = uint32_t(h.buffers[b->index].size());
        b->m.offset = uint32_t(b->index * kBufferStride);
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= h.buffers.size())
            return fail(EINVAL);
        // Allowed before streaming starts, so a client can queue its buffers first.
        h.queued[b->index] = true;
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // The lowest queued index is filled first, whatever order the buffers were queued in.
        const auto q = std::find(h.queued.begin(), h.queued.end(), true);
        if (!h.streaming || q == h.queued.end())
            return fail(EAGAIN);
        const size_t index = size_t(q - h.queued.begin());
        h.queued[index] = false;
        // The number belongs to the camera, not the descriptor, so it runs on across restarts and
        // reopening.
        const int frame = s.delivered++;
        const std::vector<uint8_t> bytes = encodeFrame(s, h, frame);
        std::memcpy(h.buffers[index].data(), bytes.data(), std::min(bytes.size(), h.buffers[index].size()));
        b->index = uint32_t(index);
        b->bytesused = uint32_t(bytes.size());
        // Frames count from 0, so damageEvery = 3 marks frames 1, 4, 7 and so on. The picture data
        // is still written.
        b->flags = (c.damageEvery > 0 && frame % c.damageEvery == 1) ? V4L2_BUF_FLAG_ERROR : 0;
        // The frame that reaches the limit is still delivered: with a limit of 5 the fifth dequeue
        // succeeds and the next request gets ENODEV.
        if (c.vanishAfterFrames >= 0 && s.delivered >= c.vanishAfterFrames) {
            s.present = false;
            hotplugPending_ = true;
            changed_.notify_all();
        }
        return 0;
    }
    case VIDIOC_STREAMON:
        h.streaming = true;
        s.streamed.push_back(h.size);
        return 0;
    case VIDIOC_STREAMOFF:
        h.streaming = false;
        // Stopping takes back all queued buffers, so they must be queued again before the next
        // start yields frames.
        std::fill(h.queued.begin(), h.queued.end(), false);
        return 0;
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        auto ctrl = c.controls.end();
        // With the flag set, the search finds the first id strictly above the given one; starting
        // from 0 walks the controls in ascending order until EINVAL.
        if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL)
            ctrl = c.controls.upper_bound(q->id & ~V4L2_CTRL_FLAG_NEXT_CTRL);
        else
            ctrl = c.controls.find(q->id);
        if (ctrl == c.controls.end())
            return fail(EINVAL);
        *q = {};
        q->id = ctrl->first;
        q->type = ctrl->second.type;
        std::strncpy(reinterpret_cast<char*>(q->name), ctrl->second.name.c_str(), sizeof q->name - 1);
        q->minimum = ctrl->second.minimum;
        q->maximum = ctrl->second.maximum;
        q->step = ctrl->second.step;
        q->default_value = ctrl->second.defaultValue;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* m = static_cast<v4l2_querymenu*>(arg);
        // Any index gets a name, such as Mode 2; the valid range comes from the control's minimum
        // and maximum.
        std::snprintf(reinterpret_cast<char*>(m->name), sizeof m->name, "Mode %u", m->index);
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* v = static_cast<v4l2_control*>(arg);
        const auto ctrl = c.controls.find(v->id);
        if (ctrl == c.controls.end())
            return fail(EINVAL);
        v->value = ctrl->second.value;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* v = static_cast<v4l2_control*>(arg);
        auto& controls = s.script.controls;
        const auto ctrl = controls.find(v->id);
        // Out-of-range values are refused, not clamped, and the old value stays. The step is not
        // checked.
        if (ctrl == controls.end() || v->value < ctrl->second.minimum || v->value > ctrl->second.maximum)
            return fail(EINVAL);
        ctrl->second.value = v->value;
        return 0;
    }
    case UVCIOC_CTRL_QUERY: {
        auto* q = static_cast<uvc_xu_control_query*>(arg);
        ++extensionRequests_;
        auto& ext = s.script.extension;
        const auto key = std::make_pair(int(q->unit), int(q->selector));
        // Only scripted unit and selector pairs exist, and their values are exactly four bytes
        // wide. This check also keeps the ext[key] accesses below from creating entries.
        if (!ext.count(key) || q->size != 4)
            return fail(ENOENT);
        if (q->query == UVC_GET_CUR) {
            const uint32_t v = ext[key];
            // Little-endian: 0x01020304 is returned as the bytes 04 03 02 01, and the set branch
            // reverses it. Its casts come before the shifts so that a high top byte cannot
            // overflow a signed int.
            for (int i = 0; i < 4; ++i)
                q->data[i] = uint8_t(v >> (8 * i));
            return 0;
        }
        if (q->query == UVC_SET_CUR) {
            ext[key] = uint32_t(q->data[0]) | uint32_t(q->data[1]) << 8 | uint32_t(q->data[2]) << 16 |
                       uint32_t(q->data[3]) << 24;
            return 0;
        }
        return fail(EINVAL);
    }
    default:
        // ENOTTY is the usual answer to an ioctl the device does not know.
        return fail(ENOTTY);
    }
}

}  // namespace qmtest
