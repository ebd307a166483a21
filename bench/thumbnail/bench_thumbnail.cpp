// Thumbnails of 20 camera frames of 4608 x 3456 (JPEG quality 95) of an open book, against a plain full
// decode of the same files measured in the same run.
//
// figure: thumbnail_ms       CPU time of MakeFileThumbnail per page (read, decode, scale, encode, write)
// figure: full_decode_ms     CPU time of reading and fully decoding the same file with TurboJPEG
//                            (input and output buffers reused: the fastest full decode)
// figure: scaled_decode_ms   CPU time of decoding alone at the thumbnail's DCT scale (the floor)
// figure: thumbnail_ratio    thumbnail_ms / full_decode_ms (target <= 0.8)

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <turbojpeg.h>

#include "library/paths/file_thumbnail.h"
#include "imaging/codec/image_codec.h"
#include "imaging/codec/jpeg_codec.h"
#include "core/base/memory_policy.h"

namespace {

constexpr int kPages = 20;
constexpr int kRounds = 3;
constexpr int kWidth = 4608, kHeight = 3456;
constexpr double kNoiseSigma = 1.5;

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

// What the document camera sees: an open book on a dark desk, two pages of warm paper
// under uneven light with lines of dark text, plus per frame its own sensor noise.
cv::Mat makeBasePage() {
    cv::Mat frame(kHeight, kWidth, CV_8UC3, cv::Scalar(38, 40, 44));
    const cv::Rect book(kWidth * 6 / 100, kHeight * 5 / 100, kWidth * 88 / 100, kHeight * 90 / 100);
    cv::Mat x(1, book.width, CV_32F), y(book.height, 1, CV_32F);
    for (int i = 0; i < book.width; ++i) {
        const double fromGutter = std::abs(i - book.width / 2.0) / (book.width / 2.0);  // 0 at the gutter
        x.at<float>(i) = float(0.78 + 0.22 * std::min(1.0, fromGutter * 6));
    }
    for (int i = 0; i < book.height; ++i) y.at<float>(i) = float(1.0 - 0.06 * i / book.height);
    const cv::Mat light = cv::repeat(y, 1, book.width).mul(cv::repeat(x, book.height, 1));
    cv::Mat paper;
    cv::merge(std::vector<cv::Mat>{light * 205, light * 222, light * 232}, paper);
    paper.convertTo(frame(book), CV_8UC3);

    cv::RNG rng(1000);
    const std::string words = "the quick brown fox jumps over the lazy dog 1234567890 LIBRARY ARCHIVE";
    const int pageWidth = book.width / 2, margin = pageWidth / 9;
    for (int side = 0; side < 2; ++side) {
        const int left = book.x + side * pageWidth + margin, right = book.x + (side + 1) * pageWidth - margin;
        for (int line = 0; line < 40; ++line) {
            const int top = book.y + book.height / 10 + line * 72;
            for (int at = left; at < right - 200;) {
                const int start = rng.uniform(0, int(words.size()) - 12);
                const std::string word = words.substr(size_t(start), size_t(rng.uniform(3, 10)));
                cv::putText(frame, word, {at, top}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(40, 35, 30), 3, cv::LINE_AA);
                at += int(word.size()) * 28 + 26;
            }
        }
    }
    return frame;
}

cv::Mat withNoise(const cv::Mat& base, int index) {
    cv::Mat noise(base.size(), CV_8SC3);
    cv::RNG(2000 + index).fill(noise, cv::RNG::NORMAL, 0, kNoiseSigma);
    cv::Mat page;
    cv::add(base, noise, page, cv::noArray(), CV_8UC3);
    return page;
}

// CPU time of this thread: on a shared machine wall time mostly measures the neighbours.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Reads a whole file into a buffer that is reused, so the reference pays for no fresh
// memory (page faults are costly on virtual machines) and is as fast as a full decode gets.
bool readFile(const QString& path, std::vector<unsigned char>& buffer) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    buffer.resize(size_t(file.size()));
    return file.read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size())) == qint64(buffer.size());
}

}  // namespace

int main() {
    qm::KeepImageBuffersForReuse();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::vector<QString> files;
    double megabytes = 0;
    const cv::Mat base = makeBasePage();
    for (int i = 0; i < kPages; ++i) {
        std::string error;
        const auto jpeg = qm::codec::EncodeJpeg(withNoise(base, i), 95, 300, 300, error);
        if (!jpeg) return 1;
        const QString path = dir.filePath(QString::asprintf("20250101_1200%02d_000.jpg", i));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(reinterpret_cast<const char*>(jpeg->data()), qint64(jpeg->size()));
        files.push_back(path);
        megabytes += double(jpeg->size()) / 1e6;
    }
    std::printf("pages: %d of %dx%d, quality 95, %.1f MB each\n", kPages, kWidth, kHeight, megabytes / kPages);

    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3), bytes;
    // Interleaved rounds so both sides see the same machine load; the best round counts.
    double bestThumb = 1e300, bestDecode = 1e300, bestScaled = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        double thumb = 0, decode = 0, scaled = 0;
        for (const QString& path : files) {
            double start = cpuMs();
            if (!readFile(path, bytes) || tjDecompress2(decoder, bytes.data(), static_cast<unsigned long>(bytes.size()),
                                                        pixels.data(), kWidth, 0, kHeight, TJPF_BGR, 0) != 0)
                return 1;
            decode += cpuMs() - start;

            start = cpuMs();
            std::string error;
            if (!readFile(path, bytes) ||
                !qm::codec::DecodeJpeg(bytes, qm::kFileThumbnailSide, qm::codec::kMaxImagePixels, error))
                return 1;
            scaled += cpuMs() - start;

            start = cpuMs();
            if (!qm::MakeFileThumbnail(path)) return 1;
            thumb += cpuMs() - start;
        }
        bestThumb = std::min(bestThumb, thumb / kPages);
        bestDecode = std::min(bestDecode, decode / kPages);
        bestScaled = std::min(bestScaled, scaled / kPages);
    }
    tjDestroy(decoder);
    Figure("thumbnail_ms", bestThumb, "ms");
    Figure("full_decode_ms", bestDecode, "ms");
    Figure("scaled_decode_ms", bestScaled, "ms");
    Figure("thumbnail_ratio", bestThumb / bestDecode, "ratio");
    return 0;
}
