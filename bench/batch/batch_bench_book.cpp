/*
 * Draws synthetic printed pages and lays them out on disk as a book folder for the batch jobs to
 * work on. Each page is two rendered halves joined side by side; the three pictures are encoded
 * once each, and the same bytes are written both as the source copy and as the processed file. A
 * failed encode or write prints its message and ends the process, so a returned page list means
 * that every write reported success.
 */
#include "batch_bench_book.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"

namespace qm::bench {

// The picture depends only on size and seed, which keeps runs comparable.
cv::Mat RenderBenchHalf(cv::Size size, int seed) {
    cv::Mat page(size, CV_8UC3);
    // Paper a little darker towards the bottom and the gutter.
    for (int y = 0; y < size.height; ++y) {
        const double dim = 1.0 - 0.06 * y / size.height;
        page.row(y).setTo(cv::Scalar(205 * dim, 222 * dim, 232 * dim));
    }
    cv::RNG rng(uint64_t(seed) * 7919 + 1);
    // All text measures scale with the page. At 2304 x 3456 the margin is 256 and lineHeight 72:
    // letters start at most 11 pixels down and are at most 53 high, so they end within 64 and
    // lines never touch. The height must be at least 48, or lineHeight becomes 0 and the loops
    // stop advancing.
    const int margin = size.width / 9, lineHeight = size.height / 48;
    for (int top = margin; top + lineHeight < size.height - margin; top += lineHeight) {
        for (int x = margin; x < size.width - margin;) {
            const int word = rng.uniform(lineHeight / 2, lineHeight * 3);
            const int right = std::min(x + word, size.width - margin);
            for (int letter = x; letter < right; letter += lineHeight / 3 + 1)
                cv::rectangle(page, cv::Rect(letter, top + rng.uniform(0, lineHeight / 6), lineHeight / 4,
                                             lineHeight / 2 + rng.uniform(0, lineHeight / 4)),
                              cv::Scalar(40, 38, 36), cv::FILLED);
            x = right + lineHeight / 2;
        }
    }
    return page;
}

namespace {

std::vector<std::uint8_t> Encode(const cv::Mat& picture) {
    std::vector<std::uint8_t> bytes;
    codec::CodecError error;
    if (!codec::EncodeImage(codec::ImageFileType::Jpeg, picture, 300, 300, 90, bytes, error)) {
        std::fprintf(stderr, "bench book: %s\n", error.text.c_str());
        std::exit(1);
    }
    return bytes;
}

void Write(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::string error;
    if (!WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes, &error, {.sync = false})) {
        std::fprintf(stderr, "bench book: %s\n", error.c_str());
        std::exit(1);
    }
}

}  // namespace

std::vector<BatchPage> MakeBenchBook(const QString& bookFolder, int pages, cv::Size half) {
    std::vector<BatchPage> made;
    for (int i = 0; i < pages; ++i) {
        const BatchPage page{bookFolder + QStringLiteral("/Source/%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')), 1};
        // Seeds 2i and 2i + 1 give every half its own text: page 0 uses 0 and 1, page 1 uses 2 and
        // 3.
        const cv::Mat left = RenderBenchHalf(half, 2 * i), right = RenderBenchHalf(half, 2 * i + 1);
        cv::Mat whole;
        cv::hconcat(left, right, whole);
        const auto leftBytes = Encode(left), rightBytes = Encode(right), wholeBytes = Encode(whole);
        // The processed files start as the kept copies (a colour page).
        Write(PageSourcePath(bookFolder, page.path), wholeBytes);
        Write(PageProcessedPath(bookFolder, page.path, PageSide::Whole), wholeBytes);
        Write(PageSourceHalfPath(bookFolder, page.path, PageSide::Left), leftBytes);
        Write(PageProcessedPath(bookFolder, page.path, PageSide::Left), leftBytes);
        Write(PageSourceHalfPath(bookFolder, page.path, PageSide::Right), rightBytes);
        Write(PageProcessedPath(bookFolder, page.path, PageSide::Right), rightBytes);
        made.push_back(page);
    }
    return made;
}

}  // namespace qm::bench
