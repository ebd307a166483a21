// Camera figures:
//   virtual_fps_1080p   frames per second the virtual camera delivers to the frame
//                       callback at 1920 × 1080, the process held to one core;
//   mjpeg_decode_ratio  the library's decode of a 1920 × 1080 Motion-JPEG frame over a
//                       plain libjpeg-turbo decode of the same frame (same run).
#include "imaging/qm/frame_decoder.h"
#include "imaging/qm/qm.h"

#include <linux/videodev2.h>
#include <sched.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include "core/base/memory_policy.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pid 0 means the calling thread, and threads created later inherit its mask. The call therefore
// has to come before the camera starts any thread of its own.
void holdToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Passed to the preview as the user pointer, so it must outlive the stream. The count is atomic
// because main reads it while frames are still arriving.
struct FrameCounter {
    std::atomic<int> frames{0};
    cv::Mat last;
    static void on(QMDEVICE, QMIMAGE frame, int, void* user)
    {
        auto* self = static_cast<FrameCounter*>(user);
        // fetch_add returns the count before the increment, so only the first frame is cloned and
        // the later ones cost just the count. The clone owns its pixels and stays usable after the
        // preview has stopped.
        if (self->frames.fetch_add(1) == 0)
            self->last = frame->mat.clone();
    }
};

// Looks for an exact match in the device's resolution list for this format; -1 means there is
// none.
int indexOf(QMDEVICE dev, int format, int width, int height)
{
    for (int i = 0; i < qmGetResolutionCountEx(dev, format); ++i)
        if (qmGetResolutionWidthEx(dev, format, i) == width && qmGetResolutionHeightEx(dev, format, i) == height)
            return i;
    return -1;
}

// Takes a copy, so the caller's order is kept. The list must not be empty; with nine values the
// result is the fifth smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    qm::KeepImageBuffersForReuse();
    holdToOneCore();
    qmSetVirtualCameraPreferred(1);
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    if (!dev) {
        std::fprintf(stderr, "no virtual camera: %s\n", qmGetLastError());
        return 1;
    }
    const int index = indexOf(dev, QM_FORMAT_MJPEG, 1920, 1080);
    FrameCounter counter;
    // The index is tested first, so a missing resolution never reaches qmStartPreview.
    if (index < 0 || qmStartPreview(dev, &FrameCounter::on, &counter, 0, 0, index, QM_FORMAT_MJPEG, 0, 0, index, 2) != QM_OK) {
        std::fprintf(stderr, "cannot stream 1920x1080: %s\n", qmGetLastError());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // first spread drawn, warm caches
    const int startFrames = counter.frames;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(6));  // spans a page turn
    const int frames = counter.frames - startFrames;
    // Divides by the measured time because a sleep can overrun: 180 frames in 6.02 s count as 29.9
    // fps, not 30.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    qmStopPreview(dev);
    std::printf("figure: virtual_fps_1080p %.1f fps\n", frames / seconds);
    std::printf("reference: virtual camera nominal rate %d fps\n", qmGetFrameRate(dev));

    // A camera-like Motion-JPEG frame of the book scene: quality 85, 4:2:2.
    tjhandle compressor = tjInitCompress();
    // A null pointer with size 0 makes TurboJPEG allocate the buffer itself, which is why tjFree
    // releases it.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const cv::Mat& frame = counter.last;
    if (frame.empty() || tjCompress2(compressor, frame.data, frame.cols, int(frame.step[0]), frame.rows, TJPF_BGR, &jpeg,
                                     &jpegSize, TJSAMP_422, 85, 0) != 0) {
        std::fprintf(stderr, "cannot encode the test frame\n");
        return 1;
    }
    qmReleaseDevice(dev);

    tjhandle plain = tjInitDecompress();
    std::vector<unsigned char> plainOut(size_t(frame.cols) * frame.rows * 3);
    qm::detail::FrameDecoder decoder;
    cv::Mat libraryOut;
    std::string reason;
    // Each round times 20 decodes of either kind back to back, so a change in machine load tends
    // to fall on both. The median of the nine round averages then discards odd rounds.
    constexpr int kRounds = 9, kPerRound = 20;
    std::vector<double> plainTimes, libraryTimes;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < kPerRound; ++i)
            tjDecompress2(plain, jpeg, jpegSize, plainOut.data(), frame.cols, frame.cols * 3, frame.rows, TJPF_BGR, 0);
        auto t1 = Clock::now();
        for (int i = 0; i < kPerRound; ++i)
            decoder.decode(V4L2_PIX_FMT_MJPEG, jpeg, jpegSize, frame.cols, frame.rows, libraryOut, reason);
        auto t2 = Clock::now();
        plainTimes.push_back(std::chrono::duration<double>(t1 - t0).count() / kPerRound);
        libraryTimes.push_back(std::chrono::duration<double>(t2 - t1).count() / kPerRound);
    }
    const double plainMs = median(plainTimes) * 1000, libraryMs = median(libraryTimes) * 1000;
    std::printf("reference: libjpeg-turbo decode %.2f ms, library decode %.2f ms per 1920x1080 frame\n", plainMs, libraryMs);
    // Above 1 means that the library's decode is slower than the plain one: 6 ms against 5 ms
    // gives 1.2.
    std::printf("figure: mjpeg_decode_ratio %.3f ratio\n", libraryMs / plainMs);
    tjFree(jpeg);
    tjDestroy(compressor);
    tjDestroy(plain);
    return 0;
}
