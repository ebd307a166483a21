/*
 * Camera access on Linux: libudev finds the video nodes and reports their coming and going, while
 * libv4l2 carries the calls on an opened node. The udev context and its monitor live as long as
 * the object. Without a context the node list is empty, and without a monitor the hot-plug wait
 * merely sleeps. A descriptor from open is what the ioctl, mmap, poll and close wrappers expect,
 * and these turn system results into simple return values.
 */
#include "imaging/qm/video_system.h"

#include <libudev.h>
#include <libv4l2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qm::detail {
namespace {

std::string property(udev_device* device, const char* name)
{
    const char* value = udev_device_get_property_value(device, name);
    return value ? value : "";
}

// Parses udev's hexadecimal ids, which carry no 0x prefix: "1a2b" gives 6699. A missing property
// arrives as an empty string and gives 0.
uint16_t hexId(const std::string& text)
{
    return text.empty() ? 0 : uint16_t(std::strtoul(text.c_str(), nullptr, 16));
}

class LinuxVideoSystem final : public VideoSystem {
public:
    LinuxVideoSystem() : udev_(udev_new())
    {
        if (udev_) {
            // The "udev" source delivers events after udev has processed its rules, not straight
            // from the kernel.
            monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
            if (monitor_) {
                udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux", nullptr);
                // A monitor that cannot receive is dropped, so that waitForHotplug takes its
                // sleeping branch instead of polling it.
                if (udev_monitor_enable_receiving(monitor_) < 0) {
                    udev_monitor_unref(monitor_);
                    monitor_ = nullptr;
                }
            }
        }
    }
    ~LinuxVideoSystem() override
    {
        if (monitor_)
            udev_monitor_unref(monitor_);
        if (udev_)
            udev_unref(udev_);
    }

    std::vector<VideoNode> listNodes() override
    {
        std::vector<VideoNode> nodes;
        if (!udev_)
            return nodes;
        udev_enumerate* e = udev_enumerate_new(udev_);
        udev_enumerate_add_match_subsystem(e, "video4linux");
        udev_enumerate_scan_devices(e);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
        {
            udev_device* dev = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
            if (!dev)
                continue;
            // Entries without a device node cannot be opened and are left out. The strings are
            // copied into the node, since udev's own go away with dev.
            if (const char* devnode = udev_device_get_devnode(dev)) {
                VideoNode node;
                node.devnode = devnode;
                node.vendorId = hexId(property(dev, "ID_VENDOR_ID"));
                node.productId = hexId(property(dev, "ID_MODEL_ID"));
                node.product = property(dev, "ID_V4L_PRODUCT");
                if (node.product.empty())
                    node.product = property(dev, "ID_MODEL");
                node.busPath = property(dev, "ID_PATH");
                nodes.push_back(std::move(node));
            }
            udev_device_unref(dev);
        }
        udev_enumerate_unref(e);
        return nodes;
    }

    bool waitForHotplug(int timeoutMs) override
    {
        // Sleeping for the timeout keeps a caller that loops on this method from spinning.
        if (!monitor_) {
            ::usleep(useconds_t(timeoutMs) * 1000);
            return false;
        }
        pollfd p{udev_monitor_get_fd(monitor_), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        bool changed = false;
        // Takes every queued event, so a burst from one plugged camera ends in a single true.
        // Other actions, such as "change", are consumed without counting.
        while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(dev);
            if (action && (std::string(action) == "add" || std::string(action) == "remove"))
                changed = true;
            udev_device_unref(dev);
        }
        return changed;
    }

    int open(const std::string& devnode) override
    {
        // Non-blocking, so waiting for a frame is left to poll.
        const int fd = ::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        // libv4l2 wraps the descriptor for cameras that need its help; its own
        // format emulation stays off so that only the device's real formats show.
        const int wrapped = v4l2_fd_open(fd, V4L2_DISABLE_CONVERSION);
        if (wrapped < 0) {
            // close may overwrite errno, and the caller should see why the wrapping failed.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        return wrapped;
    }

    int close(int fd) override { return v4l2_close(fd); }

    int ioctl(int fd, unsigned long request, void* arg) override
    {
        int r;
        // A signal can interrupt the call, so it is repeated; other errors return at once with
        // errno intact.
        do {
            r = v4l2_ioctl(fd, request, arg);
        } while (r < 0 && errno == EINTR);
        return r;
    }

    void* mmap(size_t length, int fd, int64_t offset) override
    {
        void* p = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        // Failure becomes nullptr, so callers need not know MAP_FAILED, which is not null.
        return p == MAP_FAILED ? nullptr : p;
    }

    int munmap(void* address, size_t length) override { return v4l2_munmap(address, length); }

    int poll(int fd, int timeoutMs) override
    {
        pollfd p{fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        // Error bits win over POLLIN: a node that reports both gives -1, not 1. A timeout gives 0.
        if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return -1;
        return r > 0 ? 1 : 0;
    }

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace

std::shared_ptr<VideoSystem> makeLinuxVideoSystem()
{
    return std::make_shared<LinuxVideoSystem>();
}

}  // namespace qm::detail
