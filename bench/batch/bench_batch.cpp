// The batch jobs over 40 ticked pages of 2304 x 3456 halves, against a serial loop doing
// the same work file by file (read and decode, edit, encode, atomic write through the
// image codec) measured in the same run on the same pages.
//
// figure: serial_rotate_s       wall time of the serial loop rotating every half and its kept
//                               colour copy (median over the rounds)
// figure: batch_rotate_s        wall time of the rotate job (both halves, thumbnails)
// figure: batch_rotate_speedup  the median over the rounds of serial / batch (target >= 1.7)
// figure: serial_colour_s       wall time of the serial loop making the kept copies
//                               (both halves and the whole page) black and white
// figure: batch_colour_s        wall time of the colour job to black and white
// figure: batch_colour_speedup  the median over the rounds of serial / batch (target >= 1.7)
// figure: serial_colour_grey_decode_s       the serial colour loop decoding only the grey
//                                           of each file, as the job does (no target)
// figure: batch_colour_same_decode_speedup  serial_colour_grey_decode_s / batch: how much of
//                                           the speedup the two workers give alone
//
// In every round the serial loop and the job run one right after the other, in turns
// first, and the speedups are the median of the rounds' own ratios: a change in the
// machine's load or one slow sync of the serial loop falls on one pair only.

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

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

constexpr int kDefaultRounds = 5;

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Read, decode, edit, encode and write one file as the serial reference does.
void EditFile(const QString& from, const QString& to, const std::function<cv::Mat(const cv::Mat&)>& edit,
              const codec::DecodeOptions& decode = {}) {
    codec::CodecError error;
    auto decoded = codec::ReadImageFile(Local(from), error, decode);
    if (!decoded || !codec::WriteImageFile(Local(to), edit(decoded->pixels), decoded->dpiX, decoded->dpiY, 90, error)) {
        std::fprintf(stderr, "serial loop: %s\n", error.text.c_str());
        std::exit(1);
    }
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The serial loop and the job timed in turns, the one first and then the other.
struct Pairs {
    std::vector<double> serial, batch, ratios;

    void Measure(int round, const std::function<void()>& serialLoop, const std::function<void()>& job) {
        double serialTime = 0, batchTime = 0;
        if (round % 2 == 0) {
            serialTime = Seconds(serialLoop);
            batchTime = Seconds(job);
        } else {
            batchTime = Seconds(job);
            serialTime = Seconds(serialLoop);
        }
        serial.push_back(serialTime);
        batch.push_back(batchTime);
        ratios.push_back(serialTime / batchTime);
        std::printf("round %d: serial %.3f s, batch %.3f s, %.3f x\n", round + 1, serialTime, batchTime, ratios.back());
    }
};

void CheckReport(const BatchRunReport& report, int kPages, const char* what) {
    if (report.Count(BatchPageResult::Changed) != kPages) {
        std::fprintf(stderr, "%s: %d of %d pages changed\n", what, report.Count(BatchPageResult::Changed), kPages);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    // Optional: the number of pages, of threads and of rounds (40, 2 and 5 by default;
    // fewer for a quick look).
    const int kPages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : std::max(2, int(std::thread::hardware_concurrency()));
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultRounds;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString book = dir.path();
    std::vector<BatchPage> pages = bench::MakeBenchBook(book, kPages);
    std::printf("pages: %d, halves 2304 x 3456, %d threads, %d rounds\n", kPages, threads, rounds);

    BatchSetup setup;
    setup.bookFolder = book;
    setup.workers = threads;

    // The job turns the processed halves and their kept colour copies; the loop turns them
    // left and the job back upright, the same amount of work.
    const auto serialRotate = [&] {
        for (const BatchPage& page : pages)
            for (const PageSide side : {PageSide::Left, PageSide::Right})
                for (const QString& half :
                     {PageProcessedPath(book, page.path, side), PageSourceHalfPath(book, page.path, side)})
                    EditFile(half, half, [](const cv::Mat& m) { return codec::TurnPixels(m, codec::ImageTurn::Left90); });
    };
    const auto batchRotate = [&] {
        setup.mode = JobModeBatchRotate;
        setup.rotateOperation = RotateRight90;
        JobContext job;
        CheckReport(RunBatchPages(pages, setup, job), kPages, "batch rotate");
    };
    // Both make the processed files anew from the kept colour copies.
    const auto serialColourDecoding = [&](const codec::DecodeOptions& decode) {
        for (const BatchPage& page : pages) {
            const std::pair<QString, PageSide> files[] = {
                {PageSourceHalfPath(book, page.path, PageSide::Left), PageSide::Left},
                {PageSourceHalfPath(book, page.path, PageSide::Right), PageSide::Right},
                {PageSourcePath(book, page.path), PageSide::Whole}};
            for (const auto& [kept, side] : files)
                EditFile(
                    kept, PageProcessedPath(book, page.path, side),
                    [](const cv::Mat& m) {
                        cv::Mat bw;
                        ConvertColourImage(m, ClrMode_bw, 51, bw);
                        return bw;
                    },
                    decode);
        }
    };
    const auto serialColour = [&] { serialColourDecoding({}); };
    const auto serialColourGrey = [&] { serialColourDecoding({.luma = true}); };
    const auto batchColour = [&] {
        setup.mode = JobModeBatchColour;
        setup.colourCode = ClrMode_bw;
        for (BatchPage& page : pages) page.colourCode = ClrMode_clr;
        JobContext job;
        CheckReport(RunBatchPages(pages, setup, job), kPages, "batch colour");
    };

    Pairs rotate, colour, colourSameDecode;
    // Every rotate round turns the pages one way and back: the colour rounds start upright.
    for (int round = 0; round < rounds; ++round) rotate.Measure(round, serialRotate, batchRotate);
    for (int round = 0; round < rounds; ++round) colour.Measure(round, serialColour, batchColour);
    std::printf("the serial loop decoding only the grey:\n");
    for (int round = 0; round < rounds; ++round) colourSameDecode.Measure(round, serialColourGrey, batchColour);
    Figure("serial_rotate_s", Median(rotate.serial), "s");
    Figure("batch_rotate_s", Median(rotate.batch), "s");
    Figure("batch_rotate_speedup", Median(rotate.ratios), "x");
    Figure("serial_colour_s", Median(colour.serial), "s");
    Figure("batch_colour_s", Median(colour.batch), "s");
    Figure("batch_colour_speedup", Median(colour.ratios), "x");
    Figure("serial_colour_grey_decode_s", Median(colourSameDecode.serial), "s");
    Figure("batch_colour_same_decode_speedup", Median(colourSameDecode.ratios), "x");
    return 0;
}
