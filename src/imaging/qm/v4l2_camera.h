// A V4L2 camera: formats, memory-mapped streaming, controls and extension units.
#pragma once

#include "imaging/qm/camera_source.h"
#include "imaging/qm/frame_decoder.h"
#include "imaging/qm/video_system.h"

#include <atomic>
#include <memory>

namespace qm::detail {

// The qmGetSubtype bit of a V4L2 pixel format, 0 for formats the library does not use:
// Motion-JPEG (and JPEG) 2, YUYV 1, NV12 4.
int formatBitOf(uint32_t fourcc);

// True when the node can capture video (UVC cameras also have metadata nodes).
bool isCaptureNode(VideoSystem& system, const std::string& devnode);

// "vid_xxxx&pid_xxxx&" path of a node, for qmGetDevDisplayName.
std::string usbDisplayName(const VideoNode& node);

class V4l2Camera final : public CameraSource {
public:
    V4l2Camera(std::shared_ptr<VideoSystem> system, VideoNode node);
    ~V4l2Camera() override;

    // Opens the node and reads its formats; a status.
    int open();

    std::string friendlyName() const override;
    std::string displayName() const override;
    const std::vector<StreamFormat>& formats() const override { return formats_; }

    int startStream(int formatBit, FrameSize size) override;
    int readFrame(cv::Mat& out, int timeoutMs) override;
    void stopStream() override;
    bool streaming() const override { return streaming_; }
    int frameRate() override;

    int getControl(CameraControl control, ControlRange& range) override;
    int setControl(CameraControl control, int value, bool automatic) override;
    int getLaser(int& value) override;
    int setLaser(int value) override;
    int readKey(uint32_t& value) override;

    std::vector<ControlInfo> listControls() override;
    int setControlValue(uint32_t id, int value) override;

private:
    struct Buffer {
        void* data = nullptr;
        size_t length = 0;
    };

    int xioctl(unsigned long request, void* arg);
    void readFormats();
    void releaseBuffers();
    bool queryControl(uint32_t id, int& minimum, int& maximum, int& value);
    int extensionQuery(uint8_t query, uint8_t selector, uint32_t& value);

    std::shared_ptr<VideoSystem> system_;
    VideoNode node_;
    int fd_ = -1;
    std::vector<StreamFormat> formats_;
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    uint32_t streamFourcc_ = 0;
    FrameSize streamSize_;
    std::atomic<int> streamFps_{0};  // also read by frameRate on the control side
    FrameDecoder decoder_;
};

}  // namespace qm::detail
