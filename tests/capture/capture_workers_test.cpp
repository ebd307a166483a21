/*
 * Exercises the capture code that runs on its own threads: a one-place mailbox, two key readers
 * and the page-turn scanner. The tests replace devices and the window with fakes and callbacks,
 * which record what arrives under a mutex or in atomics. The test thread then polls that record
 * with WaitUntil, since it can't know when a worker will act. Objects used by the callbacks are
 * declared before the worker that calls them, so they are destroyed after it.
 */
#include "pipeline/capture/frame_mailbox.h"
#include "pipeline/capture/key_devices.h"
#include "pipeline/capture/page_turn_scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

using namespace qm::capture;
using namespace std::chrono_literals;

namespace {

// Polls the condition every 2 ms on the calling thread and gives up after the limit. Don't hold a
// mutex that the condition locks itself: std::mutex is not recursive, so the call would hang.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 3000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that becomes true during the last sleep
    // still counts as success.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A key box that replays queued reports and can be unplugged.
struct FakeHid {
    // Guards the fields below, which both the test and the device's reading thread use.
    std::mutex mutex;
    std::deque<std::vector<uint8_t>> reports;
    bool present = true;
    int opens = 0;
    // Makes Read fail until the next successful Open clears it, which stands for unplugging and
    // plugging in again.
    bool gone = false;
};

class FakeChannel : public HidChannel {
public:
    explicit FakeChannel(std::shared_ptr<FakeHid> hid) : m_hid(std::move(hid)) {}
    // Returns the number of bytes copied, 0 when nothing is queued and -1 once the box is gone.
    // The lock ends before the sleep, so the test can queue a report meanwhile.
    int Read(uint8_t* buffer, size_t size, int timeoutMs) override
    {
        {
            std::lock_guard lock(m_hid->mutex);
            if (m_hid->gone) return -1;
            if (!m_hid->reports.empty()) {
                const auto r = m_hid->reports.front();
                m_hid->reports.pop_front();
                const size_t n = std::min(size, r.size());
                std::copy_n(r.begin(), n, buffer);
                return int(n);
            }
        }
        // Sleeps 5 ms at most, whatever timeout was asked for, so a report queued by the test is
        // seen quickly.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5)));
        return 0;
    }

private:
    std::shared_ptr<FakeHid> m_hid;
};

class FakeSource : public HidSource {
public:
    explicit FakeSource(std::shared_ptr<FakeHid> hid) : m_hid(std::move(hid)) {}
    // Wrong ids or an absent box give null. A new channel shares the same FakeHid, so reports
    // queued after a reconnect reach it.
    std::unique_ptr<HidChannel> Open(uint16_t vendorId, uint16_t productId) override
    {
        std::lock_guard lock(m_hid->mutex);
        if (!m_hid->present || vendorId != 0x04D8 || productId != 0x003F) return nullptr;
        ++m_hid->opens;
        m_hid->gone = false;
        return std::make_unique<FakeChannel>(m_hid);
    }

private:
    std::shared_ptr<FakeHid> m_hid;
};

// Builds a 42-byte report with the marker values in bytes 1, 2, 5 and 6. Passing good as false
// spoils byte 2 alone, which is enough for the report to count as damaged.
std::vector<uint8_t> Report(uint8_t eventClass, uint8_t code, bool good = true)
{
    std::vector<uint8_t> r(42, 0);
    r[1] = 0x5A;
    r[2] = good ? 0xA5 : 0x00;
    r[3] = eventClass;
    r[4] = code;
    r[5] = 0x0B;
    r[6] = 0xB0;
    return r;
}

}  // namespace

TEST(LatestFrameMailbox, NewestFrameWinsAndWakesOnce)
{
    LatestFrameMailbox<int> box;
    EXPECT_TRUE(box.Put(1));   // empty: wake the consumer
    EXPECT_FALSE(box.Put(2));  // a wake-up is on its way already
    EXPECT_FALSE(box.Put(3));
    EXPECT_EQ(box.Take(), 3);
    // Of the three frames put, 1 and 2 were overwritten before anyone took them, so they count as
    // dropped.
    EXPECT_EQ(box.Dropped(), 2);
    // Take also empties the box, which is why the next Put asks for a wake-up again.
    EXPECT_FALSE(box.Take());
    EXPECT_TRUE(box.Put(4));
}

TEST(LatestFrameMailbox, SlowConsumerSeesOrderedNewestFrames)
{
    LatestFrameMailbox<int> box;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= 20000; ++i) box.Put(i);
        done = true;
    });
    int last = 0;
    int taken = 0;
    // Both conditions are needed: the producer may finish while frame 20000 still waits in the
    // box, and the last frame may be taken before done is set.
    while (!done || last != 20000) {
        if (auto f = box.Take()) {
            EXPECT_GT(*f, last);  // never an older frame after a newer one
            last = *f;
            ++taken;
        }
    }
    producer.join();
    EXPECT_EQ(last, 20000);
    // A frame is either taken or counted as dropped, so the two add up to the number put; a frame
    // lost or counted twice would show here.
    EXPECT_EQ(taken + box.Dropped(), 20000);
}

TEST(HidKeyDevice, ReadsReportsDropsBadOnesAndReconnects)
{
    auto hid = std::make_shared<FakeHid>();
    std::mutex mutex;
    std::vector<KeyAction> actions;
    std::atomic<int> packetErrors{0};
    {
        std::lock_guard lock(hid->mutex);
        // Four reports, two actions: the first takes a picture, the second has a bad marker and
        // raises the error text, the third zooms in, and code 77 is well formed but maps to no
        // action.
        hid->reports = {Report(1, 2), Report(1, 2, false), Report(2, 4), Report(1, 77)};
    }
    // The callbacks run on the device's thread, hence the mutex around the list and the atomic
    // counter.
    HidKeyDevice device(
        std::make_shared<FakeSource>(hid), [] { return std::optional<KeyIds>(KeyIds{0x04D8, 0x003F}); },
        [&](KeyAction a) {
            std::lock_guard lock(mutex);
            actions.push_back(a);
        },
        [&](const char* text) {
            if (std::string(text) == "ReadData data packet error") ++packetErrors;
        },
        20);
    device.Start();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return actions.size() >= 2;
    }));
    ASSERT_TRUE(WaitUntil([&] { return packetErrors == 1; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(actions, (std::vector<KeyAction>{KeyAction::TakePicture, KeyAction::ZoomIn}));
    }
    // Unplugged: the read fails, the device is dropped and found again.
    {
        std::lock_guard lock(hid->mutex);
        hid->gone = true;
    }
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(hid->mutex);
        // The first Open counted 1, so 2 means that the failed read led to a new channel.
        return hid->opens >= 2;
    }));
    {
        std::lock_guard lock(hid->mutex);
        // Queued after the reopening, so this key can arrive through the new channel alone.
        hid->reports.push_back(Report(1, 9));
    }
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return actions.size() == 3 && actions.back() == KeyAction::ZoomOut;
    }));
    device.Stop();
    EXPECT_FALSE(device.Connected());
}

TEST(HidKeyDevice, WaitsForACameraAndStopsPromptly)
{
    auto hid = std::make_shared<FakeHid>();
    std::atomic<bool> cameraKnown{false};
    HidKeyDevice device(
        std::make_shared<FakeSource>(hid),
        [&] { return cameraKnown ? std::optional<KeyIds>(KeyIds{0x04D8, 0x003F}) : std::nullopt; }, [](KeyAction) {},
        {}, 10);
    device.Start();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(device.Connected());
    cameraKnown = true;
    EXPECT_TRUE(WaitUntil([&] { return device.Connected(); }));
    const auto t0 = std::chrono::steady_clock::now();
    // Stop must return within a second even though the device is connected and reading.
    device.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
}

TEST(ExtensionUnitKey, PollsDispatchesTogglesRecordingAndWritesTheLaser)
{
    std::mutex mutex;
    // 255 means no key. The rest become record start, zoom in, still and record stop: the two 2s
    // differ because the key reader remembers that recording has begun.
    std::deque<uint32_t> values = {255, 2, 16, 6, 2};
    std::vector<KeyAction> actions;
    std::vector<int> laserWrites;
    std::atomic<int> failures{0};
    ExtensionUnitKey key(
        [] { return std::optional<std::pair<int, ExtensionUnitKey::Camera>>({7, {2, 5}}); },
        [&](int device, uint32_t* value) {
            EXPECT_EQ(device, 7);
            EXPECT_EQ(*value, 255u);  // the value starts at 255 before each read
            std::lock_guard lock(mutex);
            // Once the values run out the read fails, and no more actions may come from that.
            if (values.empty()) return -1;
            *value = values.front();
            values.pop_front();
            return 0;
        },
        [&](int, int state) {
            std::lock_guard lock(mutex);
            laserWrites.push_back(state);
            return 0;
        },
        [&](KeyAction a) {
            std::lock_guard lock(mutex);
            actions.push_back(a);
        });
    // Set before Start, so the state must be kept and written once the camera is reached; the
    // first write has to be 1.
    key.SetLaserState(true);
    key.Start();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return actions.size() >= 4;
    }, 6000ms));
    // Stop comes before the lock because the callbacks take the same mutex; holding it here could
    // block a callback that Stop waits for.
    key.Stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(actions, (std::vector<KeyAction>{KeyAction::RecordStart, KeyAction::ZoomIn, KeyAction::StillFromDevice,
                                               KeyAction::RecordStop}));
    ASSERT_FALSE(laserWrites.empty());
    EXPECT_EQ(laserWrites.front(), 1);
    (void)failures;
}

TEST(PageTurnScanner, CapturesAtRestWithCountdownAndRest)
{
    SnapshotSlot slot;
    std::atomic<bool> stopFeeding{false};
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> captures;
    std::vector<int> progress;
    std::vector<AutoScanStatus> statuses;
    std::vector<std::thread> answers;
    // The hooks must exist before the scanner can be built, yet one of them calls it. They capture
    // this pointer by reference, and it is filled in before Start.
    PageTurnScanner* self = nullptr;
    PageTurnScanner::Hooks hooks;
    hooks.detect = [](const cv::Mat&) { return PageTurnScanner::Step{true, false, 0.f}; };  // "still" all the time
    hooks.photographing = [] { return false; };
    hooks.showStatus = [&](AutoScanStatus s) {
        std::lock_guard lock(mutex);
        statuses.push_back(s);
    };
    hooks.showProgress = [&](int p) {
        std::lock_guard lock(mutex);
        progress.push_back(p);
    };
    // Stores the time and then the answering thread in two separate lock scopes; the first must
    // close before the second locks the same mutex.
    hooks.postTakePicture = [&] {
        {
            std::lock_guard lock(mutex);
            captures.push_back(std::chrono::steady_clock::now());
        }
        // Answered from another thread, as the interface thread does; joined before the
        // scanner goes (a detached thread could reach it after the test).
        std::lock_guard lock(mutex);
        answers.emplace_back([&] { self->CaptureHandled(); });
    };
    // The checks below rely on the second value as the length of one countdown step and on the
    // third as the rest after a capture.
    PageTurnTimings timings{5, 20, 150, 10, 1000};
    PageTurnScanner scanner(slot, hooks, timings);
    self = &scanner;
    std::thread feeder([&] {
        const cv::Mat frame(8, 8, CV_8UC1, cv::Scalar(1));
        while (!stopFeeding) {
            slot.Offer(frame);
            std::this_thread::sleep_for(2ms);
        }
    });
    scanner.Start();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return captures.size() >= 3;
    }));
    scanner.Stop();
    stopFeeding = true;
    feeder.join();
    // Wait for the scanner to end before joining the answers: until then the hook could still add
    // a thread to the list being walked.
    EXPECT_TRUE(WaitUntil([&] { return !scanner.Running(); }));
    for (std::thread& answer : answers) answer.join();
    std::lock_guard lock(mutex);
    // Pictures are at least the rest plus the countdown apart.
    for (size_t i = 1; i < captures.size(); ++i)
        EXPECT_GE(captures[i] - captures[i - 1], std::chrono::milliseconds(150 + 3 * 20));
    ASSERT_GE(progress.size(), 4u);
    // The countdown reports 10, 20 and 30, then 0 to clear the display.
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 4), (std::vector<int>{10, 20, 30, 0}));
    EXPECT_EQ(statuses.front(), AutoScanStatus::Scanning);
    EXPECT_EQ(statuses[1], AutoScanStatus::Ready);
}

TEST(PageTurnScanner, StopDuringTheCountdownLetsThatCaptureFinish)
{
    SnapshotSlot slot;
    std::atomic<int> posted{0};
    std::atomic<bool> counting{false};
    PageTurnScanner* self = nullptr;
    // The photographing and showStatus hooks stay empty here, so the scanner has to run without
    // them.
    PageTurnScanner::Hooks hooks;
    hooks.detect = [](const cv::Mat&) { return PageTurnScanner::Step{true, false, 0.f}; };
    hooks.showProgress = [&](int p) {
        if (p == 10) counting = true;
    };
    // Answers from inside the hook itself, so CaptureHandled must also work before postTakePicture
    // has returned.
    hooks.postTakePicture = [&] {
        ++posted;
        self->CaptureHandled();
    };
    // Steps of 60 ms leave ample time for Stop to arrive after the first step and before the last.
    PageTurnScanner scanner(slot, hooks, PageTurnTimings{5, 60, 100, 10, 1000});
    self = &scanner;
    scanner.Start();
    slot.Offer(cv::Mat(4, 4, CV_8UC1, cv::Scalar(0)));
    ASSERT_TRUE(WaitUntil([&] { return counting.load(); }));
    scanner.Stop();
    EXPECT_TRUE(WaitUntil([&] { return posted == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return !scanner.Running(); }));
    // Leaves time for a wrong second capture to show before the count is checked again.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(slot.Requested());
}

TEST(PageTurnScanner, MovementShowsTheTurnAndPausesWhilePhotographing)
{
    SnapshotSlot slot;
    // Starts as true, so the ten frames offered first must pass without a single detection.
    std::atomic<bool> photographing{true};
    std::atomic<int> detections{0};
    std::atomic<int> turnShown{0};
    PageTurnScanner::Hooks hooks;
    hooks.detect = [&](const cv::Mat&) {
        ++detections;
        return PageTurnScanner::Step{false, true, 9.f};
    };
    hooks.photographing = [&] { return photographing.load(); };
    hooks.showStatus = [&](AutoScanStatus s) {
        if (s == AutoScanStatus::TurnDetected) ++turnShown;
    };
    PageTurnScanner scanner(slot, hooks, PageTurnTimings{5, 10, 10, 10, 100});
    scanner.Start();
    const cv::Mat frame(4, 4, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < 10; ++i) {
        slot.Offer(frame);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(detections, 0);  // no detection while a capture runs
    photographing = false;
    ASSERT_TRUE(WaitUntil([&] {
        // Each poll offers a new frame, because the scanner needs fresh pictures to go on
        // detecting movement.
        slot.Offer(frame);
        return turnShown >= 2;
    }));
    scanner.Stop();
}
