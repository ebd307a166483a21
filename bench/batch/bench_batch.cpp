// The batch jobs over 40 ticked pages of 2304 x 3456 halves, against a serial loop doing
// the same work file by file (read and decode, edit, encode, atomic write through the
// image codec) measured in the same run on the same pages.
//
// figure: serial_rotate_s       wall time of the serial loop rotating every half and its kept
//                               colour copy
// figure: batch_rotate_s        wall time of the rotate job (both halves, thumbnails)
// figure: batch_rotate_speedup  serial_rotate_s / batch_rotate_s (target >= 1.7)
// figure: serial_colour_s       wall time of the serial loop making the kept copies
//                               (both halves and the whole page) black and white
// figure: batch_colour_s        wall time of the colour job to black and white
// figure: batch_colour_speedup  serial_colour_s / batch_colour_s (target >= 1.7)
//
// Each is the best of two rounds, the serial loop and the job taking turns.

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "batch_bench_book.h"
#include "imaging/codec/image_codec.h"
#include "imaging/codec/image_rotate.h"
#include "jobs/batch/batch_run.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_request.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "core/base/memory_policy.h"

namespace {

using namespace qm;

constexpr int kRounds = 2;

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Read, decode, edit, encode and write one file as the serial reference does.
void EditFile(const QString& from, const QString& to, const std::function<cv::Mat(const cv::Mat&)>& edit) {
    codec::CodecError error;
    auto decoded = codec::ReadImageFile(Local(from), error);
    if (!decoded || !codec::WriteImageFile(Local(to), edit(decoded->pixels), decoded->dpiX, decoded->dpiY, 90, error)) {
        std::fprintf(stderr, "serial loop: %s\n", error.text.c_str());
        std::exit(1);
    }
}

void CheckReport(const BatchRunReport& report, int kPages, const char* what) {
    if (report.Count(BatchPageResult::Changed) != kPages) {
        std::fprintf(stderr, "%s: %d of %d pages changed\n", what, report.Count(BatchPageResult::Changed), kPages);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    // Optional: the number of pages and of threads (40 and 2 by default; fewer for a quick look).
    const int kPages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : std::max(2, int(std::thread::hardware_concurrency()));
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString book = dir.path();
    std::vector<BatchPage> pages = bench::MakeBenchBook(book, kPages);
    std::printf("pages: %d, halves 2304 x 3456, %d threads\n", kPages, threads);

    BatchSetup setup;
    setup.bookFolder = book;
    setup.workers = threads;

    double serialRotate = 1e9, batchRotate = 1e9, serialColour = 1e9, batchColour = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        serialRotate = std::min(serialRotate, Seconds([&] {
            // The job turns the processed halves and their kept colour copies.
            for (const BatchPage& page : pages)
                for (const PageSide side : {PageSide::Left, PageSide::Right})
                    for (const QString& half :
                         {PageProcessedPath(book, page.path, side), PageSourceHalfPath(book, page.path, side)})
                        EditFile(half, half, [](const cv::Mat& m) { return codec::TurnPixels(m, codec::ImageTurn::Left90); });
        }));
        setup.mode = JobModeBatchRotate;
        setup.rotateOperation = RotateRight90;  // back to upright: the same amount of work
        batchRotate = std::min(batchRotate, Seconds([&] {
            JobContext job;
            CheckReport(RunBatchPages(pages, setup, job), kPages, "batch rotate");
        }));
    }
    for (int round = 0; round < kRounds; ++round) {
        serialColour = std::min(serialColour, Seconds([&] {
            for (const BatchPage& page : pages) {
                const std::pair<QString, PageSide> files[] = {
                    {PageSourceHalfPath(book, page.path, PageSide::Left), PageSide::Left},
                    {PageSourceHalfPath(book, page.path, PageSide::Right), PageSide::Right},
                    {PageSourcePath(book, page.path), PageSide::Whole}};
                for (const auto& [kept, side] : files)
                    EditFile(kept, PageProcessedPath(book, page.path, side), [](const cv::Mat& m) {
                        cv::Mat bw;
                        ConvertColourImage(m, ClrMode_bw, 51, bw);
                        return bw;
                    });
            }
        }));
        setup.mode = JobModeBatchColour;
        setup.colourCode = ClrMode_bw;
        for (BatchPage& page : pages) page.colourCode = ClrMode_clr;
        batchColour = std::min(batchColour, Seconds([&] {
            JobContext job;
            CheckReport(RunBatchPages(pages, setup, job), kPages, "batch colour");
        }));
    }
    Figure("serial_rotate_s", serialRotate, "s");
    Figure("batch_rotate_s", batchRotate, "s");
    Figure("batch_rotate_speedup", serialRotate / batchRotate, "x");
    Figure("serial_colour_s", serialColour, "s");
    Figure("batch_colour_s", batchColour, "s");
    Figure("batch_colour_speedup", serialColour / batchColour, "x");
    return 0;
}
