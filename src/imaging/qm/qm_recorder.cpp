// Recording a camera's preview stream to a video file with OpenCV's video writer.
// Frames are written on the recorder's own thread at the caller's frame rate: a slow
// camera's frames are repeated and a fast camera's dropped, so the video plays at the
// real speed.
#include "imaging/qm/device_manager.h"
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#include "imaging/log/qm_log.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace qm::detail;

namespace {

// Bounds the memory held when encoding falls behind: a 1920x1080 BGR frame takes about 6.2 MB, so
// a full queue is about 50 MB.
constexpr size_t kMaxQueuedFrames = 8;

// Container and codec by the file extension.
bool codecFor(const std::string& path, int& fourcc)
{
    // suffix() is the text after the last dot, compared in lower case, so "Clip.MP4" is accepted
    // as mp4.
    std::string ext = QFileInfo(QString::fromStdString(path)).suffix().toLower().toStdString();
    if (ext == "avi")
        fourcc = cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
    else if (ext == "mp4")
        fourcc = cv::VideoWriter::fourcc('m', 'p', '4', 'v');
    else if (ext == "wmv")
        fourcc = cv::VideoWriter::fourcc('W', 'M', 'V', '2');
    else if (ext == "flv")
        fourcc = cv::VideoWriter::fourcc('F', 'L', 'V', '1');
    else
        return false;
    return true;
}

}  // namespace

// One recorder, used again for each recording. mutex guards the flags, the queue and the results
// of the write thread. The setters refuse changes while recording is true, which is why writeLoop
// and stop() read device, size, rate and path without the lock. Between start and join, only the
// write thread touches writer.
struct qmVideoCapObject final : FrameSink {
    std::mutex mutex;
    QMDEVICE device = 0;
    int width = 0;
    int height = 0;
    double fps = 25;
    std::string path;
    bool recording = false;

    cv::VideoWriter writer;
    std::thread thread;
    std::condition_variable wake;
    std::deque<cv::Mat> queue;
    bool stopping = false;
    long long framesWritten = 0;  // by the write thread, read after it ended
    std::string writeError;       // the first failure of the write thread

    // A running recorder must be stopped before its members go: the device still holds it as a
    // sink, and destroying a joinable std::thread ends the program.
    ~qmVideoCapObject() override { stop(); }

    // Only queues the frame, so the thread that delivers it never waits for the encoder. Frames
    // outside a recording are ignored without an error.
    void pushFrame(const cv::Mat& bgr) override
    {
        std::lock_guard lock(mutex);
        if (!recording || stopping)
            return;
        // When the queue is full the oldest frame goes, which keeps the newest picture; writeLoop
        // fills the gap with copies of a later frame.
        if (queue.size() >= kMaxQueuedFrames)
            queue.pop_front();
        // A plain cv::Mat copy would share pixels that the sender may overwrite before they are
        // written.
        queue.push_back(bgr.clone());
        wake.notify_one();
    }

    void writeLoop()
    {
        using Clock = std::chrono::steady_clock;
        // Time counts from the start of this thread, not from the first frame.
        const auto start = Clock::now();
        long long written = 0;
        cv::Mat last;
        std::unique_lock lock(mutex);
        while (true) {
            // On stopping, the loop ends only once the queue is empty, so frames accepted before
            // the stop are still written.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty() && stopping)
                break;
            cv::Mat frame = std::move(queue.front());
            queue.pop_front();
            // Resizing and encoding run without the lock; otherwise pushFrame would block for
            // their whole length.
            lock.unlock();
            std::string error;
            try {
                if (frame.cols != width || frame.rows != height)
                    cv::resize(frame, frame, cv::Size(width, height), 0, 0, cv::INTER_AREA);
                // The writer is opened for colour, so grey frames need three channels.
                if (frame.channels() == 1)
                    cv::cvtColor(frame, frame, cv::COLOR_GRAY2BGR);
                const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                // Frame slots due by now at the file's rate: a frame ahead of its slot is
                // dropped, a late one fills the slots missed since the last (the first
                // frame is always written).
                const long long due = (long long)(std::floor(elapsed * fps)) + 1;
                // At 25 fps, a first frame at 0.5 s is written once although 13 slots are due. The
                // next, at 0.54 s, finds 14 due and 1 written, so it is written 13 times. One at
                // 0.55 s finds nothing new due and is dropped. A single frame fills at most two
                // seconds, here 50 slots; what remains of a longer gap falls to the frames after
                // it.
                const long long copies = written == 0 ? 1 : std::min<long long>(due - written, (long long)(fps * 2));
                for (long long i = 0; i < copies; ++i)
                    writer.write(frame);
                if (copies > 0)
                    written += copies;
            } catch (const std::exception& e) {
                // This thread must not end the program; the recording is reported failed.
                error = e.what();
            }
            lock.lock();
            // After an exception the loop goes on, so the queue still drains and stop() can join.
            // written is then unchanged, and the first error is the one kept.
            framesWritten = written;
            if (!error.empty() && writeError.empty())
                writeError = error;
        }
    }

    // The writer does not report failed writes (a full disk, a size limit): the file is
    // read back instead. It must open, hold a frame of the recorded size, and reach its
    // last frame.
    static std::string verify(const std::string& path, int width, int height, long long frames)
    {
        if (frames == 0)
            return "no frame was recorded";
        cv::VideoCapture video(path, cv::CAP_FFMPEG);
        cv::Mat frame;
        if (!video.isOpened() || !video.read(frame))
            return "the video file cannot be read back";
        if (frame.cols != width || frame.rows != height)
            return "the video file holds frames of another size";
        // A count of 0 or less is taken as unknown and not judged. For 100 frames written, the
        // file must report at least 88.
        const double counted = video.get(cv::CAP_PROP_FRAME_COUNT);
        // Containers without an exact count estimate it from the duration.
        if (counted > 0 && counted < double(frames) * 0.9 - 2)
            return "the video file holds " + std::to_string(static_cast<long long>(counted)) + " of " + std::to_string(frames) +
                   " frames";
        // For 100 frames this seeks to frame 88 and wants a position of at least 79.2 after the
        // read, which leaves room for inexact seeks. With 3 frames or fewer the result is 0 and
        // the seek is skipped.
        const double nearEnd = double(std::max<long long>(0, frames * 9 / 10 - 2));
        if (nearEnd > 0) {
            // A seek into a cut-off file stops where the data ends.
            video.set(cv::CAP_PROP_POS_FRAMES, nearEnd);
            if (!video.read(frame) || video.get(cv::CAP_PROP_POS_FRAMES) < nearEnd * 0.9)
                return "the end of the video file cannot be read";
        }
        return {};
    }


    // Ends the recording in a fixed order: refuse new frames, detach from the device, let the
    // write thread finish, close the file, reset the state, then read the file back.
    int stop()
    {
        {
            std::lock_guard lock(mutex);
            if (!recording)
                return fail(QM_ERR_STATE, "not recording");
            // recording stays true until the file is closed, so the setters and a new start are
            // refused in the meantime.
            stopping = true;
            wake.notify_all();
        }
        if (auto d = DeviceManager::instance().find(device))
            d->removeSink(this);
        // Joined without holding mutex: the write thread needs it to drain the queue, and waiting
        // under it would deadlock.
        if (thread.joinable())
            thread.join();
        std::string error;
        try {
            // Closing completes the file, so it must come after the last write and before verify()
            // opens it.
            writer.release();
        } catch (const std::exception& e) {
            error = e.what();
        }
        long long frames;
        {
            std::lock_guard lock(mutex);
            recording = false;
            stopping = false;
            queue.clear();
            // An error from closing takes precedence over one from the write thread.
            if (error.empty())
                error = writeError;
            writeError.clear();
            // Taken before the reset, because verify() needs the count and the next recording must
            // start from 0.
            frames = framesWritten;
            framesWritten = 0;
        }
        if (error.empty())
            error = verify(path, width, height, frames);
        if (!error.empty()) {
            qmWriteInfo(2, "(%s) the video %s failed: %s", "qmVideoCapStop", path.c_str(), error.c_str());
            return fail(QM_ERR_FILE, "the video file could not be written: " + path + ": " + error);
        }
        return QM_OK;
    }
};

int qmVideoCapInit()
{
    // Only asks whether OpenCV has the FFmpeg backend; qmVideoCapStart can still fail for a
    // particular codec or path.
    return cv::videoio_registry::hasBackend(cv::CAP_FFMPEG) ? QM_OK
                                                            : fail(QM_ERR_UNAVAILABLE, "no video encoder available");
}

QMVIDEOCAP qmCreatVideoCap()
{
    return new qmVideoCapObject;
}

int qmVideoCapRemoveAllVideoSrc(QMVIDEOCAP recorder)
{
    if (!recorder)
        return fail(QM_ERR_ARGUMENT, "no recorder");
    std::lock_guard lock(recorder->mutex);
    if (recorder->recording)
        return fail(QM_ERR_STATE, "the recorder is running");
    // The size set earlier is kept, so the recorder can still be started and fed through
    // qmVideoCapWriteFrame.
    recorder->device = 0;
    return QM_OK;
}

int qmVideoCapAddVideoSrc(QMVIDEOCAP recorder, QMDEVICE device, int, int, int width, int height, int, int)
{
    if (!recorder)
        return fail(QM_ERR_ARGUMENT, "no recorder");
    // Even sides are needed because the codecs used here can store colour at half the resolution.
    if (width < 16 || height < 16 || width > 7680 || height > 4320 || width % 2 || height % 2)
        return fail(QM_ERR_ARGUMENT, "video size must be even and 16x16 to 7680x4320");
    std::lock_guard lock(recorder->mutex);
    if (recorder->recording)
        return fail(QM_ERR_STATE, "the recorder is running");
    // Device 0 means no camera: the caller supplies the frames. There is one source, so a second
    // call replaces the first.
    if (device != 0 && !DeviceManager::instance().find(device))
        return fail(QM_ERR_ARGUMENT, "no such device");
    recorder->device = device;
    recorder->width = width;
    recorder->height = height;
    return QM_OK;
}

int qmVideoCapSetFrameRate(QMVIDEOCAP recorder, double framesPerSecond)
{
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!recorder || !(framesPerSecond >= 1 && framesPerSecond <= 120))
        return fail(QM_ERR_ARGUMENT, "frame rate must be 1 to 120");
    std::lock_guard lock(recorder->mutex);
    if (recorder->recording)
        return fail(QM_ERR_STATE, "the recorder is running");
    recorder->fps = framesPerSecond;
    return QM_OK;
}

int qmVideoCapPreCap(QMVIDEOCAP recorder, const char* path)
{
    if (!recorder || !path || !*path)
        return fail(QM_ERR_ARGUMENT, "no recorder or path");
    int fourcc = 0;
    // Checked here so that a bad extension is reported early; the file itself is not opened until
    // qmVideoCapStart, which relies on this check and ignores codecFor's result.
    if (!codecFor(path, fourcc))
        return fail(QM_ERR_ARGUMENT, std::string("unsupported video type (avi, mp4, wmv, flv): ") + path);
    std::lock_guard lock(recorder->mutex);
    if (recorder->recording)
        return fail(QM_ERR_STATE, "the recorder is running");
    recorder->path = path;
    return QM_OK;
}

int qmVideoCapStart(QMVIDEOCAP recorder)
{
    if (!recorder)
        return fail(QM_ERR_ARGUMENT, "no recorder");
    {
        std::lock_guard lock(recorder->mutex);
        if (recorder->recording)
            return fail(QM_ERR_STATE, "already recording");
        if (recorder->path.empty() || recorder->width == 0)
            return fail(QM_ERR_STATE, "set the source and the file first");
        int fourcc = 0;
        codecFor(recorder->path, fourcc);
        if (!recorder->writer.open(recorder->path, cv::CAP_FFMPEG, fourcc, recorder->fps,
                                   cv::Size(recorder->width, recorder->height), true))
            return fail(QM_ERR_FILE, "cannot write the video file " + recorder->path);
        // The new thread first waits for the mutex held here, so it sees the complete state. The
        // flag is set before the device is attached, since pushFrame would otherwise discard its
        // first frames.
        recorder->recording = true;
        recorder->stopping = false;
        recorder->thread = std::thread([recorder] { recorder->writeLoop(); });
    }
    if (recorder->device != 0) {
        auto d = DeviceManager::instance().find(recorder->device);
        if (!d) {
            // The device can vanish after it was chosen. The writer and thread already run, so
            // stop() has to end them; its own result is dropped in favour of the real cause.
            recorder->stop();
            return fail(QM_ERR_ARGUMENT, "the device is gone");
        }
        d->addSink(recorder);
    }
    qmWriteInfo(2, "(%s) recording %dx%d at %.1f fps to %s", "qmVideoCapStart", recorder->width, recorder->height,
                recorder->fps, recorder->path.c_str());
    return QM_OK;
}

int qmVideoCapWriteFrame(QMVIDEOCAP recorder, QMIMAGE frame)
{
    if (!recorder || !frame || frame->mat.empty())
        return fail(QM_ERR_ARGUMENT, "no recorder or frame");
    {
        // pushFrame discards frames silently, so the state is checked here to tell the caller. The
        // lock ends with this block because pushFrame takes the same non-recursive mutex. QM_OK
        // means handed over, not written.
        std::lock_guard lock(recorder->mutex);
        if (!recorder->recording)
            return fail(QM_ERR_STATE, "not recording");
    }
    recorder->pushFrame(frame->mat);
    return QM_OK;
}

int qmVideoCapStop(QMVIDEOCAP recorder)
{
    if (!recorder)
        return fail(QM_ERR_ARGUMENT, "no recorder");
    return recorder->stop();
}

int qmDestroyVideoCap(QMVIDEOCAP recorder)
{
    if (!recorder)
        return fail(QM_ERR_ARGUMENT, "no recorder");
    // The destructor stops a running recording but its result is lost; call qmVideoCapStop first
    // to learn whether the file is good.
    delete recorder;
    return QM_OK;
}
