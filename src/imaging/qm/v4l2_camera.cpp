/*
 * Drives one V4L2 device node from opening to decoded frames and gives access to its controls.
 * open() fills formats_; startStream() picks from that list, sets the format, maps the driver's
 * buffers and switches the stream on. readFrame() takes filled buffers out, decodes them into the
 * caller's Mat and queues them again, until stopStream() releases the mapping. Controls use the
 * same descriptor, so they need an open device but no running stream. The laser and the key go
 * through extension-unit requests, for the models that findExtensionUnit() knows.
 */
#include "imaging/qm/v4l2_camera.h"

#include "imaging/qm/extension_units.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qm::detail {
namespace {

// A request, not a promise: the driver may grant another number, so startStream works with the
// count it gets back.
constexpr int kBufferCount = 4;

// Exposure is given to callers as log2 of the exposure time in seconds (-13 is about
// 1/8000 s, 0 one second), the unit document-camera software has always used; V4L2
// counts in 100 µs steps.
int exposureLog2FromUnits(int units)
{
    // Zero or negative units count as 1, since log2(0) has no finite value to round. 156 units are
    // 0.0156 s and give -6; 1 unit gives -13.
    return int(std::lround(std::log2(std::max(units, 1) * 1e-4)));
}
int exposureUnitsFromLog2(int log2Seconds)
{
    // The clamp keeps the result within an int: 10 gives 10,240,000 units. -6 gives 156. Very
    // short times round to 0, which setControl then raises to the camera's minimum.
    return int(std::lround(std::ldexp(1e4, std::clamp(log2Seconds, -20, 10))));
}

std::string fourccText(uint32_t f)
{
    // A fourcc holds its first character in the lowest byte, so the bytes are read from the low
    // end up.
    return {char(f & 0xFF), char((f >> 8) & 0xFF), char((f >> 16) & 0xFF), char((f >> 24) & 0xFF)};
}

}  // namespace

int formatBitOf(uint32_t fourcc)
{
    // Both JPEG codes share one bit, so readFormats keeps just one of them for a camera that lists
    // both.
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return QM_FORMAT_YUYV;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return QM_FORMAT_MJPEG;
    case V4L2_PIX_FMT_NV12: return QM_FORMAT_NV12;
    default: return 0;
    }
}

bool isCaptureNode(VideoSystem& system, const std::string& devnode)
{
    // A node that cannot be opened, for lack of rights for example, counts as no capture node.
    const int fd = system.open(devnode);
    if (fd < 0)
        return false;
    v4l2_capability cap{};
    bool capture = false;
    if (system.ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
        // capabilities describes the whole device, device_caps this node alone. Without the
        // distinction a camera's metadata node would pass as a capture node, because its sibling
        // can capture.
        const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
    }
    system.close(fd);
    return capture;
}

std::string usbDisplayName(const VideoNode& node)
{
    char ids[40];
    // The ids are 16 bits wide, so the text has a fixed 18 characters and fits the array. Ids
    // 0x1234 and 0x0abc give "vid_1234&pid_0abc&".
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x&", node.vendorId, node.productId);
    return node.devnode + "#" + ids + node.busPath;
}

V4l2Camera::V4l2Camera(std::shared_ptr<VideoSystem> system, VideoNode node)
    : system_(std::move(system)), node_(std::move(node))
{
}

V4l2Camera::~V4l2Camera()
{
    // The stream goes first: switching it off and freeing its buffers still need the open
    // descriptor.
    stopStream();
    if (fd_ >= 0)
        system_->close(fd_);
}

int V4l2Camera::xioctl(unsigned long request, void* arg)
{
    // With no open device each request fails like one the driver refused, so the callers need no
    // check of their own.
    return fd_ < 0 ? -1 : system_->ioctl(fd_, request, arg);
}

int V4l2Camera::open()
{
    // Call once per object, before the other device calls: fd_ is overwritten here and the
    // destructor closes the one descriptor it holds. After a failure for lack of formats the
    // descriptor stays open until then.
    fd_ = system_->open(node_.devnode);
    if (fd_ < 0)
        return fail(QM_ERR_DEVICE, "cannot open " + node_.devnode + ": " + std::strerror(errno));
    readFormats();
    if (formats_.empty())
        return fail(QM_ERR_DEVICE, node_.devnode + " offers no usable video format");
    return QM_OK;
}

void V4l2Camera::readFormats()
{
    formats_.clear();
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Enumeration has no count; the driver ends it by failing for the first index past the
        // last format.
        if (xioctl(VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        const int bit = formatBitOf(desc.pixelformat);
        // The first pixel format listed for a bit wins. startStream looks formats up by bit, so a
        // second entry with the same bit could not be reached.
        if (bit == 0 || std::any_of(formats_.begin(), formats_.end(), [&](auto& f) { return f.bit == bit; }))
            continue;
        StreamFormat format{bit, desc.pixelformat, {}};
        // The limit ends the loop even for a driver that answers every index.
        for (uint32_t j = 0; j < 256; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (xioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                format.sizes.push_back({int(size.discrete.width), int(size.discrete.height)});
            } else {
                // Stepwise sizes: offer the largest and the smallest.
                format.sizes.push_back({int(size.stepwise.max_width), int(size.stepwise.max_height)});
                format.sizes.push_back({int(size.stepwise.min_width), int(size.stepwise.min_height)});
                break;
            }
        }
        // A format without sizes is left out and does not claim its bit, so a later pixel format
        // with the same bit can still take the place.
        if (!format.sizes.empty())
            formats_.push_back(std::move(format));
    }
}

std::string V4l2Camera::friendlyName() const
{
    return node_.product.empty() ? node_.devnode : node_.product;
}

std::string V4l2Camera::displayName() const
{
    return usbDisplayName(node_);
}

int V4l2Camera::startStream(int formatBit, FrameSize size)
{
    // Drivers refuse a new format while buffers are allocated, so the old stream ends first. It
    // also means that a request refused below leaves the camera stopped.
    stopStream();
    const auto format = std::find_if(formats_.begin(), formats_.end(), [&](auto& f) { return f.bit == formatBit; });
    if (format == formats_.end())
        return fail(QM_ERR_ARGUMENT, "the camera has no format " + std::to_string(formatBit));

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = uint32_t(size.width);
    fmt.fmt.pix.height = uint32_t(size.height);
    fmt.fmt.pix.pixelformat = format->fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    // Must come before the buffers are requested, because the format decides how large they are.
    // The driver may change the fields of fmt instead of failing.
    if (xioctl(VIDIOC_S_FMT, &fmt) != 0)
        return fail(QM_ERR_DEVICE, std::string("cannot set the stream format: ") + std::strerror(errno));
    // Another pixel format may have been put in place of the one asked for; the decoder would then
    // be given data the caller did not choose.
    if (fmt.fmt.pix.pixelformat != format->fourcc)
        return fail(QM_ERR_DEVICE, "the camera refused format " + fourccText(format->fourcc));
    streamFourcc_ = fmt.fmt.pix.pixelformat;
    // Takes the size the driver settled on, which can differ from the one asked for. readFrame
    // decodes with this size.
    streamSize_ = {int(fmt.fmt.pix.width), int(fmt.fmt.pix.height)};

    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // 0 stands for unknown and makes frameRate ask the driver again.
    streamFps_ = 0;
    // timeperframe is the seconds per frame as a fraction, so the rate is its inverse: 1001/30000
    // gives 29.97, rounded to 30. The test for the numerator avoids a division by zero.
    if (xioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
        streamFps_ = int(std::lround(double(parm.parm.capture.timeperframe.denominator) /
                                     parm.parm.capture.timeperframe.numerator));

    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // At least two buffers are needed, so that the driver can fill one while another is being
    // decoded.
    if (xioctl(VIDIOC_REQBUFS, &req) != 0 || req.count < 2)
        return fail(QM_ERR_DEVICE, "the camera gave no stream buffers");
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(VIDIOC_QUERYBUF, &buf) != 0) {
            releaseBuffers();
            return fail(QM_ERR_DEVICE, "cannot query a stream buffer");
        }
        void* data = system_->mmap(buf.length, fd_, buf.m.offset);
        if (!data) {
            releaseBuffers();
            return fail(QM_ERR_DEVICE, "cannot map a stream buffer");
        }
        // Recorded before queueing, so that releaseBuffers unmaps this one too if queueing fails.
        // The order matters as well: the position in buffers_ is the driver's buffer index, which
        // readFrame uses for its lookup.
        buffers_.push_back({data, buf.length});
        if (xioctl(VIDIOC_QBUF, &buf) != 0) {
            releaseBuffers();
            return fail(QM_ERR_DEVICE, "cannot queue a stream buffer");
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Started once all buffers are queued, so the driver has somewhere to put the first frames.
    if (xioctl(VIDIOC_STREAMON, &type) != 0) {
        releaseBuffers();
        return fail(QM_ERR_DEVICE, std::string("cannot start the stream: ") + std::strerror(errno));
    }
    streaming_ = true;
    return QM_OK;
}

int V4l2Camera::readFrame(cv::Mat& out, int timeoutMs)
{
    if (!streaming_)
        return fail(QM_ERR_STATE, "the camera is not streaming");
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole call, however many frames are dropped: with 500 ms, a damaged
    // frame at 400 ms leaves 100 ms for the next.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string lastReason = "no frame from the camera in time";
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Checked before polling, so a timeoutMs of 0 returns kFrameTimeout even if a frame is
        // waiting.
        if (left <= 0)
            return kFrameTimeout;
        const int ready = system_->poll(fd_, int(left));
        if (ready < 0)
            return fail(QM_ERR_DEVICE, "the camera is gone");
        if (ready == 0)
            continue;
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(VIDIOC_DQBUF, &buf) != 0) {
            // EAGAIN means that no filled buffer was there after all; the wait goes on with the
            // time left.
            if (errno == EAGAIN)
                continue;
            return fail(QM_ERR_DEVICE, std::string("the camera stopped: ") + std::strerror(errno));
        }
        bool good = false;
        // The index is checked before it selects a mapping, and empty frames or frames the driver
        // marked as faulty never reach the decoder.
        if (buf.index < buffers_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR) && buf.bytesused > 0) {
            // The driver's byte count is limited to the mapped length, so the decoder does not
            // read past the mapping.
            const size_t used = std::min<size_t>(buf.bytesused, buffers_[buf.index].length);
            good = decoder_.decode(streamFourcc_, static_cast<const uint8_t*>(buffers_[buf.index].data), used,
                                   streamSize_.width, streamSize_.height, out, lastReason);
        } else {
            lastReason = "the camera delivered a damaged frame";
        }
        // Comes after decoding, since the driver may overwrite the memory once the buffer is
        // queued. Damaged frames go back too; otherwise each would cost a buffer until none was
        // left to fill.
        if (xioctl(VIDIOC_QBUF, &buf) != 0)
            return fail(QM_ERR_DEVICE, "cannot give a buffer back to the camera");
        if (good)
            return QM_OK;
        // A damaged frame is dropped; the next one is waited for.
    }
}

void V4l2Camera::releaseBuffers()
{
    // Unmapping comes before the request for zero buffers, because drivers may refuse to free
    // buffers that are still mapped. The stream must be off or not yet started; startStream also
    // calls this to undo a half-finished setup.
    for (const Buffer& b : buffers_)
        system_->munmap(b.data, b.length);
    buffers_.clear();
    v4l2_requestbuffers req{};
    req.count = 0;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    xioctl(VIDIOC_REQBUFS, &req);
}

void V4l2Camera::stopStream()
{
    // May be called repeatedly or with no stream. Streaming is switched off before the unmapping,
    // so the driver no longer fills the buffers. streamFps_ stays, so frameRate keeps answering
    // with the last known rate.
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    if (!buffers_.empty())
        releaseBuffers();
}

int V4l2Camera::frameRate()
{
    if (streamFps_ > 0)
        return streamFps_;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
        return int(std::lround(double(parm.parm.capture.timeperframe.denominator) /
                               parm.parm.capture.timeperframe.numerator));
    return fail(QM_ERR_DEVICE, "the camera does not report its frame rate");
}

bool V4l2Camera::queryControl(uint32_t id, int& minimum, int& maximum, int& value)
{
    v4l2_queryctrl q{};
    q.id = id;
    // A disabled control counts as missing. The output arguments are written after both requests
    // have succeeded, so a failure leaves them as they were.
    if (xioctl(VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return false;
    v4l2_control c{};
    c.id = id;
    if (xioctl(VIDIOC_G_CTRL, &c) != 0)
        return false;
    minimum = q.minimum;
    maximum = q.maximum;
    value = c.value;
    return true;
}

int V4l2Camera::getControl(CameraControl control, ControlRange& range)
{
    int autoMin = 0, autoMax = 0, autoValue = 0;
    if (control == CameraControl::Exposure) {
        int minimum, maximum, value;
        if (!queryControl(V4L2_CID_EXPOSURE_ABSOLUTE, minimum, maximum, value))
            return fail(QM_ERR_UNAVAILABLE, "the camera has no exposure control");
        // The limits are rounded like the value: a range of 3 to 2047 units becomes -12 to -2.
        range.minimum = exposureLog2FromUnits(minimum);
        range.maximum = exposureLog2FromUnits(maximum);
        range.value = exposureLog2FromUnits(value);
        // Each mode other than manual counts as automatic; a camera without a mode control counts
        // as manual.
        range.automatic = queryControl(V4L2_CID_EXPOSURE_AUTO, autoMin, autoMax, autoValue) &&
                          autoValue != V4L2_EXPOSURE_MANUAL;
        return QM_OK;
    }
    if (!queryControl(V4L2_CID_FOCUS_ABSOLUTE, range.minimum, range.maximum, range.value))
        return fail(QM_ERR_UNAVAILABLE, "the camera has no focus control");
    range.automatic = queryControl(V4L2_CID_FOCUS_AUTO, autoMin, autoMax, autoValue) && autoValue != 0;
    return QM_OK;
}

int V4l2Camera::setControl(CameraControl control, int value, bool automatic)
{
    auto set = [&](uint32_t id, int v) {
        v4l2_control c{};
        c.id = id;
        c.value = v;
        return xioctl(VIDIOC_S_CTRL, &c) == 0;
    };
    if (control == CameraControl::Exposure) {
        if (automatic) {
            // UVC cameras mostly offer aperture priority as their automatic mode.
            if (set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY) || set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO))
                return QM_OK;
            return fail(QM_ERR_DEVICE, "the camera refused automatic exposure");
        }
        int minimum, maximum, current;
        if (!queryControl(V4L2_CID_EXPOSURE_ABSOLUTE, minimum, maximum, current))
            return fail(QM_ERR_UNAVAILABLE, "the camera has no exposure control");
        set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
        // The mode was switched to manual first, because cameras tend to refuse a fixed exposure
        // while the automatic is on. That result is ignored, since a camera may have no mode
        // control. With a range of 3 to 2047 units, -13 gives 1 and is raised to 3, while 0 gives
        // 10000 and is lowered to 2047.
        if (!set(V4L2_CID_EXPOSURE_ABSOLUTE, std::clamp(exposureUnitsFromLog2(value), minimum, maximum)))
            return fail(QM_ERR_DEVICE, "the camera refused the exposure");
        return QM_OK;
    }
    if (automatic)
        return set(V4L2_CID_FOCUS_AUTO, 1) ? QM_OK : fail(QM_ERR_DEVICE, "the camera refused automatic focus");
    int minimum, maximum, current;
    if (!queryControl(V4L2_CID_FOCUS_ABSOLUTE, minimum, maximum, current))
        return fail(QM_ERR_UNAVAILABLE, "the camera has no focus control");
    set(V4L2_CID_FOCUS_AUTO, 0);
    // As with exposure, the automatic is switched off before the value is set, and a camera
    // without that switch is accepted.
    if (!set(V4L2_CID_FOCUS_ABSOLUTE, std::clamp(value, minimum, maximum)))
        return fail(QM_ERR_DEVICE, "the camera refused the focus");
    return QM_OK;
}

int V4l2Camera::extensionQuery(uint8_t query, uint8_t selector, uint32_t& value)
{
    const auto unit = findExtensionUnit(node_.vendorId, node_.productId);
    // Selector 0 is how the callers below pass on that the model is unknown or lacks the control.
    if (!unit || selector == 0)
        return fail(QM_ERR_UNAVAILABLE, "this camera model has no such extension-unit control");
    // value travels both ways as four bytes, lowest first: 0x0102 is sent as 02 01 00 00. A read
    // request overwrites the bytes; on failure value keeps what the caller put in.
    uint8_t data[4];
    data[0] = uint8_t(value);
    data[1] = uint8_t(value >> 8);
    data[2] = uint8_t(value >> 16);
    data[3] = uint8_t(value >> 24);
    uvc_xu_control_query q{};
    q.unit = unit->unitId;
    q.selector = selector;
    q.query = query;
    q.size = sizeof data;
    q.data = data;
    if (xioctl(UVCIOC_CTRL_QUERY, &q) != 0)
        return fail(QM_ERR_DEVICE, std::string("extension-unit request failed: ") + std::strerror(errno));
    value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    return QM_OK;
}

int V4l2Camera::getLaser(int& value)
{
    const auto unit = findExtensionUnit(node_.vendorId, node_.productId);
    uint32_t raw = 0;
    const int status = extensionQuery(UVC_GET_CUR, unit ? unit->laserSelector : 0, raw);
    // Set even after a failure, when it is 0, so the status has to be checked to tell that from a
    // laser that is off.
    value = int(raw);
    return status;
}

int V4l2Camera::setLaser(int value)
{
    const auto unit = findExtensionUnit(node_.vendorId, node_.productId);
    uint32_t raw = uint32_t(value);
    return extensionQuery(UVC_SET_CUR, unit ? unit->laserSelector : 0, raw);
}

int V4l2Camera::readKey(uint32_t& value)
{
    const auto unit = findExtensionUnit(node_.vendorId, node_.productId);
    value = 0;
    return extensionQuery(UVC_GET_CUR, unit ? unit->keySelector : 0, value);
}

std::vector<ControlInfo> V4l2Camera::listControls()
{
    std::vector<ControlInfo> controls;
    v4l2_queryctrl q{};
    // With this flag the driver returns the first control whose id is higher than the one given,
    // so the loop walks through ids that have gaps.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (xioctl(VIDIOC_QUERYCTRL, &q) == 0) {
        const uint32_t id = q.id;
        if (!(q.flags & V4L2_CTRL_FLAG_DISABLED) &&
            (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN || q.type == V4L2_CTRL_TYPE_MENU)) {
            ControlInfo info;
            info.id = id;
            // The length is limited to the field's size, in case the driver filled it without a
            // terminating zero.
            info.name = std::string(reinterpret_cast<const char*>(q.name), strnlen(reinterpret_cast<const char*>(q.name), sizeof q.name));
            info.kind = q.type == V4L2_CTRL_TYPE_BOOLEAN ? ControlInfo::Kind::Boolean
                        : q.type == V4L2_CTRL_TYPE_MENU  ? ControlInfo::Kind::Menu
                                                         : ControlInfo::Kind::Integer;
            info.minimum = q.minimum;
            info.maximum = q.maximum;
            info.step = std::max(1, q.step);
            info.defaultValue = q.default_value;
            // Inactive and grabbed are passing states, such as a manual value while its automatic
            // is on, so this flag holds for the moment of listing.
            info.readOnly = q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED);
            v4l2_control c{};
            c.id = id;
            // A control that cannot be read shows its default.
            info.value = xioctl(VIDIOC_G_CTRL, &c) == 0 ? c.value : q.default_value;
            if (info.kind == ControlInfo::Kind::Menu) {
                // Menus can have gaps, and the driver fails for an index it does not offer. Each
                // entry therefore keeps its own index: a menu with 1 and 3 gives two entries
                // numbered 1 and 3, not 0 and 1. At most 64 indexes are tried.
                for (int i = q.minimum; i <= q.maximum && i - q.minimum < 64; ++i) {
                    v4l2_querymenu m{};
                    m.id = id;
                    m.index = uint32_t(i);
                    if (xioctl(VIDIOC_QUERYMENU, &m) == 0)
                        info.menu.emplace_back(i, std::string(reinterpret_cast<const char*>(m.name),
                                                              strnlen(reinterpret_cast<const char*>(m.name), sizeof m.name)));
                }
            }
            controls.push_back(std::move(info));
        }
        // Cleared so that nothing from the last answer goes into the next request; the id was
        // saved above for this.
        q = {};
        q.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

int V4l2Camera::setControlValue(uint32_t id, int value)
{
    v4l2_control c{};
    c.id = id;
    // Passed on as given, in the driver's own units: no clamp and no log2 conversion as in
    // setControl.
    c.value = value;
    if (xioctl(VIDIOC_S_CTRL, &c) != 0)
        return fail(QM_ERR_DEVICE, std::string("the camera refused the control: ") + std::strerror(errno));
    return QM_OK;
}

}  // namespace qm::detail
