// The one seam between the camera code and the operating system: every V4L2 and udev
// call of the library goes through a VideoSystem, so tests can put a scripted fake
// device behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::detail {

// A video device node as udev describes it.
struct VideoNode {
    std::string devnode;    // "/dev/video0"
    uint16_t vendorId = 0;  // USB ids, 0 when not a USB device
    uint16_t productId = 0;
    std::string product;    // USB product name, or the driver's card name
    std::string busPath;    // udev ID_PATH, stable across replugging in the same port
};

class VideoSystem {
public:
    virtual ~VideoSystem() = default;

    // The video4linux nodes present now (every node, capture-capable or not).
    virtual std::vector<VideoNode> listNodes() = 0;
    // Blocks up to timeoutMs; true when a video node was added or removed.
    virtual bool waitForHotplug(int timeoutMs) = 0;

    // POSIX-like calls: open returns a descriptor or -1, ioctl 0 or -1, and errno says
    // why. mmap returns nullptr on failure.
    virtual int open(const std::string& devnode) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(size_t length, int fd, int64_t offset) = 0;
    virtual int munmap(void* address, size_t length) = 0;
    // Waits until a frame can be dequeued: 1 ready, 0 timeout, -1 error or device gone.
    virtual int poll(int fd, int timeoutMs) = 0;
};

// The real system: libv4l2 (with its format conversion off) and libudev.
std::shared_ptr<VideoSystem> makeLinuxVideoSystem();

}  // namespace qm::detail
