// The qm* camera functions over the device manager.
#include "imaging/qm/device_controls.h"
#include "imaging/qm/device_manager.h"
#include "imaging/qm/extension_units.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#include <cstring>

using namespace qm::detail;

namespace {

// Looks the handle up and, when it is unknown, records the reason before returning null, so
// callers only pass on a failure value and need not call fail again. The shared_ptr they hold
// keeps the Device object alive until their call ends, even if the handle is released on another
// thread meanwhile.
std::shared_ptr<Device> deviceOrFail(QMDEVICE handle)
{
    auto device = DeviceManager::instance().find(handle);
    if (!device)
        fail(QM_ERR_ARGUMENT, "no such device " + std::to_string(handle));
    return device;
}

// Text that does not fit is shortened, and the result is still QM_OK; only a null buffer or a size
// below 1 fails. One byte of size is kept for the terminator, so size 1 gives an empty string.
int copyText(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return fail(QM_ERR_ARGUMENT, "no buffer");
    // Cut at a character boundary so the buffer always holds valid UTF-8.
    size_t n = std::min(text.size(), size_t(size - 1));
    // text[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
    // would split a character, so n moves back. "Caméra" is 7 bytes: with size 5, n starts at 4,
    // text[4] is the second byte of é, n becomes 3 and the buffer gets "Cam". When the whole text
    // fits, n equals text.size() and the loop does not run.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return QM_OK;
}

// Compares the whole value, so a mask of several bits such as 3 does not match the entries for 1
// and 2. The result points into the given vector and is usable only while that vector lives
// unchanged.
const StreamFormat* findFormat(const std::vector<StreamFormat>& formats, int bit)
{
    for (const auto& f : formats)
        if (f.bit == bit)
            return &f;
    return nullptr;
}

}  // namespace

int qmInitDevs(qmDeviceCallback callback, void* user)
{
    return DeviceManager::instance().initDevs(callback, user);
}

int qmUninitDevs()
{
    return DeviceManager::instance().uninitDevs();
}

// A kind other than video counts as having no devices and gives 0 rather than a failure.
int qmGetDevCount(int kind)
{
    return kind == QM_DEVICE_VIDEO ? DeviceManager::instance().count() : 0;
}

int qmSetVirtualCameraPreferred(int preferred)
{
    DeviceManager::instance().setPreferVirtual(preferred != 0);
    return QM_OK;
}

// Failure here is 0, the "no device" handle, not a negative status; fail(0, ...) records the
// reason and hands that 0 back.
QMDEVICE qmCreateDevice(int kind, int index)
{
    if (kind != QM_DEVICE_VIDEO)
        return fail(0, "only video devices are supported");
    return DeviceManager::instance().create(index);
}

int qmReleaseDevice(QMDEVICE device)
{
    return DeviceManager::instance().release(device);
}

// The lambda returns the name by value, so the copy into the caller's buffer works on a string of
// its own and not on one held by the camera source.
int qmGetDevFriendlyName(QMDEVICE device, char* buffer, int size)
{
    auto d = deviceOrFail(device);
    return d ? copyText(d->withControls([](CameraSource& s) { return s.friendlyName(); }), buffer, size) : QM_ERR_ARGUMENT;
}

int qmGetDevDisplayName(QMDEVICE device, char* buffer, int size)
{
    auto d = deviceOrFail(device);
    return d ? copyText(d->withControls([](CameraSource& s) { return s.displayName(); }), buffer, size) : QM_ERR_ARGUMENT;
}

// ORs the bit of each offered format: a camera with YUYV (1) and MJPEG (2) gives 3. A camera that
// offers no format gives 0, which differs from the -1 of an unknown device.
int qmGetSubtype(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    if (!d)
        return -1;
    return d->withControls([](CameraSource& s) {
        int bits = 0;
        for (const auto& f : s.formats())
            bits |= f.bit;
        return bits;
    });
}

// A format the camera does not offer has 0 resolutions and is not a failure, so a loop over the
// indexes simply does nothing. An unknown device gives a negative value, which must not be used as
// a size.
int qmGetResolutionCountEx(QMDEVICE device, int format)
{
    auto d = deviceOrFail(device);
    if (!d)
        return QM_ERR_ARGUMENT;
    return d->withControls([&](CameraSource& s) {
        const StreamFormat* f = findFormat(s.formats(), format);
        return f ? int(f->sizes.size()) : 0;
    });
}

// Shared by the width and height queries, so both apply the same index check: valid indexes run
// from 0 to qmGetResolutionCountEx - 1 for the same format, and an index means nothing in another
// format.
static int resolutionPart(QMDEVICE device, int format, int index, bool width)
{
    auto d = deviceOrFail(device);
    if (!d)
        return -1;
    return d->withControls([&](CameraSource& s) {
        const StreamFormat* f = findFormat(s.formats(), format);
        if (!f || index < 0 || index >= int(f->sizes.size()))
            return fail(-1, "no resolution " + std::to_string(index) + " in format " + std::to_string(format));
        return width ? f->sizes[size_t(index)].width : f->sizes[size_t(index)].height;
    });
}

int qmGetResolutionWidthEx(QMDEVICE device, int format, int index)
{
    return resolutionPart(device, format, index, true);
}

int qmGetResolutionHeightEx(QMDEVICE device, int format, int index)
{
    return resolutionPart(device, format, index, false);
}

// The unnamed parameters are ignored. Both resolution indexes refer to the one format given and
// are passed on unchecked here.
int qmStartPreview(QMDEVICE device, qmFrameCallback frameCallback, void* user, int, int, int previewIndex, int format,
                   int, int, int stillIndex, int)
{
    auto d = deviceOrFail(device);
    return d ? d->startPreview(frameCallback, user, previewIndex, format, stillIndex) : QM_ERR_ARGUMENT;
}

// Pause and resume are the same Device call with opposite flags.
int qmPausePreview(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    return d ? d->pause(true) : QM_ERR_ARGUMENT;
}

int qmResumePreview(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    return d ? d->pause(false) : QM_ERR_ARGUMENT;
}

int qmStopPreview(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    return d ? d->stopPreview() : QM_ERR_ARGUMENT;
}

int qmRequestStill(QMDEVICE device, int dpiX, int dpiY, qmStillCallback callback, void* user)
{
    auto d = deviceOrFail(device);
    return d ? d->requestStill(dpiX, dpiY, callback, user) : QM_ERR_ARGUMENT;
}

// Has three outcomes, so compare with 1 instead of testing for non-zero: an unknown device gives a
// negative value, which would otherwise read as busy.
int qmIsStillBusy(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    return d ? (d->stillBusy() ? 1 : 0) : QM_ERR_ARGUMENT;
}

QMIMAGE qmGetImageFromDev(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    return d ? d->takeStill() : nullptr;
}

// A source rate of 0 or less becomes -1, so a caller that checks for failure can divide by the
// result.
int qmGetFrameRate(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    if (!d)
        return -1;
    const int fps = d->withControls([](CameraSource& s) { return s.frameRate(); });
    return fps > 0 ? fps : -1;
}

// Reads the control's whole range in one getControl call, then picks the field the query names.
// *value is written only when QM_OK is returned; after a failed read or an unknown query it keeps
// its old content.
int qmGetCameraControl(QMDEVICE device, int property, int query, int* value)
{
    auto d = deviceOrFail(device);
    if (!d)
        return QM_ERR_ARGUMENT;
    if (!value || (property != QM_CAMERA_EXPOSURE && property != QM_CAMERA_FOCUS))
        return fail(QM_ERR_ARGUMENT, "unknown camera control " + std::to_string(property));
    ControlRange range;
    const CameraControl control = property == QM_CAMERA_EXPOSURE ? CameraControl::Exposure : CameraControl::Focus;
    if (int s = d->withControls([&](CameraSource& src) { return src.getControl(control, range); }); s != QM_OK)
        return s;
    switch (query) {
    case QM_QUERY_MIN: *value = range.minimum; return QM_OK;
    case QM_QUERY_MAX: *value = range.maximum; return QM_OK;
    case QM_QUERY_VALUE: *value = range.value; return QM_OK;
    case QM_QUERY_AUTO: *value = range.automatic ? 1 : 0; return QM_OK;
    default: return fail(QM_ERR_ARGUMENT, "unknown query " + std::to_string(query));
    }
}

// Only the property is checked here; the value goes to the source as it is, together with the
// automatic flag, for which any non-zero number counts as on.
int qmSetCameraControl(QMDEVICE device, int property, int value, int automatic)
{
    auto d = deviceOrFail(device);
    if (!d)
        return QM_ERR_ARGUMENT;
    if (property != QM_CAMERA_EXPOSURE && property != QM_CAMERA_FOCUS)
        return fail(QM_ERR_ARGUMENT, "unknown camera control " + std::to_string(property));
    const CameraControl control = property == QM_CAMERA_EXPOSURE ? CameraControl::Exposure : CameraControl::Focus;
    return d->withControls([&](CameraSource& s) { return s.setControl(control, value, automatic != 0); });
}

// The limits and the automatic state are constants (0 to 0xFFFF, not automatic) and are answered
// without asking the camera; only QM_QUERY_VALUE reaches it. The first three can therefore succeed
// on a camera whose laser state cannot be read.
int qmGetVideoProcAmp(QMDEVICE device, int property, int query, int* value)
{
    auto d = deviceOrFail(device);
    if (!d)
        return QM_ERR_ARGUMENT;
    if (!value || property != QM_PROC_LASER)
        return fail(QM_ERR_UNAVAILABLE, "only the laser (10) is a video-processing property here");
    switch (query) {
    case QM_QUERY_MIN: *value = 0; return QM_OK;
    case QM_QUERY_MAX: *value = 0xFFFF; return QM_OK;
    case QM_QUERY_AUTO: *value = 0; return QM_OK;
    case QM_QUERY_VALUE: return d->withControls([&](CameraSource& s) { return s.getLaser(*value); });
    default: return fail(QM_ERR_ARGUMENT, "unknown query " + std::to_string(query));
    }
}

int qmSetVideoProcAmp(QMDEVICE device, int property, int value, int)
{
    auto d = deviceOrFail(device);
    if (!d)
        return QM_ERR_ARGUMENT;
    if (property != QM_PROC_LASER)
        return fail(QM_ERR_UNAVAILABLE, "only the laser (10) is a video-processing property here");
    return d->withControls([&](CameraSource& s) { return s.setLaser(value); });
}

int qmGetKeyValue(QMDEVICE device, uint32_t* value)
{
    auto d = deviceOrFail(device);
    if (!d || !value)
        return QM_ERR_ARGUMENT;
    return d->withControls([&](CameraSource& s) { return s.readKey(*value); });
}

// The range check must come before the casts to uint8_t: 256 would otherwise wrap to 0, which for
// a selector means that the model lacks the feature. The unit itself has no such "none" value and
// starts at 1.
int qmRegisterExtensionUnit(uint16_t vendorId, uint16_t productId, int unitId, int laserSelector, int keySelector)
{
    if (unitId < 1 || unitId > 255 || laserSelector < 0 || laserSelector > 255 || keySelector < 0 || keySelector > 255)
        return fail(QM_ERR_ARGUMENT, "unit and selectors are 1..255 (0: none)");
    registerExtensionUnit({vendorId, productId, uint8_t(unitId), uint8_t(laserSelector), uint8_t(keySelector)});
    return QM_OK;
}

namespace qm::detail {

// An empty list can mean an unknown device as well as a camera without controls.
std::vector<ControlInfo> listDeviceControls(QMDEVICE device)
{
    auto d = deviceOrFail(device);
    return d ? d->withControls([](CameraSource& s) { return s.listControls(); }) : std::vector<ControlInfo>{};
}

int setDeviceControl(QMDEVICE device, uint32_t id, int value)
{
    auto d = deviceOrFail(device);
    return d ? d->withControls([&](CameraSource& s) { return s.setControlValue(id, value); }) : QM_ERR_ARGUMENT;
}

}  // namespace qm::detail
