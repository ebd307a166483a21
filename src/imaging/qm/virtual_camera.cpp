/*
 * Plays a document camera without hardware. The constructor settles the source: photos from a
 * folder, else an animated book, else a simpler book scene. startStream() fixes the size and
 * readies that source, and readFrame() holds callers to the frame rate before composeFrame() draws
 * into their Mat. The animation is drawn by a ScenePlayer, and playerMutex_ guards the pointer to
 * it, which the start, stop and laser calls also use. prepare() draws a still size ahead on its
 * own thread, which stopStream() asks to end and the destructor joins.
 */
#include "imaging/qm/virtual_camera.h"

#include "imaging/qm/book_scene_cache.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"
#include "imaging/qm/scene_player.h"
#include "imaging/scene/book_animation.h"
#include "imaging/scene/gui_support.h"

#include <linux/videodev2.h>
#include <opencv2/imgproc.hpp>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace qm::detail {
namespace {

// Real document cameras: Motion-JPEG up to the full sensor, YUYV only up to 1080p.
const std::vector<FrameSize> kMjpegSizes = {{4608, 3456}, {4000, 3000}, {3264, 2448}, {2592, 1944},
                                            {2048, 1536}, {1920, 1080}, {1600, 1200}, {1280, 720},
                                            {1024, 768},  {640, 480}};
const std::vector<FrameSize> kYuyvSizes = {{1920, 1080}, {1280, 720}, {640, 480}};

// The V4L2 ids are reused, so an id means the same control here as on a V4l2Camera. The laser has
// no standard id and takes the first private one.
enum VirtualControlId : uint32_t {
    kExposureAuto = V4L2_CID_EXPOSURE_AUTO,
    kExposure = V4L2_CID_EXPOSURE_ABSOLUTE,
    kFocusAuto = V4L2_CID_FOCUS_AUTO,
    kFocus = V4L2_CID_FOCUS_ABSOLUTE,
    kLaser = V4L2_CID_PRIVATE_BASE,
};

}  // namespace

VirtualCameraOptions virtualCameraOptionsFromEnvironment()
{
    VirtualCameraOptions options;
    if (const char* dir = std::getenv("QUILLMERE_CAMERA_DIR"))
        options.photoFolder = dir;
    // Just "1" turns the hands on; another value turns them off, and an unset variable leaves the
    // default.
    if (const char* hands = std::getenv("QUILLMERE_CAMERA_HANDS"))
        options.hands = std::string(hands) == "1";
    return options;
}

VirtualCamera::VirtualCamera(VirtualCameraOptions options) : options_(std::move(options))
{
    formats_ = {{QM_FORMAT_YUYV, V4L2_PIX_FMT_YUYV, kYuyvSizes}, {QM_FORMAT_MJPEG, V4L2_PIX_FMT_MJPEG, kMjpegSizes}};
    // Photos play in the order of their names. A folder without matching files leaves photos_
    // empty, and the book is shown instead.
    if (!options_.photoFolder.empty()) {
        const QDir dir(QString::fromStdString(options_.photoFolder));
        for (const QString& name : dir.entryList({"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.tif", "*.tiff", "*.JPG",
                                                  "*.JPEG", "*.PNG", "*.BMP", "*.TIF", "*.TIFF"},
                                                 QDir::Files, QDir::Name))
            photos_.push_back(dir.filePath(name).toStdString());
    }
    // The animation needs a GUI application. If there is none, or the renderer is turned off,
    // animation_ stays null and startStream builds a BookSceneCache.
    if (photos_.empty() && options_.sceneRenderer && qm::scene::ensureGuiApplication()) {
        qm::scene::AnimationParams params;
        params.restSeconds = options_.secondsPerPage;
        params.turnSeconds = options_.turnSeconds;
        params.hands = options_.hands;
        params.scene.rightKind = qm::scene::PageKind::ChineseText;  // Latin script left, Chinese right
        animation_ = std::make_unique<qm::scene::BookAnimation>(params);
    }
}

VirtualCamera::~VirtualCamera()
{
    // Sets warmingStop_, so that the join below does not wait for a full drawing. The join is
    // needed because the thread uses members of this object, and destroying a joinable std::thread
    // ends the program.
    stopStream();
    if (warming_.joinable())
        warming_.join();
}

void VirtualCamera::prepare(FrameSize size)
{
    // The size being streamed needs no warm-up, since the player already draws at it.
    if (!animation_ || size == size_)
        return;
    if (warming_.joinable()) {
        if (!warmingDone_)
            return;  // one warm-up at a time; the running one fills the cache
        // The thread has finished its work, so this returns almost at once; a new thread cannot be
        // assigned while the old one is joinable.
        warming_.join();
    }
    // Draws the current spread at the still size once, into the animation's cache.
    warmingDone_ = false;
    // An earlier stopStream may have left the flag set, which would tell the new drawing to stop
    // at once.
    warmingStop_ = false;
    warming_ = std::thread([this, size] {
        animation_->frameAt(sceneSeconds_.load(), cv::Size(size.width, size.height), &warmingStop_);
        warmingDone_ = true;
    });
}

std::string VirtualCamera::friendlyName() const
{
    return photos_.empty() ? "Quillmere Virtual Document Camera" : "Quillmere Virtual Camera (photos)";
}

std::string VirtualCamera::displayName() const
{
    return "virtual#vid_0000&pid_5156&quillmere";
}

int VirtualCamera::startStream(int formatBit, FrameSize size)
{
    const auto format = std::find_if(formats_.begin(), formats_.end(), [&](auto& f) { return f.bit == formatBit; });
    if (format == formats_.end())
        return fail(QM_ERR_ARGUMENT, "the camera has no format " + std::to_string(formatBit));
    // Format and size are checked before anything changes, so a refused request leaves a running
    // stream as it was.
    if (std::find(format->sizes.begin(), format->sizes.end(), size) == format->sizes.end())
        return fail(QM_ERR_ARGUMENT, "the camera has no size " + std::to_string(size.width) + "x" +
                                         std::to_string(size.height) + " in this format");
    // A player is bound to its size, so it is replaced when the size changes and kept when the
    // same size is started again.
    if (animation_ && (!(size == size_) || !player_)) {
        // The old player finishes its drawing outside the lock.
        std::unique_ptr<ScenePlayer> old;
        {
            std::lock_guard lock(playerMutex_);
            old = std::move(player_);
        }
        old.reset();
        auto fresh = std::make_unique<ScenePlayer>(*animation_, cv::Size(size.width, size.height),
                                                   options_.framesPerSecond, sceneSeconds_);
        // The lock is held just for the swap; building the player outside it keeps readFrame and
        // setLaser from waiting.
        std::lock_guard lock(playerMutex_);
        player_ = std::move(fresh);
        freshFrom_ = 0;
    }
    // The built-in book is drawn only when no photos are played (building it at a
    // still's size takes longer than the still).
    if (!animation_ && photos_.empty() && (!(size == size_) || !scene_))
        scene_ = std::make_unique<BookSceneCache>(cv::Size(size.width, size.height), options_.hands);
    // No photo has this index, so composePhoto fits the current photo anew to the changed size.
    if (!(size == size_))
        shownPhoto_ = -1;
    size_ = size;
    if (!streaming_)
        start_ = Clock::now();  // the scene's clock runs on across size changes
    // The first frame is due at once.
    nextFrame_ = Clock::now();
    streaming_ = true;
    return QM_OK;
}

void VirtualCamera::stopStream()
{
    streaming_ = false;
    // The warm-up of the still size takes seconds and holds the scene: a stopping stream
    // (a closing program, a new resolution) does not wait for it.
    warmingStop_ = true;
    // Declared outside the locked block, so the player is destroyed after the lock is released and
    // nobody waits on the mutex meanwhile.
    std::unique_ptr<ScenePlayer> old;
    {
        std::lock_guard lock(playerMutex_);
        old = std::move(player_);
    }
}

int VirtualCamera::frameRate()
{
    return int(std::lround(options_.framesPerSecond));
}

void VirtualCamera::composePhoto(double seconds, cv::Mat& out)
{
    // With 4 seconds a page and 3 photos, second 13 gives 13 / 4 = 3, and 3 % 3 = 0: the first
    // photo again.
    const int index = int(seconds / options_.secondsPerPage) % int(photos_.size());
    // Loading and scaling happen once per photo; the frames in between copy photoFrame_.
    if (index != shownPhoto_) {
        QMIMAGE photo = qmLoadImage(photos_[size_t(index)].c_str());
        cv::Mat bgr = photo ? photo->mat : cv::Mat();
        if (!bgr.empty() && bgr.channels() == 1)
            cv::cvtColor(bgr, bgr, cv::COLOR_GRAY2BGR);
        if (bgr.type() == CV_8UC3 && bgr.cols == size_.width && bgr.rows == size_.height) {
            photoFrame_ = bgr;  // a photo of the frame's size is the frame as decoded
        } else {
            photoFrame_.create(size_.height, size_.width, CV_8UC3);
            photoFrame_.setTo(cv::Scalar(30, 30, 30));
            if (!bgr.empty()) {
                // The smaller ratio fits the whole photo and leaves dark bars: 2560x2880 in a
                // 1280x720 frame gives 0.25, so 640x720 placed at x = 320. The lower limit of 1
                // pixel keeps a very narrow photo from getting an empty size, which resize
                // rejects.
                const double scale = std::min(double(size_.width) / bgr.cols, double(size_.height) / bgr.rows);
                const cv::Size fitted(std::max(1, int(bgr.cols * scale)), std::max(1, int(bgr.rows * scale)));
                cv::resize(bgr, photoFrame_(cv::Rect((size_.width - fitted.width) / 2, (size_.height - fitted.height) / 2,
                                                     fitted.width, fitted.height)),
                           fitted, 0, 0, cv::INTER_AREA);
            }
        }
        if (photo)
            qmReleaseImage(photo);
        // An unreadable photo shows as an empty dark frame; the stream goes on.
        shownPhoto_ = index;
    }
    photoFrame_.copyTo(out);
}

void VirtualCamera::composeFrame(double seconds, cv::Mat& out)
{
    if (!photos_.empty()) {
        composePhoto(seconds, out);
    } else if (animation_) {
        uint64_t sequence = 0;
        std::lock_guard lock(playerMutex_);
        // Settled means that the player delivered a frame numbered freshFrom_ or later, so one
        // drawn after the last laser change.
        frameSettled_ = player_ && player_->latest(out, sequence) && sequence >= freshFrom_;
        // The size test also catches a Mat the caller still holds from a stream of another size.
        if (out.empty() || out.cols != size_.width || out.rows != size_.height) {
            // The first frame of this size is still being drawn: an empty dark desk,
            // as a camera shows while it starts.
            out.create(size_.height, size_.width, CV_8UC3);
            out.setTo(cv::Scalar(30, 34, 40));
        }
    } else {
        // scene_ is set here, because startStream builds it when there are neither photos nor an
        // animation.
        scene_->render(seconds, options_.secondsPerPage, options_.turnSeconds, laser_ != 0, out);
    }
    const int exposure = exposure_;
    // -6 is the neutral exposure and each step doubles or halves the brightness: -5 multiplies by
    // 2, -7 by 0.5. Bright values saturate at 255. In automatic mode the frame stays as drawn.
    if (!exposureAuto_ && exposure != -6)
        out.convertTo(out, -1, std::ldexp(1.0, exposure + 6));
}

int VirtualCamera::readFrame(cv::Mat& out, int timeoutMs)
{
    if (!streaming_)
        return fail(QM_ERR_STATE, "the camera is not streaming");
    // Frames come at the camera's rate, like a real sensor.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options_.framesPerSecond));
    const auto now = Clock::now();
    if (nextFrame_ > now) {
        // A frame due after the timeout is reported at once, without sleeping. Its due time stays,
        // so a later call can still fetch it.
        if (nextFrame_ - now > std::chrono::milliseconds(timeoutMs))
            return kFrameTimeout;
        std::this_thread::sleep_until(nextFrame_);
    }
    // A slow reader falls behind by one period at most. After a pause of one second at 30 frames
    // per second it gets a frame or two without waiting, not a burst of 30.
    nextFrame_ = std::max(nextFrame_ + period, Clock::now() - period);
    composeFrame(std::chrono::duration<double>(Clock::now() - start_).count(), out);
    return QM_OK;
}

int VirtualCamera::getControl(CameraControl control, ControlRange& range)
{
    if (control == CameraControl::Exposure)
        range = {-13, -1, exposure_, exposureAuto_};
    else
        range = {0, 255, focus_, focusAuto_};
    return QM_OK;
}

int VirtualCamera::setControl(CameraControl control, int value, bool automatic)
{
    if (control == CameraControl::Exposure) {
        exposureAuto_ = automatic;
        // In automatic mode the given value is ignored and the last manual one kept, ready for
        // switching back.
        if (!automatic)
            exposure_ = std::clamp(value, -13, -1);
    } else {
        focusAuto_ = automatic;
        if (!automatic)
            focus_ = std::clamp(value, 0, 255);
    }
    return QM_OK;
}

int VirtualCamera::getLaser(int& value)
{
    value = laser_;
    return QM_OK;
}

int VirtualCamera::setLaser(int value)
{
    laser_ = value;
    if (animation_) {
        std::lock_guard lock(playerMutex_);
        animation_->setLaserLine(value != 0);
        // Frames numbered below this may still show the old laser state, and composeFrame does not
        // count them as settled. The line is switched and the number read under one lock, so the
        // player cannot be swapped in between.
        freshFrom_ = player_ ? player_->nextSequence() : 0;
    }
    return QM_OK;
}

int VirtualCamera::readKey(uint32_t& value)
{
    value = 0;  // the virtual stand's key is never pressed
    return QM_OK;
}

std::vector<ControlInfo> VirtualCamera::listControls()
{
    using Kind = ControlInfo::Kind;
    // The manual exposure and focus are listed as read-only while their automatic is on, as a V4L2
    // driver marks them inactive.
    return {
        {kExposureAuto, "Auto Exposure", Kind::Boolean, 0, 1, 1, 1, exposureAuto_ ? 1 : 0, {}, false},
        {kExposure, "Exposure (log2 s)", Kind::Integer, -13, -1, 1, -6, exposure_, {}, exposureAuto_},
        {kFocusAuto, "Focus, Automatic Continuous", Kind::Boolean, 0, 1, 1, 1, focusAuto_ ? 1 : 0, {}, false},
        {kFocus, "Focus (absolute)", Kind::Integer, 0, 255, 1, 128, focus_, {}, focusAuto_},
        {kLaser, "Laser Line", Kind::Boolean, 0, 1, 1, 0, laser_ != 0 ? 1 : 0, {}, false},
    };
}

int VirtualCamera::setControlValue(uint32_t id, int value)
{
    switch (id) {
    // Turning the automatic off passes the stored value back in, so the exposure returns to the
    // last manual setting.
    case kExposureAuto: return setControl(CameraControl::Exposure, exposure_, value != 0);
    // Setting a value also turns the automatic off, even though the list shows the control as
    // read-only at that time.
    case kExposure: return setControl(CameraControl::Exposure, value, false);
    case kFocusAuto: return setControl(CameraControl::Focus, focus_, value != 0);
    case kFocus: return setControl(CameraControl::Focus, value, false);
    case kLaser: return setLaser(value);
    default: return fail(QM_ERR_ARGUMENT, "no such control");
    }
}

}  // namespace qm::detail
