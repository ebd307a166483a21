/*
 * Delivers document pictures one at a time, either decoded from a folder's photos or taken by a
 * camera when a page has been turned. The caller sets the callbacks, calls Open, then Next once
 * per wanted still; results arrive later through the event loop. For a camera, preview frames feed
 * the page-turn scanner, its request leads to TakePicture, and the still comes back through
 * StillCallback to StillDone. The flag busy_ ties these together: it is set while a still is being
 * made or used, and Next clears it.
 */
#include "scan_camera.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imaging/codec/image_codec.h"
#include "imaging/engine/page_turn.h"
#include "imaging/qm/qm.h"
#include "pipeline/capture/camera_models.h"
#include "pipeline/capture/page_turn_scanner.h"
#include "pipeline/flow/camera_inputs.h"

namespace qm::cli {
namespace {

const QStringList kPhotoPatterns = {"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.tif", "*.tiff",
                                    "*.JPG", "*.JPEG", "*.PNG", "*.BMP", "*.TIF", "*.TIFF"};

// Milliseconds of a steady clock: only differences between two values mean anything, and setting
// the system time does not disturb them.
qint64 Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `work` on the event loop's thread unless `context` is gone by then.
template <typename F>
void Queue(QObject* context, F&& work) {
    // A queued call runs after control is back in the event loop, even when made on that same
    // thread, so Next() returns before its callback is called.
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}

// Each image file of a folder in name order is one still.
class FolderSource final : public StillSource {
public:
    explicit FolderSource(QString folder) : folder_(std::move(folder)) {}

    bool Open(QString* error) override {
        const QDir dir(folder_);
        if (!QFileInfo(folder_).isDir()) {
            *error = QStringLiteral("the photo folder %1 does not exist").arg(folder_);
            return false;
        }
        // The list is taken once, so photos added to the folder later are not seen. entryList
        // gives bare names; filePath puts the folder in front again.
        for (const QString& name : dir.entryList(kPhotoPatterns, QDir::Files, QDir::Name)) files_ << dir.filePath(name);
        if (files_.isEmpty()) {
            *error = QStringLiteral("the photo folder %1 holds no photo").arg(folder_);
            return false;
        }
        return true;
    }

    void Next() override {
        Queue(&context_, [this] {
            // Stop() may have been called between the queueing and this run.
            if (stopped_) return;
            if (next_ >= files_.size()) {
                // The end is reported by the call after the last photo: a folder of two photos
                // takes three calls of Next().
                if (onExhausted) onExhausted();
                return;
            }
            // The position moves on before the file is read, so after an unreadable photo,
            // reported as not fatal, the next call goes to the following file.
            const QString file = files_[next_++];
            codec::CodecError error;
            auto decoded = codec::ReadImageFile(QFile::encodeName(file).toStdString(), error, {}, codec::TypeFrom::Content);
            if (!decoded || decoded->pixels.empty()) {
                if (onFailure) onFailure(QStringLiteral("%1 cannot be read: %2").arg(file, QString::fromStdString(error.text)), false);
                return;
            }
            ScanStill still;
            if (decoded->pixels.channels() == 1) cv::cvtColor(decoded->pixels, still.picture, cv::COLOR_GRAY2BGR);
            else still.picture = std::move(decoded->pixels);
            // Each axis falls back to 96 by itself: a file giving 300 and 0 becomes 300 by 96.
            still.dpiX = decoded->dpiX > 0 ? decoded->dpiX : 96;
            still.dpiY = decoded->dpiY > 0 ? decoded->dpiY : 96;
            still.origin = file;
            if (onStill) onStill(std::move(still));
        });
    }

    void Stop() override { stopped_ = true; }

private:
    QString folder_;
    QStringList files_;
    int next_ = 0;
    bool stopped_ = false;
    // Receiver of the queued calls. They capture `this`, and those still waiting are discarded
    // when this object is destroyed with the source.
    QObject context_;
};

// A camera of the imaging library with the page-turn detection of the scan panel: the
// detection thread asks for a picture when a turned page has come to rest; the still is
// requested on the event loop's thread, as the panel's scan button does.
class DeviceSource final : public StillSource {
public:
    DeviceSource(CameraChoice choice, int resolutionIndex, int dpiX, int dpiY)
        : choice_(std::move(choice)), resolutionIndex_(resolutionIndex), dpiX_(std::clamp(dpiX, 1, 65535)),
          dpiY_(std::clamp(dpiY, 1, 65535)) {}

    // The preview and the scanner were given `this`, so they are stopped while the members they
    // use still exist.
    ~DeviceSource() override { Stop(); }

    bool Open(QString* error) override {
        qmSetVirtualCameraPreferred(choice_.kind == CameraChoice::Kind::Virtual ? 1 : 0);
        int index = -1;
        const int count = qmGetDevCount();
        // `index` serves to end the search at the first match. The matching handle stays open in
        // device_; the others are released at once.
        for (int i = 0; i < count && index < 0; ++i) {
            const QMDEVICE device = qmCreateDevice(QM_DEVICE_VIDEO, i);
            if (!device) continue;
            char name[128] = {};
            qmGetDevDisplayName(device, name, sizeof name);
            const QString display = QString::fromUtf8(name);
            const bool isVirtual = capture::IsVirtualCamera(capture::ParseUsbIds(display));
            // A device is matched by the part of its display name before the first '#':
            // "/dev/video2#x" matches the choice /dev/video2. A virtual camera is not accepted
            // under a device node.
            const bool wanted = choice_.kind == CameraChoice::Kind::Virtual
                                    ? isVirtual
                                    : !isVirtual && display.section(QLatin1Char('#'), 0, 0) == choice_.where;
            if (wanted) {
                index = i;
                device_ = device;
                model_ = capture::InstalledCameraModels().Lookup(capture::ParseUsbIds(display).vendorId,
                                                                  capture::ParseUsbIds(display).productId);
                if (isVirtual && capture::VirtualCameraLaserRequested()) model_.laser = true;
            } else {
                qmReleaseDevice(device);
            }
        }
        if (!device_) {
            *error = choice_.kind == CameraChoice::Kind::Virtual
                         ? QStringLiteral("the virtual camera is not available")
                         : QStringLiteral("no camera at %1").arg(choice_.where);
            return false;
        }
        std::vector<int> widths;
        // The widths are those of format 1 and help to choose the format; the stream indexes are
        // then computed from the resolution count of the format chosen.
        for (int i = 0, n = qmGetResolutionCountEx(device_, 1); i < n; ++i)
            widths.push_back(qmGetResolutionWidthEx(device_, 1, i));
        const int format = capture::ChooseStreamFormat(model_.group, qmGetSubtype(device_), widths);
        const capture::StreamIndexes idx = capture::ComputeStreamIndexes(
            model_.group, model_.indexRule, resolutionIndex_, qmGetResolutionCountEx(device_, format));
        // Frames may arrive from here on, before the scanner exists. busy_ is still true, so none
        // of them is offered as a snapshot.
        if (qmStartPreview(device_, &DeviceSource::FrameCallback, this, 0, 0, idx.preview, format, 0, 0, idx.still, 2) !=
            QM_OK) {
            *error = QStringLiteral("the camera's preview did not start: %1").arg(QString::fromUtf8(qmGetLastError()));
            qmReleaseDevice(device_);
            // Cleared so that the later Stop() does not release the handle a second time.
            device_ = 0;
            return false;
        }
        capture::PageTurnScanner::Hooks hooks;
        // Shared by the detect and reset hooks, which keep it alive after Open() has returned.
        auto detector = std::make_shared<engine::PageTurnDetector>();
        hooks.detect = [detector](const cv::Mat& snapshot) {
            const engine::PageTurnStep step = detector->Feed(snapshot);
            return capture::PageTurnScanner::Step{step.capture, step.moved, step.difference};
        };
        hooks.reset = [detector] { detector->Reset(); };
        hooks.photographing = [this] { return busy_.load(); };
        // TakePicture comes first so that busy_ is set by the time the scanner hears that its
        // request was handled. Stop() may have removed the scanner before this call runs, hence
        // the test.
        hooks.postTakePicture = [this] {
            Queue(&context_, [this] {
                TakePicture(0);
                if (scanner_) scanner_->CaptureHandled();
            });
        };
        const bool laserWait = model_.laser;
        hooks.laserWait = [laserWait] { return laserWait; };
        scanner_ = std::make_unique<capture::PageTurnScanner>(snapshots_, std::move(hooks));
        return true;
    }

    // Clearing busy_ lets preview frames through again. The first call also starts the scanner and
    // the watchdog; later calls do no more than clear the flag.
    void Next() override {
        busy_ = false;
        if (!started_ && scanner_) {
            started_ = true;
            scanner_->Start();
            // A camera that stops sending pictures (unplugged) would leave the scan waiting
            // for a page turn for ever.
            lastFrame_ = Now();
            QObject::connect(&watchdog_, &QTimer::timeout, &context_, [this] {
                // A still being made or a capture in flight may hold the stream up.
                if (busy_) lastFrame_ = Now();
                // Checked once a second, so silence is noticed up to about a second late: with the
                // last frame at 20.3 s, the tick at 35 s sees 14.7 s and waits, the one at 36 s
                // sees 15.7 s and fails.
                if (stopped_ || Now() - lastFrame_ < kSilenceMs) return;
                watchdog_.stop();
                if (onFailure) onFailure(QStringLiteral("the camera sends no pictures (unplugged?)"), true);
            });
            watchdog_.start(1000);
        }
    }

    // May be called again, as the destructor does: by then the scanner is null and the handle 0.
    // stopped_ is set first so that calls already queued do nothing, and the scanner ends before
    // the device it draws on.
    void Stop() override {
        stopped_ = true;
        watchdog_.stop();
        if (scanner_) scanner_->Stop();
        scanner_.reset();
        if (device_) {
            qmStopPreview(device_);
            qmReleaseDevice(device_);
            device_ = 0;
        }
    }

    void FillCaptureInputs(CaptureSettings& settings, StillSaving& saving) const override {
        CameraCaptureFacts facts;
        facts.model = model_;
        facts.viewMode = kPageTurnViewMode;
        // Without an open device the list of sizes stays empty.
        for (int i = 0, n = device_ ? qmGetResolutionCountEx(device_, 1) : 0; i < n; ++i)
            facts.deviceSizes.emplace_back(qmGetResolutionWidthEx(device_, 1, i), qmGetResolutionHeightEx(device_, 1, i));
        ApplyCameraFacts(facts, settings, saving);
        // Set after ApplyCameraFacts, so this view mode stands whatever that call put there.
        saving.seal.viewMode = kPageTurnViewMode;
    }

private:
    static void FrameCallback(QMDEVICE, QMIMAGE frame, int, void* user) {
        auto* self = static_cast<DeviceSource*>(user);
        // The library's thread: only the snapshot slot and atomics.
        self->lastFrame_ = Now();
        // A frame is passed on when the scanner has asked for one and no still is under way. The
        // time above is noted for the others too, since they also show that the camera is alive.
        if (frame && !frame->mat.empty() && self->snapshots_.Requested() && !self->busy_) self->snapshots_.Offer(frame->mat);
    }

    // Carries the source and the try's number through the library's untyped user pointer.
    // StillCallback deletes it, or TakePicture when the request is refused.
    struct Request {
        DeviceSource* source;
        int attempt;
    };

    static void StillCallback(QMDEVICE, QMIMAGE still, int status, const char* reason, void* user) {
        auto* request = static_cast<Request*>(user);
        cv::Mat picture;
        if (status == QM_OK && still) picture = still->mat;
        if (still) qmReleaseImage(still);
        const QString why = QString::fromUtf8(reason ? reason : "no still");
        DeviceSource* self = request->source;
        const int attempt = request->attempt;
        delete request;
        // StillDone reads members that are not atomic, so the result is moved to the event loop's
        // thread before they are touched.
        Queue(&self->context_, [self, picture, why, attempt] { self->StillDone(picture, why, attempt); });
    }

    // `attempt` counts from 0. busy_ stays set after a good still until the caller's Next(), which
    // keeps a second capture from starting while the first is in use.
    void TakePicture(int attempt) {
        if (stopped_ || !device_) return;
        busy_ = true;
        auto* request = new Request{this, attempt};
        if (qmRequestStill(device_, dpiX_, dpiY_, &DeviceSource::StillCallback, request) != QM_OK) {
            delete request;
            // A refused request is taken to bring no callback, so the failure goes into the same
            // retry path directly.
            StillDone({}, QString::fromUtf8(qmGetLastError()), attempt);
        }
    }

    void StillDone(cv::Mat picture, const QString& why, int attempt) {
        if (stopped_) return;
        if (picture.empty()) {
            // Three tries, as the camera window makes; then the capture fails.
            if (attempt < 2 && device_) {
                // Try 0 is repeated after 100 ms and try 1 after 10 ms; a failure of try 2 is
                // reported. busy_ remains set during the waits, which keeps the watchdog quiet.
                QTimer::singleShot(attempt == 0 ? 100 : 10, &context_, [this, attempt] { TakePicture(attempt + 1); });
                return;
            }
            busy_ = false;
            if (onFailure) onFailure(QStringLiteral("the camera gave no still: %1").arg(why), true);
            return;
        }
        ScanStill still;
        // Stretches to a fixed size whatever the picture's proportions; the resolution stored
        // below is still the one asked for.
        if (model_.stillResize) cv::resize(picture, still.picture, cv::Size(5900, 4400), 0, 0, cv::INTER_LINEAR);
        else still.picture = picture;
        if (still.picture.channels() == 1) cv::cvtColor(still.picture, still.picture, cv::COLOR_GRAY2BGR);
        still.dpiX = dpiX_;
        still.dpiY = dpiY_;
        if (onStill) onStill(std::move(still));
    }

    static constexpr int kPageTurnViewMode = 5;  // the program's view mode while page-turn scanning
    CameraChoice choice_;
    int resolutionIndex_;
    int dpiX_, dpiY_;
    QMDEVICE device_ = 0;
    capture::CameraModel model_;
    capture::SnapshotSlot snapshots_;
    std::unique_ptr<capture::PageTurnScanner> scanner_;
    std::atomic<bool> busy_{true};  // no page-turn capture before the scan has started
    bool started_ = false;
    bool stopped_ = false;
    static constexpr qint64 kSilenceMs = 15000;
    // Written on the library's thread and read by the watchdog on the event loop's thread.
    std::atomic<qint64> lastFrame_{0};
    QObject context_;
    QTimer watchdog_;
};

}  // namespace

bool ParseCameraChoice(const QString& text, CameraChoice& choice) {
    if (text == QLatin1String("virtual")) {
        choice = {CameraChoice::Kind::Virtual, {}};
        return true;
    }
    // The prefix has 7 characters, so a bare "folder:" is refused. The folder is made absolute
    // here and need not exist until Open().
    if (text.startsWith(QLatin1String("folder:")) && text.size() > 7) {
        choice = {CameraChoice::Kind::Folder, QFileInfo(text.mid(7)).absoluteFilePath()};
        return true;
    }
    // Accepts /dev/video0 or /dev/video12, but not /dev/video without a number. On a refusal
    // `choice` keeps its old value.
    static const QRegularExpression device(QStringLiteral("^/dev/video[0-9]+$"));
    if (device.match(text).hasMatch()) {
        choice = {CameraChoice::Kind::Device, text};
        return true;
    }
    return false;
}

std::unique_ptr<StillSource> MakeStillSource(const CameraChoice& choice, int resolutionIndex, int dpiX, int dpiY) {
    if (choice.kind == CameraChoice::Kind::Folder) return std::make_unique<FolderSource>(choice.where);
    return std::make_unique<DeviceSource>(choice, resolutionIndex, dpiX, dpiY);
}

}  // namespace qm::cli
