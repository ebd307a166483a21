/*
 * Checks reading and writing of the resolution stored in PNG, BMP, TIFF and JPEG data, entirely in
 * memory. Small pictures are encoded by Qt or OpenCV and read by the library, then stamped by the
 * library and decoded by Qt, so each direction is judged by foreign code. A last test feeds
 * truncated and altered data to the same readers.
 */
#include "library/paths/image_resolution.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <vector>

#include "library/paths/jpeg_codec.h"

namespace qm {
namespace {

constexpr double kInchesPerMetre = 0.0254;

// The vertical resolution is twice the horizontal one, so 300 stands for 300 x 600 and a reader
// that swaps the axes is caught.
std::vector<std::uint8_t> qtEncoded(const char* format, double dpi) {
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    if (dpi > 0) {
        image.setDotsPerMeterX(int(std::lround(dpi / kInchesPerMetre)));
        image.setDotsPerMeterY(int(std::lround(2 * dpi / kInchesPerMetre)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// Data that Qt cannot decode leaves a null image, whose resolution is 0.
double qtDpiX(const std::vector<std::uint8_t>& bytes) {
    QImage image;
    image.loadFromData(bytes.data(), int(bytes.size()));
    return image.dotsPerMeterX() * kInchesPerMetre;
}

using Reader = Resolution (*)(const std::uint8_t*, std::size_t);

// Gives the JPEG decoder the signature of the other readers, so that it fits into the same table;
// a failed decode becomes an empty Resolution.
Resolution jpegResolution(const std::uint8_t* data, std::size_t size) {
    const auto image = DecodeJpeg(data, size, 1);
    return image ? image->dpi : Resolution{};
}

// Files written by other encoders (Qt, OpenCV/libtiff) are read right, including a
// different vertical resolution.
TEST(ImageResolution, ReadsWhatOtherEncodersWrote) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Reader read;
        double x, y;
    };
    std::vector<std::uint8_t> tiffInch, tiffCm;
    const cv::Mat grey(16, 32, CV_8UC1, cv::Scalar(128));
    // TIFF unit 2 is inches, so 400 and 200 are expected as they are; unit 3 is centimetres, so
    // 100 becomes 254 dpi.
    cv::imencode(".tiff", grey, tiffInch, {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, 400, cv::IMWRITE_TIFF_YDPI, 200});
    cv::imencode(".tiff", grey, tiffCm, {cv::IMWRITE_TIFF_RESUNIT, 3, cv::IMWRITE_TIFF_XDPI, 100, cv::IMWRITE_TIFF_YDPI, 100});
    const Case cases[] = {
        {"png", qtEncoded("PNG", 300), ReadPngResolution, 300, 600},
        {"bmp", qtEncoded("BMP", 150), ReadBmpResolution, 150, 300},
        {"jpeg", qtEncoded("JPEG", 200), jpegResolution, 200, 400},
        {"tiff in inches", tiffInch, ReadTiffResolution, 400, 200},
        {"tiff in centimetres", tiffCm, ReadTiffResolution, 254, 254},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        const Resolution r = c.read(c.bytes.data(), c.bytes.size());
        EXPECT_NEAR(r.x, c.x, 1.0) << c.name;
        EXPECT_NEAR(r.y, c.y, 1.0) << c.name;
    }
    // Other kinds of data are not misread.
    EXPECT_FALSE(ReadPngResolution(tiffInch.data(), tiffInch.size()).Known());
    EXPECT_FALSE(ReadTiffResolution(cases[0].bytes.data(), cases[0].bytes.size()).Known());
}

TEST(ImageResolution, StampedFilesAreReadByOtherDecoders) {
    const cv::Mat image(10, 20, CV_8UC3, cv::Scalar(10, 20, 30));
    std::vector<std::uint8_t> png, bmp;
    ASSERT_TRUE(cv::imencode(".png", image, png));
    ASSERT_TRUE(cv::imencode(".bmp", image, bmp));
    ASSERT_TRUE(StampPngResolution(png, {300, 300}));
    ASSERT_TRUE(StampBmpResolution(bmp, {72, 72}));
    EXPECT_NEAR(qtDpiX(png), 300, 1.0);
    EXPECT_NEAR(qtDpiX(bmp), 72, 1.0);
    const cv::Mat decoded = cv::imdecode(png, cv::IMREAD_UNCHANGED);  // the chunk keeps the file valid
    ASSERT_FALSE(decoded.empty());
    // PNG is lossless, so the pixel must match exactly.
    EXPECT_EQ(decoded.at<cv::Vec3b>(5, 5), cv::Vec3b(10, 20, 30));
    // Data of the other format is refused instead of being stamped.
    EXPECT_FALSE(StampPngResolution(bmp, {300, 300}));
    EXPECT_FALSE(StampBmpResolution(png, {300, 300}));
}

// Every cut of a valid file, and every damaged byte of its first 200, gives either no
// resolution or a finite one, and a cut JPEG either fails or keeps its size; nothing
// reads past the end (the sanitizer build checks that).
bool plausible(Resolution r) { return !r.Known() || (std::isfinite(r.x) && std::isfinite(r.y)); }

// The asserts end this helper, not the calling test, so the loops go on with the next damaged
// input after a failure. sizeKept is false for flipped bytes, since the flip may hit the stored
// size itself.
void expectSafe(const std::vector<std::uint8_t>& data, const char* what, std::size_t where, bool sizeKept) {
    // Each reader gets each kind of file, so foreign formats are covered as well.
    for (Reader read : {ReadPngResolution, ReadBmpResolution, ReadTiffResolution})
        ASSERT_TRUE(plausible(read(data.data(), data.size()))) << what << " at " << where;
    if (const auto jpeg = DecodeJpeg(data.data(), data.size(), 8)) {
        if (sizeKept) {
            ASSERT_EQ(jpeg->fullSize, cv::Size(32, 16)) << what << " at " << where;
        }
        ASSERT_FALSE(jpeg->pixels.empty());
    }
}

TEST(ImageResolution, DamagedDataIsReadSafely) {
    std::vector<std::uint8_t> tiff;
    cv::imencode(".tiff", cv::Mat(16, 32, CV_8UC1, cv::Scalar(0)), tiff,
                 {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, 300, cv::IMWRITE_TIFF_YDPI, 300});
    const std::vector<std::uint8_t> files[] = {qtEncoded("PNG", 300), qtEncoded("BMP", 300), tiff,
                                               qtEncoded("JPEG", 300)};
    for (const auto& file : files) {
        // Each cut is a vector of its own, so the memory ends where the data ends and the
        // sanitizer can see a read beyond it. A cut of 0 passes an empty range.
        for (std::size_t cut = 0; cut < file.size(); ++cut)
            expectSafe(std::vector<std::uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(cut)), "cut", cut, true);
        for (std::size_t at = 0; at < std::min<std::size_t>(file.size(), 200); ++at) {
            std::vector<std::uint8_t> bad = file;
            // Inverting all bits changes the byte whatever its value: 0x00 becomes 0xFF and 0xFF
            // becomes 0x00.
            bad[at] ^= 0xFF;
            expectSafe(bad, "flipped byte", at, false);
        }
    }
}

}  // namespace
}  // namespace qm
