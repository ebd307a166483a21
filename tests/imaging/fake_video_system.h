// A scripted V4L2 and udev stand-in: cameras with format lists, frames in Motion-JPEG,
// YUYV and NV12, controls and extension units, unplugging while streaming, damaged
// frames and failing requests. It answers the same ioctl calls a kernel driver does.
#pragma once

#include "imaging/qm/camera_source.h"
#include "imaging/qm/video_system.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qmtest {

using qm::detail::FrameSize;
using qm::detail::VideoNode;

struct FakeControl {
    uint32_t type;  // V4L2_CTRL_TYPE_*
    std::string name;
    int minimum, maximum, step, defaultValue, value;
};

struct FakeCamera {
    VideoNode node;
    bool capture = true;  // false: a metadata node that cannot stream
    std::vector<std::pair<uint32_t, std::vector<FrameSize>>> formats;  // fourcc, sizes
    std::map<uint32_t, FakeControl> controls;
    std::map<std::pair<int, int>, uint32_t> extension;  // (unit, selector) → value
    int framesPerSecond = 30;
    int vanishAfterFrames = -1;  // unplugged after this many frames (-1 never)
    int damageEvery = 0;         // every n-th frame is flagged as damaged
    std::set<unsigned long> failingRequests;  // ioctl requests that fail with EIO
    bool failOpen = false;
    // The picture of frame n at a size (default: a flat colour with a white corner).
    std::function<cv::Mat(int frame, FrameSize size)> picture;
};

// The colour of the default picture: (B, G, R) = (40, 120, 200), white top-left square.
cv::Mat defaultPicture(int frame, FrameSize size);

class FakeVideoSystem final : public qm::detail::VideoSystem {
public:
    void addCamera(FakeCamera camera);
    void unplug(const std::string& devnode);

    // What happened, for the tests.
    std::vector<FrameSize> streamedSizes(const std::string& devnode);  // every STREAMON
    int framesDelivered(const std::string& devnode);
    int extensionRequests();
    int openDescriptors();
    int mappedBuffers();
    int controlValue(const std::string& devnode, uint32_t id);
    uint32_t extensionValue(const std::string& devnode, int unit, int selector);

    std::vector<VideoNode> listNodes() override;
    bool waitForHotplug(int timeoutMs) override;
    int open(const std::string& devnode) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(size_t length, int fd, int64_t offset) override;
    int munmap(void* address, size_t length) override;
    int poll(int fd, int timeoutMs) override;

private:
    struct State {
        FakeCamera script;
        bool present = true;
        std::vector<FrameSize> streamed;
        int delivered = 0;
    };
    struct Handle {
        std::string devnode;
        uint32_t fourcc = 0;
        FrameSize size;
        std::vector<std::vector<uint8_t>> buffers;
        std::vector<bool> queued;
        bool streaming = false;
    };

    int handleIoctl(Handle& h, State& s, unsigned long request, void* arg);
    std::vector<uint8_t> encodeFrame(const State& s, const Handle& h, int frame);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool hotplugPending_ = false;
    std::map<std::string, State> cameras_;
    std::map<int, Handle> handles_;
    int nextFd_ = 100;
    int extensionRequests_ = 0;
    int mapped_ = 0;
};

}  // namespace qmtest
