// The device and imaging library: cameras (V4L2 and the built-in virtual document
// camera), image handles over cv::Mat with a resolution, image files, barcodes and
// video recording.
//
// Conventions of every function here:
// - Status results: 0 is success, a negative value is a failure. qmGetLastError() gives
//   the reason of the calling thread's last failure in plain English.
// - Paths and texts are UTF-8.
// - Images returned by qmLoadImage, qmGetImageFromDev, qmCloneImage and qmCreateImage
//   belong to the caller, who releases them with qmReleaseImage. The frame handed to a
//   preview callback belongs to the library and is valid during the callback only.
// - Images are 8-bit, 3 channels in BGR order or 1 channel (grey).
// - Sizes are (width, height), rectangles (left, top, right, bottom) with right and
//   bottom exclusive.
// - Functions are safe to call from any thread; one image handle must not be used
//   from two threads at once.
#pragma once

#include <opencv2/core.hpp>

#include <QImage>
#include <QString>

#include <cstdint>

// ---------------------------------------------------------------------------------
// Image handles

struct qmImageObject {
    cv::Mat mat;    // CV_8UC3 (BGR) or CV_8UC1
    int dpiX = 96;  // horizontal resolution, dots per inch
    int dpiY = 96;  // vertical resolution, dots per inch
};
using QMIMAGE = qmImageObject*;

struct qmSize {
    int width = 0;
    int height = 0;
};
struct qmRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
struct qmPoint {
    int x = 0;
    int y = 0;
};

// Image properties for qmGetImageProperty / qmSetImageProperty.
enum qmImageProperty : int {
    QM_IMAGE_WIDTH = 1,
    QM_IMAGE_HEIGHT = 2,
    QM_IMAGE_CHANNELS = 3,  // 3 or 1
    QM_IMAGE_STRIDE = 4,    // bytes per row
    QM_IMAGE_DPI_X = 5,
    QM_IMAGE_DPI_Y = 6,
};

// Status values.
enum qmStatus : int {
    QM_OK = 0,
    QM_ERR_ARGUMENT = -1,      // null handle, bad index or value out of range
    QM_ERR_FILE = -2,          // missing, unreadable or unwritable file
    QM_ERR_FORMAT = -3,        // corrupt, truncated or unsupported image data
    QM_ERR_TOO_LARGE = -4,     // an image side above QM_MAX_IMAGE_SIDE
    QM_ERR_DEVICE = -5,        // the camera failed or is gone
    QM_ERR_STATE = -6,         // the call does not fit the current state
    QM_ERR_BUFFER = -7,        // the caller's buffer is too small
    QM_ERR_UNAVAILABLE = -8,   // the feature is not available on this system
    QM_ERR_BUSY = -9,          // an earlier request of the same kind is still running
};

// Images wider or higher than this are refused by every loader and constructor.
inline constexpr int QM_MAX_IMAGE_SIDE = 30000;
// Resolution given to images whose file does not record one.
inline constexpr int QM_DEFAULT_DPI = 96;
// JPEG quality used when qmSaveImage is given 0.
inline constexpr int QM_DEFAULT_JPEG_QUALITY = 90;

// The reason of the calling thread's last failure ("" when none).
const char* qmGetLastError();

// Loads jpg/jpeg, png, bmp, tif/tiff, chosen by the extension, which must agree with
// the file's content. The resolution recorded in the file is kept (QM_DEFAULT_DPI when
// the file has none). Grey files load as 1 channel, everything else as BGR. flags: 0.
// Files are read through the image codec (imaging/codec): a truncated file, content of
// another format than the extension names, or more than 100 megapixels (checked from the
// header before decoding; QM_ERR_TOO_LARGE) is refused.
QMIMAGE qmLoadImage(const char* path, int flags = 0);
QMIMAGE qmLoadImage(const QString& path, int flags = 0);
// Saves by the extension (jpg/jpeg, png, bmp, tif/tiff) with the image's resolution
// written into the file. jpegQuality 1..100 for JPEG, 0 for QM_DEFAULT_JPEG_QUALITY.
// The file is written to a temporary name first (every write and the sync checked) and
// renamed when complete, so a failed save (QM_ERR_FILE, e.g. a full disk) leaves the
// previous file byte for byte as it was.
int qmSaveImage(QMIMAGE image, const char* path, int jpegQuality = 0);
int qmSaveImage(QMIMAGE image, const QString& path, int jpegQuality = 0);

QMIMAGE qmCloneImage(QMIMAGE image);
// A new image of the size with 3 or 1 channels. fill: -1 white; otherwise a colour
// value 0x00BBGGRR (for one channel the low byte). The other arguments are 0.
QMIMAGE qmCreateImage(const qmSize* size, int channels, int reserved1 = 0, int fill = -1,
                      int reserved2 = 0);
// Wraps a copy of a cv::Mat (8-bit, 1, 3 or 4 channels; 4 loses alpha).
QMIMAGE qmImageFromMat(const cv::Mat& mat, int dpiX = QM_DEFAULT_DPI, int dpiY = QM_DEFAULT_DPI);
// The pixel rows: QM_IMAGE_HEIGHT rows of QM_IMAGE_STRIDE bytes. Null for null.
uint8_t* qmGetImageData(QMIMAGE image);
// The property value, or -1 for a null image or unknown property.
int qmGetImageProperty(QMIMAGE image, int property);
// Only the resolutions (5, 6) can be set, to 1..65535.
int qmSetImageProperty(QMIMAGE image, int property, int value);
int qmReleaseImage(QMIMAGE image);

// In place. interpolation: 0 bilinear (area averaging when shrinking), 1 nearest.
int qmResizeImage(QMIMAGE image, const qmSize* size, int interpolation = 0);
// In place, by any angle in degrees, clockwise as seen on screen. The canvas grows to
// hold the whole rotated image; uncovered corners are white. Bilinear; multiples of 90
// degrees are exact. The other arguments are 1, 0, 0.
int qmRotateImage(QMIMAGE image, float degrees, int reserved1 = 1, int reserved2 = 0,
                  int reserved3 = 0);
// A display copy for the windows (Format_RGB888, or Format_Grayscale8 for grey), with
// the image's resolution. Null QImage for a null handle.
QImage qmCreateDIB(QMIMAGE image);
// Copies sourceRect of source into targetRect of target, scaling when the sizes differ
// (bilinear). Both rectangles are clipped to their images. Channels are converted.
int qmBlendImage(QMIMAGE target, const qmRect* targetRect, QMIMAGE source,
                 const qmRect* sourceRect, int reserved1 = 0, int reserved2 = 0);

// Font for qmDrawText. family may be null for the default font, which covers Latin and
// Chinese; pixelSize is the height of the em square in pixels.
struct qmFont {
    const char* family = nullptr;
    int pixelSize = 32;
};
// Draws one line of UTF-8 text whose box has its top-left corner at point, in colour
// 0x00BBGGRR, anti-aliased; parts outside the image are clipped. The other arguments
// are 0.
int qmDrawText(QMIMAGE image, const qmFont* font, const qmPoint* point, const char* text,
               uint32_t colour, int reserved1 = 0, int reserved2 = 0);

// ---------------------------------------------------------------------------------
// Devices

using QMDEVICE = int32_t;  // 0 is no device

// Device kinds and hot-plug states of the device callback.
inline constexpr int QM_DEVICE_VIDEO = 1;
inline constexpr int QM_DEVICE_ARRIVED = 1;
inline constexpr int QM_DEVICE_REMOVED = 2;

// (kind, index, state, user), called on the library's own thread.
using qmDeviceCallback = void (*)(int kind, int index, int state, void* user);
// (device, frame, frameNumber counted from 1, user), called on the device's thread.
using qmFrameCallback = void (*)(QMDEVICE device, QMIMAGE frame, int frameNumber, void* user);

// Starts discovery: every present camera is reported as arrived, then hot-plug events
// follow. Indexes are positions in the current device list: a removal shifts the
// later devices down by one. When no real camera is present the virtual camera is
// listed; with qmSetVirtualCameraPreferred(1) or QUILLMERE_CAMERA=virtual it is listed
// first even when real cameras are present. A second call replaces the callback.
int qmInitDevs(qmDeviceCallback callback, void* user);
// Stops discovery; the callback is not called after this returns.
int qmUninitDevs();
// The number of cameras listed now (kind 1).
int qmGetDevCount(int kind = QM_DEVICE_VIDEO);
int qmSetVirtualCameraPreferred(int preferred);

QMDEVICE qmCreateDevice(int kind, int index);
int qmReleaseDevice(QMDEVICE device);
// UTF-8 text into buffer of size bytes (128 is enough), always terminated.
int qmGetDevFriendlyName(QMDEVICE device, char* buffer, int size = 128);
// The device path, with "vid_xxxx&pid_xxxx&" (lower-case hex USB ids) in it.
int qmGetDevDisplayName(QMDEVICE device, char* buffer, int size = 128);

// Stream formats (bits of qmGetSubtype).
enum qmFormat : int {
    QM_FORMAT_YUYV = 1,   // uncompressed YUYV 4:2:2
    QM_FORMAT_MJPEG = 2,  // Motion-JPEG: the compressed format with the largest sizes
    QM_FORMAT_NV12 = 4,   // uncompressed NV12 4:2:0
};
int qmGetSubtype(QMDEVICE device);  // format bits, -1 failure
int qmGetResolutionCountEx(QMDEVICE device, int format);
int qmGetResolutionWidthEx(QMDEVICE device, int format, int index);   // -1 failure
int qmGetResolutionHeightEx(QMDEVICE device, int format, int index);  // -1 failure

// Streams at resolution previewIndex of format and calls frameCallback with every
// frame; stills (qmGetImageFromDev) are taken at resolution stillIndex of the same
// format. The zero arguments are reserved; the last is 2.
int qmStartPreview(QMDEVICE device, qmFrameCallback frameCallback, void* user, int reserved1,
                   int reserved2, int previewIndex, int format, int reserved3, int reserved4,
                   int stillIndex, int reserved5 = 2);
// Frames stop reaching the callback (the stream keeps running); qmResumePreview or a
// new qmStartPreview delivers them again.
int qmPausePreview(QMDEVICE device);
int qmResumePreview(QMDEVICE device);
// Stops streaming; no frame or still callback runs after this returns (a still still
// being made is answered as failed first). Must not be called from a callback.
int qmStopPreview(QMDEVICE device);

// The answer to qmRequestStill, on the device's own thread: status QM_OK with the still
// (the receiver's, released with qmReleaseImage; its resolution is the one asked for),
// or a failure status with a null still and the reason in plain English. The callback
// must not wait for the thread that stops the preview or releases the device.
using qmStillCallback = void (*)(QMDEVICE device, QMIMAGE still, int status, const char* reason,
                                 void* user);
// Asks for one still at the still resolution of the running preview, or, without a
// preview, at the largest size (the stream is opened for the still and closed after
// it). dpiX, dpiY 1..65535 are written into the still (0: QM_DEFAULT_DPI). Returns at
// once:
// - QM_OK: accepted; the callback runs exactly once, with the still or a failure (also
//   when the preview is stopped or restarted, or the device released, first).
// - QM_ERR_BUSY: an accepted still has not been answered yet; this request is dropped
//   (two quick requests give one still).
// - QM_ERR_STATE: called on the device's own thread (from a frame or still callback),
//   where the still could only wait for itself; request it from another thread.
// - QM_ERR_DEVICE: the camera is gone or released; QM_ERR_ARGUMENT: no callback, bad
//   resolution or unknown device.
// Camera controls, the laser, the key and the names answer while a still is made.
int qmRequestStill(QMDEVICE device, int dpiX, int dpiY, qmStillCallback callback, void* user);
// 1 from the acceptance of a still until its callback is called, else 0; negative for
// an unknown device.
int qmIsStillBusy(QMDEVICE device);
// Convenience over qmRequestStill: waits for the still (up to about a minute) and
// returns it, or null (see qmGetLastError; QM_ERR_BUSY while another still is made).
// It blocks: never call it on the user-interface thread, nor from a callback (refused).
QMIMAGE qmGetImageFromDev(QMDEVICE device);
// Frames per second of the running stream, or of the preview resolution when not
// streaming; -1 failure.
int qmGetFrameRate(QMDEVICE device);

// Camera controls (qmGetCameraControl / qmSetCameraControl).
inline constexpr int QM_CAMERA_EXPOSURE = 1;
inline constexpr int QM_CAMERA_FOCUS = 7;
// Video-processing properties (qmGetVideoProcAmp / qmSetVideoProcAmp).
inline constexpr int QM_PROC_LASER = 10;  // the laser line projector: non-zero lit
// Queries.
inline constexpr int QM_QUERY_MIN = 1;
inline constexpr int QM_QUERY_MAX = 2;
inline constexpr int QM_QUERY_VALUE = 5;
inline constexpr int QM_QUERY_AUTO = 6;

// Reads one query of a property into *value. Exposure is in whole steps of log2 of the
// exposure time in seconds (-13 ≈ 1/8000 s, -6 ≈ 1/64 s, 0 = 1 s), as document-camera
// software has always counted it; focus is in the camera's own units.
int qmGetCameraControl(QMDEVICE device, int property, int query, int* value);
// automatic non-zero turns the automatic mode on (value ignored); 0 sets the value
// with the automatic mode off.
int qmSetCameraControl(QMDEVICE device, int property, int value, int automatic);
int qmGetVideoProcAmp(QMDEVICE device, int property, int query, int* value);
int qmSetVideoProcAmp(QMDEVICE device, int property, int value, int flags = 1);
// The 32-bit value of the camera stand's key (extension unit); QM_ERR_UNAVAILABLE on
// models without one.
int qmGetKeyValue(QMDEVICE device, uint32_t* value);
// Declares where a camera model keeps its laser and key: UVC extension unit unitId,
// the laser state (4 bytes) at laserSelector and the key value (4 bytes) at keySelector;
// 0 for a selector the model lacks. Unlisted models get no extension-unit requests.
int qmRegisterExtensionUnit(uint16_t vendorId, uint16_t productId, int unitId, int laserSelector,
                            int keySelector);

// ---------------------------------------------------------------------------------
// Barcodes. Results belong to the calling thread.

int qmInitBarcode();
// Finds every barcode (all linear and matrix formats) in the image; 0 also when none.
int qmDiscernBarcode(QMIMAGE image, int reserved = 0);
int qmGetBarcodeCount();
// The text of code i as UTF-16, terminated. With a null buffer: the length in 16-bit
// characters without the terminator. Else the buffer holds capacity characters and
// the length is returned; QM_ERR_BUFFER when it does not fit.
int qmGetBarcodeData(int index, char16_t* buffer, int capacity = 0);
// The format name of code i ("QRCode", "Code128", ...) into a UTF-8 buffer.
int qmGetBarcodeFormat(int index, char* buffer, int size);

// ---------------------------------------------------------------------------------
// Recording the preview stream to a video file.

struct qmVideoCapObject;
using QMVIDEOCAP = qmVideoCapObject*;

// 0 when recording is available.
int qmVideoCapInit();
QMVIDEOCAP qmCreatVideoCap();
int qmVideoCapRemoveAllVideoSrc(QMVIDEOCAP recorder);
// Records the preview stream of device at width × height (frames are scaled to it).
// The zero arguments are reserved, the last two 255.
int qmVideoCapAddVideoSrc(QMVIDEOCAP recorder, QMDEVICE device, int reserved1, int reserved2,
                          int width, int height, int reserved3 = 255, int reserved4 = 255);
// Frames per second written into the file (default 25); set before qmVideoCapStart.
int qmVideoCapSetFrameRate(QMVIDEOCAP recorder, double framesPerSecond);
// The output file; its extension (avi, mp4, wmv, flv) chooses the container and codec.
int qmVideoCapPreCap(QMVIDEOCAP recorder, const char* path);
int qmVideoCapStart(QMVIDEOCAP recorder);
// Also feeds a frame by hand (for sources that are not a device of this library).
int qmVideoCapWriteFrame(QMVIDEOCAP recorder, QMIMAGE frame);
int qmVideoCapStop(QMVIDEOCAP recorder);
int qmDestroyVideoCap(QMVIDEOCAP recorder);
