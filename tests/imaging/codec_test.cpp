// The image codec: resolution in and out of every format, the resolution stamp, the
// JPEG quality estimate, the pixel budget, damaged data and failed saves.
#include "imaging/codec/image_codec.h"
#include "imaging/codec/image_format.h"
#include "imaging/codec/jpeg_codec.h"
#include "imaging/qm/qm.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../base/failing_file_ops.h"
#include "test_support.h"

namespace qm::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kInchesPerMetre = 0.0254;

// The vertical resolution is twice the horizontal one, so a reader that swaps the axes or copies
// one to the other is caught.
Bytes qtEncoded(const char* format, double dpi) {
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // Rounded, not truncated: 150 dpi is 5905.51 dots per metre and becomes 5906, which reads back
    // as 150.01.
    image.setDotsPerMeterX(int(std::lround(dpi / kInchesPerMetre)));
    image.setDotsPerMeterY(int(std::lround(2 * dpi / kInchesPerMetre)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// Reads the resolution with Qt's own decoder, independently of the codec under test. Data that Qt
// cannot load leaves a null image, which gives 0 and so fails the comparisons with 300 and 72.
double qtDpiX(const Bytes& bytes) {
    QImage image;
    image.loadFromData(bytes.data(), int(bytes.size()));
    return image.dotsPerMeterX() * kInchesPerMetre;
}

// OpenCV picks the encoder from the extension; params is a flat list of flag and value pairs.
Bytes cvEncoded(const char* ext, const cv::Mat& image, const std::vector<int>& params = {}) {
    Bytes out;
    cv::imencode(ext, image, out, params);
    return out;
}

Bytes fileBytes(const std::string& path) {
    const auto chars = qmtest::readBytes(path);
    return {chars.begin(), chars.end()};
}

// Files written by other encoders (Qt, OpenCV/libtiff) are read right, including a
// different vertical resolution.
TEST(ImageFormat, ReadsTheResolutionOtherEncodersWrote) {
    const cv::Mat grey(16, 32, CV_8UC1, cv::Scalar(128));
    struct Case {
        const char* name;
        ImageFileType type;
        Bytes bytes;
        int x, y;
    };
    // The Qt rows expect y to be twice x, as qtEncoded writes it. In the TIFF rows unit 2 is the
    // inch and 3 the centimetre, so 100 dots per centimetre must be reported as 100 * 2.54 = 254
    // dpi.
    const Case cases[] = {
        {"png", ImageFileType::Png, qtEncoded("PNG", 300), 300, 600},
        {"bmp", ImageFileType::Bmp, qtEncoded("BMP", 150), 150, 300},
        {"jpeg", ImageFileType::Jpeg, qtEncoded("JPEG", 200), 200, 400},
        {"tiff in inches", ImageFileType::Tiff,
         cvEncoded(".tiff", grey, {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, 400, cv::IMWRITE_TIFF_YDPI, 200}),
         400, 200},
        {"tiff in centimetres", ImageFileType::Tiff,
         cvEncoded(".tiff", grey, {cv::IMWRITE_TIFF_RESUNIT, 3, cv::IMWRITE_TIFF_XDPI, 100, cv::IMWRITE_TIFF_YDPI, 100}),
         254, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        // The format must also be recognised from the bytes alone, apart from reading the header
        // as a type given by the caller.
        EXPECT_EQ(ImageTypeFromContent(c.bytes), c.type);
        ImageHeader header;
        std::string reason;
        ASSERT_TRUE(ReadImageHeader(c.type, c.bytes, header, reason)) << reason;
        EXPECT_NEAR(header.dpiX, c.x, 1);
        EXPECT_NEAR(header.dpiY, c.y, 1);
    }
}

// Each setter edits its format twice, and Qt and OpenCV, not the codec itself, judge the result.
// Afterwards the setters are given other formats and a zero density, which they must refuse.
TEST(ImageFormat, DensityEditsAreReadByOtherDecodersAndNeverDoubled) {
    const cv::Mat image(10, 20, CV_8UC3, cv::Scalar(10, 20, 30));
    std::string reason;
    struct Case {
        const char* name;
        Bytes bytes;
        bool (*set)(Bytes&, int, int);
    };
    // The order matters: the refusals after the loop take the first entry as the PNG and the
    // second as the BMP. JPEG comes twice, from OpenCV and from EncodeJpeg with zero densities, so
    // the edit starts from two different encoders' output.
    const Case cases[] = {{"png", cvEncoded(".png", image), SetPngDensity},
                          {"bmp", cvEncoded(".bmp", image), SetBmpDensity},
                          {"jpeg", cvEncoded(".jpg", image), SetJpegDensity},
                          {"jpeg without JFIF", EncodeJpeg(image, 90, 0, 0, reason).value(), SetJpegDensity}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Edited as a copy, because the untouched bytes are compared again at the end of the test.
        Bytes bytes = c.bytes;
        ASSERT_TRUE(c.set(bytes, 300, 300));
        EXPECT_NEAR(qtDpiX(bytes), 300, 1.0);
        // The first edit may add a record to the file. The second has to find and overwrite that
        // record, so the size must stay the same from here on.
        const std::size_t size = bytes.size();
        ASSERT_TRUE(c.set(bytes, 72, 72));  // a second edit changes the same place
        EXPECT_EQ(bytes.size(), size);
        EXPECT_NEAR(qtDpiX(bytes), 72, 1.0);
        const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(decoded.empty());
        // The picture is one flat colour, so a single pixel shows whether the data after the
        // edited header still decodes. The margin of 3 is for JPEG's loss.
        EXPECT_LE(cv::norm(decoded.at<cv::Vec3b>(5, 5), cv::Vec3b(10, 20, 30), cv::NORM_INF), 3);
    }
    Bytes png = cases[0].bytes, bmp = cases[1].bytes;
    EXPECT_FALSE(SetPngDensity(bmp, 300, 300));
    EXPECT_FALSE(SetBmpDensity(png, 300, 300));
    EXPECT_FALSE(SetJpegDensity(png, 300, 300));
    EXPECT_FALSE(SetPngDensity(png, 0, 300));
    // Three refused edits were made on png just above, two by other formats' setters and one with
    // a zero density. None of them may have touched a byte.
    EXPECT_EQ(png, cases[0].bytes);
}

// Every cut of a valid file, and every damaged byte of its first 200, is either refused
// or read within bounds (the sanitizer build checks that), at full size and DCT-scaled.
TEST(ImageFormat, DamagedDataIsReadSafely) {
    const Bytes files[] = {
        qtEncoded("PNG", 300), qtEncoded("BMP", 300),
        cvEncoded(".tiff", cv::Mat(16, 32, CV_8UC1, cv::Scalar(0)),
                  {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, 300, cv::IMWRITE_TIFF_YDPI, 300}),
        qtEncoded("JPEG", 300)};
    // The type is passed as Unknown, so damage to the signature bytes is exercised too. A minimum
    // long side of 4 lets the 32 pixel wide JPEG be decoded at an eighth of its size. A failing
    // ASSERT leaves only this lambda; the loops below carry on with the next damage.
    auto check = [](const Bytes& data) {
        for (int minLongSide : {0, 4}) {
            CodecError error;
            if (const auto image = DecodeImage(data, ImageFileType::Unknown, "data", error, {minLongSide})) {
                ASSERT_FALSE(image->pixels.empty());
                ASSERT_TRUE(image->pixels.type() == CV_8UC1 || image->pixels.type() == CV_8UC3);
            } else {
                // A refusal has to give its reason; an empty text would leave the caller with
                // nothing to report.
                ASSERT_FALSE(error.text.empty());
            }
        }
    };
    for (const Bytes& file : files) {
        // The step grows with the file, so there are at most about 300 cuts: 3000 bytes are cut
        // every 11, which makes 273. The first cut is the empty file, and the whole file is not
        // among them.
        for (std::size_t cut = 0; cut < file.size(); cut += 1 + file.size() / 300) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            check(Bytes(file.begin(), file.begin() + std::ptrdiff_t(cut)));
        }
        for (std::size_t at = 0; at < std::min<std::size_t>(file.size(), 200); ++at) {
            SCOPED_TRACE("flipped byte " + std::to_string(at));
            Bytes bad = file;
            // Inverting all eight bits changes the byte whatever it held. Each round starts from a
            // fresh copy, so exactly one byte is wrong at a time.
            bad[at] ^= 0xFF;
            check(bad);
        }
    }
}

// ---- files ------------------------------------------------------------------------

struct FormatCase {
    const char* extension;
    int channels;
};

// Written with one resolution, read back with it; stamped with another, read back with
// that one and the very same pixels (the stamp never re-encodes lossily).
// A screen-size JPEG decode may come in the layout of Qt's RGB32 (B, G, R, 255) so a
// window shows it without a conversion; the pixels are those of the BGR decode.
TEST(ImageCodec, AScaledColourJpegComesAsBgrxWhenAskedAndGreyStaysGrey) {
    cv::Mat colour(120, 200, CV_8UC3);
    // Noise makes neighbouring pixels and channels differ, so swapped channels or a shifted row
    // cannot go unnoticed.
    cv::randu(colour, 0, 255);
    const cv::Mat grey(120, 200, CV_8UC1, cv::Scalar(90));
    for (const cv::Mat& picture : {colour, grey}) {
        SCOPED_TRACE(picture.channels() == 1 ? "grey" : "colour");
        const Bytes data = cvEncoded(".jpg", picture);
        // The long side is 200, so 50 allows a decode at a quarter of the size while 200 demands
        // the full one; both paths must offer the same layouts.
        for (int minLongSide : {50, 200}) {
            CodecError error;
            const auto plain = DecodeImage(data, ImageFileType::Jpeg, "data", error, {minLongSide, false});
            const auto bgrx = DecodeImage(data, ImageFileType::Jpeg, "data", error, {minLongSide, true});
            ASSERT_TRUE(plain && bgrx) << error.text;
            // The sizes must agree before the norm below, which cannot compare pictures of
            // different size. fullSize is the size before scaling and must not depend on the
            // layout asked for.
            ASSERT_EQ(bgrx->pixels.size(), plain->pixels.size());
            EXPECT_EQ(bgrx->fullSize, plain->fullSize);
            // A grey picture stays at one channel even when the four-channel layout is asked for,
            // so there are no planes to split.
            if (picture.channels() == 1) {
                EXPECT_EQ(bgrx->pixels.type(), CV_8UC1);
                continue;
            }
            ASSERT_EQ(bgrx->pixels.type(), CV_8UC4);
            std::vector<cv::Mat> planes;
            cv::split(bgrx->pixels, planes);
            cv::Mat bgr;
            cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, bgr);
            // No tolerance: both decodes start from the same data at the same scale, so only the
            // layout may differ.
            EXPECT_EQ(cv::norm(bgr, plain->pixels, cv::NORM_INF), 0.0);
            // The comparison gives a mask of the pixels whose fourth byte is not 255; it must be
            // empty.
            EXPECT_EQ(cv::countNonZero(planes[3] != 255), 0);
        }
    }
}

// A picture that is made grey anyway may be decoded as its luma alone: full size, one
// channel, the grey of the colour decode (within the rounding of the colour planes).
// A grey JPEG is as it always was; a PNG comes in colour whatever is asked.
TEST(ImageCodec, AColourJpegComesAsItsLumaWhenAskedAndOtherFormatsStayInColour) {
    cv::Mat colour(240, 320, CV_8UC3);
    // The three gradients stay within a byte: at x = 319 and y = 239 they are 239, 239 and 96, so
    // nothing wraps round. The red lettering adds hard colour edges, where luma and colour planes
    // differ most.
    for (int y = 0; y < colour.rows; ++y)
        for (int x = 0; x < colour.cols; ++x) colour.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 3 / 4), uchar(y), uchar(255 - x / 2));
    cv::putText(colour, "Quill", {20, 140}, cv::FONT_HERSHEY_SIMPLEX, 2.5, cv::Scalar(20, 30, 200), 6);
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    struct Case {
        const char* name;
        Bytes data;
        int channels;  // of the luma decode
    };
    const Case cases[] = {{"colour jpeg", cvEncoded(".jpg", colour), 1},
                          {"grey jpeg", cvEncoded(".jpg", grey), 1},
                          {"colour png", cvEncoded(".png", colour), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodecError error;
        const auto plain = DecodeImage(c.data, ImageFileType::Unknown, "data", error);
        const auto luma = DecodeImage(c.data, ImageFileType::Unknown, "data", error, {.luma = true});
        ASSERT_TRUE(plain && luma) << error.text;
        EXPECT_EQ(luma->pixels.size(), colour.size());
        EXPECT_EQ(luma->fullSize, colour.size());
        ASSERT_EQ(luma->pixels.channels(), c.channels);
        cv::Mat expected = plain->pixels;
        // Only the colour JPEG needs this: its colour decode is turned grey to be comparable with
        // the luma. The grey JPEG already has one channel, and the PNG is compared in colour.
        if (c.channels == 1 && expected.channels() == 3) cv::cvtColor(expected, expected, cv::COLOR_BGR2GRAY);
        // The name is compared as a std::string, because comparing two char pointers would not
        // compare their text. The other two cases must match exactly.
        EXPECT_LE(cv::norm(luma->pixels, expected, cv::NORM_INF), c.name == std::string("colour jpeg") ? 2.0 : 0.0);
    }
}

TEST(ImageCodec, TheResolutionRoundTripsThroughEveryFormatAndTheStamp) {
    // The spellings vary along with the channel counts, so upper case and the longer forms JPEG
    // and tiff must be accepted as file names too.
    const FormatCase cases[] = {{"jpg", 3}, {"JPEG", 1}, {"png", 3}, {"png", 1},
                                {"bmp", 3}, {"bmp", 1},  {"tif", 3}, {"tiff", 1}};
    QTemporaryDir dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " with " + std::to_string(c.channels) + " channels");
        const std::string path = dir.filePath(QString("page.") + c.extension).toStdString();
        // Odd sides give rows that do not end on a block or word border: 161 BGR pixels are 483
        // bytes, which BMP pads to 484.
        const cv::Mat picture = qmtest::patternImage(161, 97, c.channels);
        CodecError error;
        ASSERT_TRUE(WriteImageFile(path, picture, 400, 300, 90, error)) << error.text;
        auto read = ReadImageFile(path, error);
        ASSERT_TRUE(read) << error.text;
        // Exact although PNG and BMP store whole dots per metre: 400 dpi is stored as 15748, which
        // is 399.9992 dpi, so the reader has to round to the nearest whole dpi.
        EXPECT_EQ(read->dpiX, 400);
        EXPECT_EQ(read->dpiY, 300);
        EXPECT_EQ(read->pixels.channels(), c.channels);
        EXPECT_EQ(read->pixels.size(), picture.size());

        ASSERT_TRUE(StampResolution(path, 600, 200, error)) << error.text;
        const auto stamped = ReadImageFile(path, error);
        ASSERT_TRUE(stamped) << error.text;
        EXPECT_EQ(stamped->dpiX, 600);
        EXPECT_EQ(stamped->dpiY, 200);
        // Compared with the first read, not with the picture drawn: a JPEG had already lost some
        // detail when it was written, and only the stamp's effect is measured here.
        EXPECT_EQ(cv::norm(stamped->pixels, read->pixels, cv::NORM_INF), 0.0);
    }
}

TEST(ImageCodec, AJpegStampChangesOnlyTheDensity) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("page.jpg").toStdString();
    CodecError error;
    ASSERT_TRUE(WriteImageFile(path, qmtest::patternImage(300, 200, 3), 96, 96, 80, error)) << error.text;
    const Bytes before = fileBytes(path);
    ASSERT_TRUE(StampResolution(path, 400, 400, error)) << error.text;
    const Bytes after = fileBytes(path);
    // The loop below indexes both files by the same position, so equal length has to be
    // established first.
    ASSERT_EQ(after.size(), before.size());
    std::size_t differing = 0;
    // Going from 96 (0x0060) to 400 (0x0190) changes both bytes of each density, four in all; the
    // unit may be the fifth.
    for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_LE(differing, 5u);  // unit and the two densities
    // A file that already records the resolution is not rewritten.
    ASSERT_TRUE(StampResolution(path, 400, 400, error));
    EXPECT_EQ(fileBytes(path), after);
}

TEST(ImageCodec, EstimatesTheQualityAJpegWasWrittenWith) {
    const cv::Mat picture = qmtest::patternImage(128, 96, 3);
    // libjpeg scales its tables by 5000 / q percent below 50 and by 200 - 2q from there on, so 25
    // gives 200 % and 75 gives 50 %. The list covers both branches and the top end, where the
    // entries are held at 1.
    for (int quality : {25, 50, 60, 75, 85, 92, 100}) {
        SCOPED_TRACE(quality);
        std::string error;
        const auto ours = EncodeJpeg(picture, quality, 300, 300, error);
        ASSERT_TRUE(ours) << error;
        EXPECT_EQ(EstimateJpegQuality(*ours), quality);
        EXPECT_EQ(EstimateJpegQuality(cvEncoded(".jpg", picture, {cv::IMWRITE_JPEG_QUALITY, quality})), quality);
    }
    // Data that is not a JPEG has no quality to estimate and gives 0.
    EXPECT_EQ(EstimateJpegQuality(qtEncoded("PNG", 96)), 0);
}

// A JPEG whose JFIF segment is too short to hold a density cannot be edited; the stamp
// encodes it again, at the quality the page was written with.
TEST(ImageCodec, TheStampsReEncodeKeepsThePagesQuality) {
    std::string reason;
    const auto encoded = EncodeJpeg(qmtest::patternImage(200, 150, 3), 60, 0, 0, reason);
    ASSERT_TRUE(encoded);
    // The start marker, then an APP0 segment whose length of 9 counts its own two bytes, the five
    // of the JFIF name and two of version. It ends where the unit and the densities would follow.
    Bytes damaged = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x09, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01};
    std::size_t rest = 2;  // skip the encoder's own JFIF segment when it wrote one
    // A segment's length counts from its own first byte at offset 4, so the next segment starts at
    // 4 plus that length: 20 for the usual length of 16.
    if ((*encoded)[3] == 0xE0) rest = 4 + ((std::size_t((*encoded)[4]) << 8) | (*encoded)[5]);
    damaged.insert(damaged.end(), encoded->begin() + std::ptrdiff_t(rest), encoded->end());
    Bytes probe = damaged;
    // Confirms that the edit in place is impossible for this file, so the stamp below cannot
    // succeed that way. It is tried on a copy because the setter works on the buffer it is given.
    ASSERT_FALSE(SetJpegDensity(probe, 300, 300));

    QTemporaryDir dir;
    const std::string path = dir.filePath("page.jpg").toStdString();
    qmtest::writeBytes(path, reinterpret_cast<const char*>(damaged.data()), damaged.size());
    CodecError error;
    ASSERT_TRUE(StampResolution(path, 300, 300, error)) << error.text;
    const Bytes stamped = fileBytes(path);
    // StampResolution is given no quality, so 60 can only come from the damaged file's own tables.
    EXPECT_EQ(EstimateJpegQuality(stamped), 60);
    const auto read = ReadImageFile(path, error);
    ASSERT_TRUE(read) << error.text;
    EXPECT_EQ(read->dpiX, 300);
}

TEST(ImageCodec, ThePageFormatMustMatchItsNameUnlessTakenByContent) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("named.jpg").toStdString();
    const Bytes png = qtEncoded("PNG", 150);
    qmtest::writeBytes(path, reinterpret_cast<const char*>(png.data()), png.size());
    CodecError error;
    // By default the name decides the type, so PNG data under a .jpg name is refused as a format
    // failure, not as a file failure.
    EXPECT_FALSE(ReadImageFile(path, error));
    EXPECT_EQ(error.kind, CodecFailure::Format);
    EXPECT_NE(error.text.find("does not hold JPEG data"), std::string::npos) << error.text;
    // With the type taken from the content, the same file is accepted and reported as what it
    // holds.
    const auto byContent = ReadImageFile(path, error, {}, TypeFrom::Content);
    ASSERT_TRUE(byContent) << error.text;
    EXPECT_EQ(byContent->type, ImageFileType::Png);
    EXPECT_EQ(byContent->dpiX, 150);
}

// ---- the pixel budget -------------------------------------------------------------

// A real grey PNG of width x height pixels, all black, deflated as it is made (a few
// hundred kilobytes for 400 megapixels).
Bytes blackPng(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends one chunk: big-endian length, type, data and checksum. A length of 13 is written as
    // 00 00 00 0D.
    auto chunk = [&](const char* type, const Bytes& data) {
        const std::uint32_t n = std::uint32_t(data.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(n >> s));
        // Marked after the length, because the checksum covers the type and the data but not the
        // length.
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
        for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(crc >> s));
    };
    Bytes ihdr(13, 0);
    for (int i = 0; i < 4; ++i) {
        // Big-endian again: 20000 is 0x4E20 and becomes 00 00 4E 20.
        ihdr[std::size_t(i)] = std::uint8_t(width >> (24 - 8 * i));
        ihdr[std::size_t(4 + i)] = std::uint8_t(height >> (24 - 8 * i));
    }
    ihdr[8] = 8;  // bits, grey, no interlace
    chunk("IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One filter byte of 0, meaning unfiltered, and then a byte for each pixel. The same row is
    // fed in for every line, so the 400 MB of pixels never exist in memory.
    const Bytes row(width + 1, 0);
    Bytes idat, buffer(1 << 16);
    // Runs one round more than there are rows: the last has no input and only tells zlib to finish
    // the stream.
    for (std::uint32_t y = 0; y <= height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < height ? uInt(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer means that more may be waiting, so deflate is called again until it
        // leaves room. Stopping after one call could lose compressed bytes or leave input unread.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return out;
}

TEST(PixelBudget, ASmallFileThatDecodesTooLargeIsRefusedFromItsHeader) {
    const Bytes huge = blackPng(20000, 20000);
    // The file is small on disk, so its size gives no warning; only the width and height in its
    // header do.
    ASSERT_LT(huge.size(), 1'000'000u);
    QTemporaryDir dir;
    const std::string path = dir.filePath("page.png").toStdString();
    qmtest::writeBytes(path, reinterpret_cast<const char*>(huge.data()), huge.size());

    CodecError error;
    EXPECT_FALSE(ReadImageFile(path, error));
    EXPECT_EQ(error.kind, CodecFailure::TooLarge);
    EXPECT_NE(error.text.find("20000 x 20000 pixels (400 megapixels) is more than the 100 megapixels"),
              std::string::npos)
        << error.text;
    // The handle API reports it as such.
    EXPECT_EQ(qmLoadImage(path.c_str()), nullptr);
    EXPECT_NE(std::string(qmGetLastError()).find("megapixels"), std::string::npos);

    // Just inside the budget passes the header check and decodes.
    const Bytes fits = blackPng(10000, 10000);
    // 10000 x 10000 is exactly 100 megapixels, so the limit itself is still allowed.
    const auto image = DecodeImage(fits, ImageFileType::Png, "fits", error);
    ASSERT_TRUE(image) << error.text;
    EXPECT_EQ(image->pixels.size(), cv::Size(10000, 10000));
}

TEST(PixelBudget, SidesAndAreaAtTheLimits) {
    struct Case {
        int width, height;
        bool fits;
    };
    // One row more than 10000 x 10000 is too much, while 30000 x 3333 is 99.99 megapixels and
    // fits. 30001 x 10 has a tiny area and is refused for its side alone, and a zero side is
    // refused as well.
    for (const Case& c : {Case{10000, 10000, true}, Case{10000, 10001, false}, Case{30000, 3333, true},
                          Case{30001, 10, false}, Case{10, 30001, false}, Case{0, 10, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CodecError error;
        EXPECT_EQ(CheckPixelBudget(c.width, c.height, "page", error), c.fits) << error.text;
    }
    // A JPEG whose frame header claims more than its data can hold is refused before
    // decoding too.
    std::string reason;
    auto jpeg = EncodeJpeg(qmtest::patternImage(64, 48, 3), 90, 300, 300, reason).value();
    // Looks for the baseline frame header, FF C0, starting after the two-byte start marker. The
    // bound keeps all the bytes patched below inside the data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the marker come two bytes of length and one of precision, so the height is at
            // offset 5 and the width at 7. Both sides are below 30000, so it is the area of 144
            // megapixels that is refused.
            jpeg[i + 5] = 0x2E, jpeg[i + 6] = 0xE0;  // 12000 high
            jpeg[i + 7] = 0x2E, jpeg[i + 8] = 0xE0;  // 12000 wide
            break;
        }
    CodecError error;
    EXPECT_FALSE(DecodeImage(jpeg, ImageFileType::Jpeg, "claims", error));
    EXPECT_NE(error.text.find("12000 x 12000"), std::string::npos) << error.text;
}

// ---- failed saves -----------------------------------------------------------------

TEST(ImageCodec, AFailedSaveKeepsThePreviousPageByteForByteAndSaysWhy) {
    using qm::testing::FailingFileOps;
    using qm::testing::FileStep;
    QTemporaryDir dir;
    // The new page differs in channels, and below in resolution too, so a file that was even
    // partly replaced cannot equal the old bytes.
    const cv::Mat oldPage = qmtest::patternImage(40, 30, 3), newPage = qmtest::patternImage(40, 30, 1);
    for (const char* name : {"page.jpg", "page.png", "page.bmp", "page.tif"}) {
        const std::string path = dir.filePath(name).toStdString();
        CodecError error;
        ASSERT_TRUE(WriteImageFile(path, oldPage, 300, 300, 90, error)) << error.text;
        const Bytes before = fileBytes(path);
        for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Sync, FileStep::Close, FileStep::Rename}) {
            for (int call : {1, 3}) {
                // Only Write is also run with call 3. That makes six combinations for each format,
                // 24 in all.
                if (step != FileStep::Write && call != 1) continue;
                SCOPED_TRACE(std::string(name) + ": " + qm::testing::FileStepName(step) + " #" + std::to_string(call));
                FailingFileOps ops(step, call);
                // Objects are destroyed in reverse order, so each guard goes before the ops it was
                // built from, and the three nested ones unwind from the last to the first. Keep
                // each ops object declared ahead of its guard. Every save has its own, so none
                // depends on the calls of the one before.
                ScopedFileSystemOps installed(ops);
                EXPECT_FALSE(WriteImageFile(path, newPage, 600, 600, 90, error));
                EXPECT_EQ(error.kind, CodecFailure::File);
                // The system's own wording for a full disk must reach the caller, not just a
                // general message that saving failed.
                EXPECT_NE(error.text.find(std::strerror(ENOSPC)), std::string::npos) << error.text;
                EXPECT_EQ(fileBytes(path), before);
                // The handle API and the stamp fail the same way.
                FailingFileOps again(step, call);
                ScopedFileSystemOps reinstalled(again);
                qmtest::ImagePtr handle(qmImageFromMat(newPage));
                EXPECT_EQ(qmSaveImage(handle.get(), path.c_str()), QM_ERR_FILE);
                EXPECT_NE(std::string(qmGetLastError()).find(std::strerror(ENOSPC)), std::string::npos);
                EXPECT_EQ(fileBytes(path), before);
                FailingFileOps third(step, call);
                ScopedFileSystemOps installedThird(third);
                EXPECT_FALSE(StampResolution(path, 72, 72, error));
                EXPECT_EQ(fileBytes(path), before);
            }
        }
        // A leftover with a hidden name shows up only in the first listing and would make the two
        // counts differ.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  QDir(dir.path()).entryList(QDir::Files).size());  // no temporary file left
    }
}

}  // namespace
}  // namespace qm::codec
