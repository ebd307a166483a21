// The engine's exception boundary: an exception inside an engine call, forced through
// the fault seam or raised by OpenCV on an input it refuses, comes back as the call's
// failure value on the calling thread and is logged; the process goes on.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"
#include "imaging/log/qm_log.h"

namespace {

using qm::engine::SetEntryFaultHook;

// What the seam throws.
enum class Fault { OpenCv, OutOfMemory, Standard, Other };
// Selects what ThrowFault throws, since the hook is a plain function and can carry no state. The
// test writes it before starting a worker, and starting the thread makes the new value visible
// there.
Fault g_fault = Fault::OpenCv;

// Stands in for a failure inside whichever entry point calls the hook. The thrown int does not
// derive from std::exception, so only a catch-all handler can stop it; bad_alloc does derive from
// it, yet the log is expected to report it in words of its own.
void ThrowFault(const char*) {
    switch (g_fault) {
    case Fault::OpenCv: CV_Error(cv::Error::StsInternal, "forced failure");
    case Fault::OutOfMemory: throw std::bad_alloc();
    case Fault::Standard: throw std::runtime_error("forced failure");
    case Fault::Other: throw 42;
    }
}

struct EntryCase {
    const char* entry;
    // Calls the entry point and says whether it answered with its failure value and
    // left its outputs alone.
    std::function<bool(const std::string& folder)> failsCleanly;
};

// A light three-channel page with dark text, 160 wide and 120 high.
cv::Mat Page() {
    cv::Mat page(120, 160, CV_8UC3, cv::Scalar(230, 235, 240));
    cv::putText(page, "text", {20, 60}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar::all(20), 2);
    return page;
}

// Works with Marker: a converted page would have the size of the source, not 3 by 3, so the size
// check notices it even where a pixel happens to be 7.
bool Untouched(const cv::Mat& dst) { return dst.size() == cv::Size(3, 3) && dst.at<uchar>(0, 0) == 7; }
cv::Mat Marker() { return cv::Mat(3, 3, CV_8UC1, cv::Scalar(7)); }
bool NoFile(const std::string& path) { return !QFile::exists(QString::fromStdString(path)); }

// One row for each entry point or overload, built once. The name serves only to label a failing
// case in the trace; the lambda makes the actual call. Functions with an output image get a
// Marker, those that write files must leave none behind, and those that fill dots must leave them
// empty.
const std::vector<EntryCase>& Cases() {
    static const std::vector<EntryCase> cases = {
        {"Vistrel_bw", [](const std::string&) { cv::Mat d = Marker(); return Vistrel_bw(Page(), d, 35) == -1 && Untouched(d); }},
        {"Vistrel_bzyz", [](const std::string&) { cv::Mat d = Marker(); return Vistrel_bzyz(Page(), d) == -1 && Untouched(d); }},
        {"Vistrel_DelBackground",
         [](const std::string&) { cv::Mat d = Marker(); return Vistrel_DelBackground(Page(), d) == -1 && Untouched(d); }},
        {"Vistrel_Threshold_DelBack",
         [](const std::string&) { cv::Mat d = Marker(); return Vistrel_Threshold_DelBack(Page(), d, 50) == -1 && Untouched(d); }},
        {"Vistrel_SaturaionContrastSharpen2",
         [](const std::string&) {
             // This call edits its image in place, so there is no separate target to mark. The
             // norm of the difference is 0 only if every pixel is unchanged.
             cv::Mat image = Page();
             const cv::Mat before = image.clone();
             return Vistrel_SaturaionContrastSharpen2(image, 2, 2, 2) == -1 && cv::norm(image, before) == 0;
         }},
        {"Vistrel_AutoPage",
         [](const std::string&) {
             const cv::Mat page = Page();
             unsigned char moved = 9;
             float difference = -1;
             // The failure value here is 0, not -1 as for the conversions.
             return Vistrel_AutoPage(&page, &moved, &difference, 0) == 0;
         }},
        {"Vistrel_AutoFlat",
         [](const std::string& dir) {
             // The input exists, because SetUp writes in.jpg into this folder, so a missing file
             // is not what makes the call fail.
             return Vistrel_AutoFlat(dir + "/in.jpg", dir + "/l.jpg", dir + "/r.jpg", VistrelFlatOptions{}) == -1 &&
                    NoFile(dir + "/l.jpg") && NoFile(dir + "/r.jpg");
         }},
        {"Vistrel_AutoFlat (all options)",
         [](const std::string& dir) {
             return Vistrel_AutoFlat(0, dir + "/in.jpg", dir + "/l.jpg", dir + "/r.jpg", false, 2, false, true, false,
                                     false, 51, 1, false, false) == -1 &&
                    NoFile(dir + "/l.jpg");
         }},
        {"Vistrel_AutoFlat_FlatPreview",
         [](const std::string& dir) {
             return Vistrel_AutoFlat_FlatPreview(dir + "/in.jpg", dir + "/l.jpg", dir + "/r.jpg", {}, 20) == -1 &&
                    NoFile(dir + "/l.jpg");
         }},
        {"Vistrel_ManualFlat",
         [](const std::string& dir) {
             return Vistrel_ManualFlat(CurveDots{}, dir + "/in.jpg", dir + "/l.jpg", dir + "/r.jpg", {}) == -1 &&
                    NoFile(dir + "/l.jpg");
         }},
        {"Vistrel_SetCurveDotAuto (image)",
         [](const std::string&) {
             CurveDots dots;
             return !Vistrel_SetCurveDotAuto(Page(), true, dots) && dots.Empty();
         }},
        {"Vistrel_SetCurveDotAuto (file)",
         [](const std::string& dir) {
             CurveDots dots;
             return !Vistrel_SetCurveDotAuto(dir + "/in.jpg", true, dots) && dots.Empty();
         }},
    };
    return cases;
}

// Gives each test its own folder, holding an input page and a log file that starts out absent.
struct EntryGuardTest : ::testing::Test {
    QTemporaryDir dir;
    std::string log;
    void SetUp() override {
        log = dir.filePath("qm.log").toStdString();
        qmSetLogFile(log.c_str());
        cv::imwrite(dir.filePath("in.jpg").toStdString(), Page());
    }
    void TearDown() override {
        // The hook and the log target outlive the fixture. Without this reset, later tests in the
        // same process would still run into the forced fault, and the log path would point into a
        // folder that is deleted with the fixture.
        SetEntryFaultHook(nullptr);
        qmSetLogFile(nullptr);
    }
    // Returns an empty string if the log cannot be opened, as when nothing has been written to it.
    std::string Log() {
        QFile f(QString::fromStdString(log));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
};

TEST_F(EntryGuardTest, EveryKindOfExceptionBecomesTheFailureValueOnAWorkerThread) {
    SetEntryFaultHook(&ThrowFault);
    const std::string folder = dir.path().toStdString();
    // Four faults over twelve cases make 48 runs, each on a thread of its own.
    for (const Fault fault : {Fault::OpenCv, Fault::OutOfMemory, Fault::Standard, Fault::Other}) {
        g_fault = fault;
        for (const EntryCase& c : Cases()) {
            SCOPED_TRACE(std::string(c.entry) + " fault " + std::to_string(int(fault)));
            // An exception escaping a worker thread would end the test program here.
            bool clean = false;
            // The lambda writes to a local variable by reference, so the join must come before the
            // variable is read or goes out of scope.
            std::thread worker([&] { clean = c.failsCleanly(folder); });
            worker.join();
            EXPECT_TRUE(clean);
        }
    }
    // The log gathers all runs, so it is read once at the end. The four expected texts cover one
    // fault kind each, every time with a different entry point.
    const std::string written = Log();
    for (const char* expected : {"(Vistrel_bw) failed: OpenCV error", "(Vistrel_AutoFlat) failed: out of memory",
                                 "(Vistrel_AutoPage) failed: exception forced failure",
                                 "(Vistrel_ManualFlat) failed: unknown exception"})
        EXPECT_NE(written.find(expected), std::string::npos) << expected << "\n" << written;
}

TEST_F(EntryGuardTest, WithoutAFaultTheCallsWorkAsBefore) {
    cv::Mat dst;
    EXPECT_EQ(Vistrel_bw(Page(), dst, 35), 0);
    EXPECT_EQ(dst.type(), CV_8UC1);
    // The conversion above must succeed without leaving a failure line in the log.
    EXPECT_EQ(Log().find("failed"), std::string::npos);
}

// An input OpenCV itself refuses by throwing: an 8-bit snapshot with five channels,
// which the page-turn detector passes on as if grey until OpenCV's mean refuses it.
// Without the boundary this ends the program.
TEST_F(EntryGuardTest, InputsThatMakeOpenCvThrowGiveTheFailureValue) {
    cv::Mat fiveChannels(240, 320, CV_8UC(5));
    // A cv::Scalar holds only four values, too few for five channels, so the bytes are filled
    // directly. A freshly allocated Mat is continuous, so one memset covers all 240 * 320 * 5 =
    // 384000 bytes.
    std::memset(fiveChannels.data, 90, fiveChannels.total() * fiveChannels.elemSize());
    // Stays false unless the whole chain in the worker holds. The && stops at the first wrong
    // answer, so the snapshots are only passed in once the curve search has refused the image and
    // left the dots empty.
    bool answered = false;
    std::thread worker([&] {
        CurveDots dots;
        unsigned char moved = 0;
        float difference = 0;
        Vistrel_AutoPage(nullptr, &moved, &difference, 1);
        // The second snapshot is compared with the first.
        answered = !Vistrel_SetCurveDotAuto(fiveChannels, true, dots) && dots.Empty() &&
                   Vistrel_AutoPage(&fiveChannels, &moved, &difference, 0) == 0 &&
                   Vistrel_AutoPage(&fiveChannels, &moved, &difference, 0) == 0;
        Vistrel_AutoPage(nullptr, &moved, &difference, 1);
    });
    worker.join();
    EXPECT_TRUE(answered);
    // A return value of 0 does not tell by itself that an exception was caught; the log line does.
    EXPECT_NE(Log().find("(Vistrel_AutoPage) failed: OpenCV error"), std::string::npos) << Log();
}

}  // namespace
