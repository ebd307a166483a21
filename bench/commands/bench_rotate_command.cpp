// The toolbar's quarter turn of one page against one plain decode + turn + encode of a
// page half, measured in the same run on pages of 2304 x 3456 halves (JPEG quality 95); wall-clock
// times, as the operator waits for them.
//
// figure: rotate_command_ms         time of the command: both processed halves and
//                                   their colour copies turned, both thumbnails made,
//                                   both halves decoded again at the preview's size
//                                   (side by side, as the preview's two loader threads do)
// figure: rotate_turns_ms           time of the four quarter turns alone, one after another
// figure: reference_ms              time of reading, fully decoding, turning,
//                                   encoding and writing one half
// figure: rotate_command_ratio      the median over pages and rounds of the command's time
//                                   over the reference's right after it (target <= 2.5)
// figure: rotate_command_cpu_ratio  the same in processor time of all threads (what a
//                                   loaded machine still measures fairly)
// figure: rotate_unaligned_ratio    the same for 2300 x 3450 halves, whose JPEG blocks do
//                                   not fill the sides, so every file is decoded and
//                                   encoded again (for information)
// figure: rotate_grey_page_ratio    the same for a page whose processed halves are grey,
//                                   so they differ from their colour copies and every
//                                   file is turned on its own (for information; the
//                                   pages above are colour pages, whose processed halves
//                                   are their colour copies byte for byte, as a capture
//                                   in colour mode leaves them)

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <vector>
#include <string>

#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/page_rotation.h"
#include "core/base/memory_policy.h"
#include "core/base/parallel_work.h"

namespace {

constexpr int kPages = 6;
constexpr int kRounds = 2;
constexpr int kPreviewSide = 1000;  // the long side the preview decodes a half at

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Wall-clock time, as the operator waits for it.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A page half: warm paper with lines of dark text and a little sensor noise.
cv::Mat MakeHalf(cv::Size size, int seed) {
    cv::Mat page(size, CV_8UC3, cv::Scalar(205, 222, 232));
    cv::RNG rng(seed);
    for (int y = size.height / 10; y < size.height * 9 / 10; y += 72)
        for (int x = size.width / 9; x < size.width * 8 / 9;) {
            const int word = 40 + rng.uniform(0, 160);
            cv::rectangle(page, cv::Rect(x, y, std::min(word, size.width * 8 / 9 - x), 30), cv::Scalar(40, 40, 45), -1);
            x += word + 24;
        }
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2);
    page += noise;
    return page;
}

void Write(const QString& path, const cv::Mat& image) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    qm::codec::CodecError error;
    if (!qm::codec::WriteImageFile(Std(path), image, 400, 400, 95, error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), error.text.c_str());
        std::exit(1);
    }
}

struct Result {
    double command = 0, reference = 0;
    std::vector<double> pairRatios;  // each command over the reference run right after it
    double turns = 0;  // the four quarter turns alone, without writing
    double commandCpu = 0, referenceCpu = 0;
};

double CpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

Result Measure(cv::Size half, bool greyPage = false) {
    QTemporaryDir tmp;
    const QString book = tmp.filePath("Book");
    Result result;
    for (int page = 0; page < kPages; ++page) {
        const QString pagePath = book + QString("/Source/%1.jpg").arg(page, 4, 10, QChar('0'));
        for (qm::PageSide side : {qm::PageSide::Left, qm::PageSide::Right}) {
            const cv::Mat image = MakeHalf(half, page * 2 + int(side));
            cv::Mat processed = image;
            if (greyPage) cv::cvtColor(image, processed, cv::COLOR_BGR2GRAY);
            Write(qm::PageProcessedPath(book, pagePath, side), processed);
            Write(qm::PageSourceHalfPath(book, pagePath, side), image);
        }
        for (int round = 0; round < kRounds; ++round) {
            // The part of the command that turns the files.
            double start = NowMs();
            for (qm::PageSide side : {qm::PageSide::Left, qm::PageSide::Right}) {
                for (const QString& file : {qm::PageProcessedPath(book, pagePath, side), qm::PageSourceHalfPath(book, pagePath, side)}) {
                    std::vector<std::uint8_t> bytes;
                    qm::codec::CodecError error;
                    if (!qm::codec::RotateImageBytes(Std(file), qm::codec::ImageTurn::Left90, bytes, error)) std::exit(1);
                }
            }
            result.turns += NowMs() - start;

            // The command.
            start = NowMs();
            double cpu = CpuMs();
            qm::PageRotation rotation{book, pagePath, round % 2 ? qm::codec::ImageTurn::Right90 : qm::codec::ImageTurn::Left90};
            if (qm::RotatePageFiles(rotation) != qm::PageRotationResult::Turned) {
                std::fprintf(stderr, "the page was not turned\n");
                std::exit(1);
            }
            // The preview decodes both halves again, on the two threads of its loader.
            qm::ForEachIndex(2, 2, [&](std::size_t half) {
                qm::codec::CodecError error;
                qm::codec::DecodeOptions preview;
                preview.minLongSide = kPreviewSide;
                const qm::PageSide side = half == 0 ? qm::PageSide::Left : qm::PageSide::Right;
                if (!qm::codec::ReadImageFile(Std(qm::PageProcessedPath(book, pagePath, side)), error, preview)) std::exit(1);
            });
            const double commandMs = NowMs() - start;
            result.command += commandMs;
            result.commandCpu += CpuMs() - cpu;

            // The reference: one half decoded, turned and encoded (the colour copy, the
            // larger file of a grey page).
            const QString reference = tmp.filePath("reference.jpg");
            QFile::remove(reference);
            QFile::copy(qm::PageSourceHalfPath(book, pagePath, qm::PageSide::Left), reference);
            start = NowMs();
            cpu = CpuMs();
            qm::codec::CodecError error;
            const auto decoded = qm::codec::ReadImageFile(Std(reference), error);
            if (!decoded) std::exit(1);
            cv::Mat turned;
            cv::rotate(decoded->pixels, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
            if (!qm::codec::WriteImageFile(Std(reference), turned, 400, 400, 95, error)) std::exit(1);
            const double referenceMs = NowMs() - start;
            result.reference += referenceMs;
            result.referenceCpu += CpuMs() - cpu;
            result.pairRatios.push_back(commandMs / referenceMs);
        }
    }
    result.command /= kPages * kRounds;
    result.reference /= kPages * kRounds;
    result.turns /= kPages * kRounds;
    return result;
}

// The median over the pages and rounds of each command over the reference beside it: a
// change in the machine's load falls on both of a pair, and an odd pair does not count.
double MedianRatio(Result result) {
    std::sort(result.pairRatios.begin(), result.pairRatios.end());
    return result.pairRatios[result.pairRatios.size() / 2];
}

}  // namespace

int main() {
    qm::KeepImageBuffersForReuse();
    const Result aligned = Measure({2304, 3456});
    Figure("rotate_command_ms", aligned.command, "ms");
    Figure("reference_ms", aligned.reference, "ms");
    Figure("rotate_turns_ms", aligned.turns, "ms");
    Figure("rotate_command_ratio", MedianRatio(aligned), "x");
    Figure("rotate_command_cpu_ratio", aligned.commandCpu / aligned.referenceCpu, "x");
    const Result unaligned = Measure({2300, 3450});
    Figure("rotate_unaligned_ratio", MedianRatio(unaligned), "x");
    const Result grey = Measure({2304, 3456}, true);
    Figure("rotate_grey_page_ratio", MedianRatio(grey), "x");
    return 0;
}
