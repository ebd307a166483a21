// The built-in virtual document camera: an opened book on a dark desk seen from above
// (or a folder of photos), with page turns and a laser line, at real camera sizes.
#pragma once

#include "imaging/qm/camera_source.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <mutex>
#include <string>

namespace qm::scene {
class BookAnimation;
}

namespace qm::detail {

class BookSceneCache;
class ScenePlayer;

struct VirtualCameraOptions {
    std::string photoFolder;     // non-empty: play these photos instead of the book
    bool hands = false;          // fingers holding the pages at their outer edges
    bool sceneRenderer = true;   // false: the simpler built-in book (fast, for tests)
    double framesPerSecond = 30;
    double secondsPerPage = 8;   // rest between page turns (photos: per photo)
    double turnSeconds = 1.2;    // duration of one page turn
};

// Options from the environment: QUILLMERE_CAMERA_DIR (photo folder) and
// QUILLMERE_CAMERA_HANDS=1.
VirtualCameraOptions virtualCameraOptionsFromEnvironment();

inline constexpr uint16_t kVirtualCameraVendorId = 0x0000;
inline constexpr uint16_t kVirtualCameraProductId = 0x5156;

class VirtualCamera final : public CameraSource {
public:
    explicit VirtualCamera(VirtualCameraOptions options);
    ~VirtualCamera() override;

    std::string friendlyName() const override;
    std::string displayName() const override;
    const std::vector<StreamFormat>& formats() const override { return formats_; }

    int startStream(int formatBit, FrameSize size) override;
    int readFrame(cv::Mat& out, int timeoutMs) override;
    void stopStream() override;
    bool streaming() const override { return streaming_; }
    int frameRate() override;
    int settleFrames() const override { return 1; }
    bool frameSettled() const override { return frameSettled_; }
    void prepare(FrameSize size) override;

    int getControl(CameraControl control, ControlRange& range) override;
    int setControl(CameraControl control, int value, bool automatic) override;
    int getLaser(int& value) override;
    int setLaser(int value) override;
    int readKey(uint32_t& value) override;

    std::vector<ControlInfo> listControls() override;
    int setControlValue(uint32_t id, int value) override;

private:
    using Clock = std::chrono::steady_clock;

    void composeFrame(double seconds, cv::Mat& out);
    void composePhoto(double seconds, cv::Mat& out);

    VirtualCameraOptions options_;
    std::vector<StreamFormat> formats_;
    std::vector<std::string> photos_;
    bool streaming_ = false;
    FrameSize size_;
    Clock::time_point start_;
    Clock::time_point nextFrame_;
    // The scene renderer's book when Qt can draw text here (a QGuiApplication exists or
    // can be made); else a simpler book drawn with FreeType.
    std::unique_ptr<qm::scene::BookAnimation> animation_;
    std::atomic<double> sceneSeconds_{0};
    // The player is replaced on the stream side and asked by setLaser on the control
    // side; playerMutex_ guards the pointer and freshFrom_, never a drawing.
    std::mutex playerMutex_;
    std::unique_ptr<ScenePlayer> player_;
    uint64_t freshFrom_ = 0;  // frames drawn before this sequence miss a change
    // Draws a still size ahead of the first still; joined once done, and on destruction.
    std::thread warming_;
    std::atomic<bool> warmingDone_{false};
    std::atomic<bool> warmingStop_{false};
    bool frameSettled_ = true;
    std::unique_ptr<BookSceneCache> scene_;
    int shownPhoto_ = -1;
    cv::Mat photoFrame_;

    // Control side, read by the stream side while composing frames.
    std::atomic<int> exposure_{-6};
    std::atomic<bool> exposureAuto_{true};
    std::atomic<int> focus_{128};
    std::atomic<bool> focusAuto_{true};
    std::atomic<int> laser_{0};
};

}  // namespace qm::detail
