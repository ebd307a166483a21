/*
 * Draws pictures with a different colour in each quarter, saves them in several formats, has the
 * library make their thumbnails and checks what landed in the PXThumbnail folder beside the
 * source. Each test works in its own temporary book folder. The helpers save a source with a known
 * resolution, then read the thumbnail back through OpenCV, QImage or libtiff. The later tests
 * cover refused input, replacing an older thumbnail, and the variant that takes a picture already
 * in memory.
 */
#include "library/paths/file_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>

#include <tiffio.h>

namespace qm {
namespace {

// Dots per metre times this gives dots per inch, and dots per inch divided by it gives dots per
// metre: 300 / 0.0254 = 11811.
constexpr double kInchesPerMetre = 0.0254;

// A test picture: blue top-left quarter, red top-right, green bottom-left, white
// bottom-right, so a swapped channel order, a mirror or a wrong crop shows.
QImage quarters(int width, int height, QImage::Format format) {
    // Drawn in 32-bit first, because setPixel takes a colour value there, and converted at the end
    // so that one drawing serves grey, 24-bit and alpha sources.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const QRgb colour = !bottom ? (right ? qRgb(255, 0, 0) : qRgb(0, 0, 255))
                                        : (right ? qRgb(255, 255, 255) : qRgb(0, 255, 0));
            image.setPixel(x, y, colour);
        }
    return image.convertToFormat(format);
}

// QImage keeps whole dots per metre, so the value is rounded: 96 dpi becomes 3780 per metre and
// reads back as 96.01. The checks therefore allow a difference of 1.
void setDpi(QImage& image, double dpi) {
    image.setDotsPerMeterX(int(std::lround(dpi / kInchesPerMetre)));
    image.setDotsPerMeterY(int(std::lround(dpi / kInchesPerMetre)));
}

double qimageDpi(const QImage& image) { return image.dotsPerMeterX() * kInchesPerMetre; }

// Returns -1 when the file does not open and 0 when the tag is absent, both far from the
// resolution the test expects.
double tiffDpi(const QString& path) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tiff) return -1;
    float x = 0;
    uint16_t unit = 0;
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
    // The defaulted getter fills in the TIFF default, inches, when the file carries no unit tag;
    // the plain one would leave unit at 0.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(tiff);
    return unit == RESUNIT_CENTIMETER ? x * 2.54 : x;
}

// Reads a thumbnail independently of the code under test.
struct Written {
    int width = 0, height = 0, channels = 0;
    double dpi = 0;
    cv::Mat pixels;  // BGR(A) or grey
};

Written readBack(const QString& path, bool tiff) {
    Written w;
    // Unchanged mode keeps the stored channel count and bit depth; the default mode would turn a
    // grey file into three channels and hide a wrong result. An unreadable file gives an empty
    // Mat, so the size checks see 0 x 0.
    w.pixels = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    w.width = w.pixels.cols;
    w.height = w.pixels.rows;
    w.channels = w.pixels.channels();
    w.dpi = tiff ? tiffDpi(path) : qimageDpi(QImage(path));
    return w;
}

// The colour at a fraction of the image, as 8-bit BGR.
cv::Vec3b colourAt(const cv::Mat& image, double fx, double fy) {
    cv::Mat eight = image;
    // 65535 / 257 = 255 exactly. The conversion changes the type and so allocates a new buffer;
    // the caller's image keeps its values.
    if (eight.depth() == CV_16U) eight.convertTo(eight, CV_8U, 1.0 / 257);
    // The fractions must be below 1: 0.75 of 200 columns is column 150, while 1.0 would index one
    // past the last.
    const int x = int(fx * eight.cols), y = int(fy * eight.rows);
    if (eight.channels() == 1) {
        const uchar v = eight.at<uchar>(y, x);
        return {v, v, v};
    }
    if (eight.channels() == 4) {
        const auto p = eight.at<cv::Vec4b>(y, x);
        return {p[0], p[1], p[2]};
    }
    return eight.at<cv::Vec3b>(y, x);
}

// The margin of 40 per channel takes up JPEG loss and scaling; the quarter colours differ by 255
// in at least one channel, so none passes for another.
bool near(cv::Vec3b got, cv::Vec3b want) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(got[i]) - int(want[i])) > 40) return false;
    return true;
}

struct ThumbnailCase {
    const char* name;
    const char* file;  // inside the book's Source folder
    std::function<bool(const QString& path)> makeSource;
    // Expected in the thumbnail, not in the source. The longer side must be 200, also for smaller
    // sources: 100 x 50 becomes 200 x 100.
    int width, height, channels;
    double dpi;
    bool colour;  // whether the quarter colours must survive
};

// The encoder follows type, not the extension of path. The misnamed JPEG and the PNG data saved as
// page.gif rely on that.
bool saveQImage(const QString& path, int w, int h, QImage::Format format, double dpi, const char* type, int quality = 95) {
    QImage image = quarters(w, h, format);
    setDpi(image, dpi);
    return image.save(path, type, quality);
}

// The shorter side follows the proportions: 4000 x 3000 gives 200 * 3000 / 4000 = 150, and 1601 x
// 1201 gives 150.03, so 150.
TEST(FileThumbnail, ScalesToTwoHundredKeepingFormatGreyOrColourAndResolution) {
    const ThumbnailCase cases[] = {
        {"4000x3000 colour capture", "20250101_120000_000.jpg",
         [](const QString& p) { return saveQImage(p, 4000, 3000, QImage::Format_RGB32, 300, "JPEG"); },
         200, 150, 3, 300, true},
        {"small image is enlarged", "small.png",
         [](const QString& p) { return saveQImage(p, 100, 50, QImage::Format_RGB32, 150, "PNG"); },
         200, 100, 3, 150, true},
        {"grey JPEG stays grey", "grey.JPEG",
         [](const QString& p) { return saveQImage(p, 640, 480, QImage::Format_Grayscale8, 200, "JPEG"); },
         200, 150, 1, 200, false},
        {"portrait BMP", "tall.bmp",
         [](const QString& p) { return saveQImage(p, 300, 600, QImage::Format_RGB888, 72, "BMP"); },
         100, 200, 3, 72, true},
        {"PNG with alpha is laid on white", "alpha.png",
         [](const QString& p) { return saveQImage(p, 400, 400, QImage::Format_ARGB32, 96, "PNG"); },
         200, 200, 3, 96, true},
        {"upper-case TIF, 16-bit, cm units", "deep.TIF",
         [](const QString& p) {
             // OpenCV stores blue first, so (65535, 0, 0) is blue. The four rectangles cover the
             // whole 1000 x 500 area and leave nothing of the initial fill.
             cv::Mat m(500, 1000, CV_16UC3, cv::Scalar(0, 0, 65535));
             m(cv::Rect(0, 0, 500, 250)).setTo(cv::Scalar(65535, 0, 0));
             m(cv::Rect(500, 0, 500, 250)).setTo(cv::Scalar(0, 0, 65535));
             m(cv::Rect(0, 250, 500, 250)).setTo(cv::Scalar(0, 65535, 0));
             m(cv::Rect(500, 250, 500, 250)).setTo(cv::Scalar(65535, 65535, 65535));
             // Resolution unit 3 is centimetres in TIFF, hence the expected 118 * 2.54 = 299.72
             // dpi.
             return cv::imwrite(p.toStdString(), m,
                                {cv::IMWRITE_TIFF_RESUNIT, 3, cv::IMWRITE_TIFF_XDPI, 118, cv::IMWRITE_TIFF_YDPI, 118});
         },
         200, 100, 3, 118 * 2.54, true},
        {"JPEG content under a png name", "misnamed.png",
         [](const QString& p) { return saveQImage(p, 800, 400, QImage::Format_RGB32, 240, "JPEG"); },
         200, 100, 3, 240, true},
        {"odd JPEG size needs the header size", "odd.jpg",
         [](const QString& p) { return saveQImage(p, 1601, 1201, QImage::Format_RGB32, 600, "JPEG"); },
         200, 150, 3, 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir book;
        ASSERT_TRUE(book.isValid());
        ASSERT_TRUE(QDir(book.path()).mkpath("Source/PXThumbnail"));
        const QString source = book.filePath(QStringLiteral("Source/") + c.file);
        ASSERT_TRUE(c.makeSource(source));

        QString error;
        ASSERT_TRUE(MakeFileThumbnail(source, &error)) << error.toStdString();
        const QString thumb = book.filePath(QStringLiteral("Source/PXThumbnail/") + c.file);
        EXPECT_EQ(FileThumbnailPath(source), thumb);
        const bool tiff = QString(c.file).endsWith("TIF");
        const Written w = readBack(thumb, tiff);
        EXPECT_EQ(w.width, c.width);
        EXPECT_EQ(w.height, c.height);
        // Grey must stay at 1 channel, and the alpha source must come out with 3.
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_NEAR(w.dpi, c.dpi, 1.0);
        if (c.colour) {
            // Colours are in BGR order. The sample points are the centres of the quarters, such as
            // (50, 37) in a 200 x 150 thumbnail, well away from the blended seams.
            EXPECT_TRUE(near(colourAt(w.pixels, 0.25, 0.25), {255, 0, 0})) << "top left blue";
            EXPECT_TRUE(near(colourAt(w.pixels, 0.75, 0.25), {0, 0, 255})) << "top right red";
            EXPECT_TRUE(near(colourAt(w.pixels, 0.25, 0.75), {0, 255, 0})) << "bottom left green";
            EXPECT_TRUE(near(colourAt(w.pixels, 0.75, 0.75), {255, 255, 255})) << "bottom right white";
        } else {
            // Without colour the orientation is judged by brightness: blue turns into a darker
            // grey than white.
            EXPECT_LT(colourAt(w.pixels, 0.25, 0.25)[0], colourAt(w.pixels, 0.75, 0.75)[0]);
        }
    }
}

// Four names fail for four reasons: an unsupported extension, no extension, undecodable content
// and no file at all.
TEST(FileThumbnail, WritesNothingForUnknownExtensionsOrUnreadableFiles) {
    QTemporaryDir book;
    ASSERT_TRUE(book.isValid());
    ASSERT_TRUE(QDir(book.path()).mkpath("Source/PXThumbnail"));
    const QString folder = book.filePath("Source/");
    // Both files hold valid PNG data, so the name alone must cause the refusal.
    ASSERT_TRUE(saveQImage(folder + "page.gif", 50, 50, QImage::Format_RGB32, 96, "PNG"));
    ASSERT_TRUE(saveQImage(folder + "page", 50, 50, QImage::Format_RGB32, 96, "PNG"));
    QFile garbage(folder + "broken.jpg");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Begins with real JPEG marker bytes, so a look at the first bytes is not enough to reject it.
    // The space after E0 also ends the hex escape.
    garbage.write("\xFF\xD8\xFF\xE0 this is not really a JPEG");
    garbage.close();
    // A thumbnail from earlier survives a failed attempt.
    QFile earlier(folder + "PXThumbnail/broken.jpg");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier thumbnail");
    earlier.close();

    for (const char* name : {"page.gif", "page", "broken.jpg", "missing.jpg"}) {
        // Fresh for each name, so a message from an earlier round cannot satisfy the check.
        QString error;
        EXPECT_FALSE(MakeFileThumbnail(folder + name, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    const QStringList left = QDir(folder + "PXThumbnail").entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{"broken.jpg"});
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier thumbnail"));
    EXPECT_FALSE(MakeFileThumbnail(QString()));
}

TEST(FileThumbnail, MissingThumbnailFolderIsCreatedAndOldThumbnailReplaced) {
    QTemporaryDir book;
    ASSERT_TRUE(book.isValid());
    ASSERT_TRUE(QDir(book.path()).mkpath("Sub/Source"));
    const QString source = book.filePath("Sub/Source/p.jpg");
    ASSERT_TRUE(saveQImage(source, 400, 100, QImage::Format_RGB32, 300, "JPEG"));
    ASSERT_TRUE(MakeFileThumbnail(source));
    EXPECT_EQ(QImage(book.filePath("Sub/Source/PXThumbnail/p.jpg")).size(), QSize(200, 50));

    // The second source has swapped sides, so a thumbnail left from the first call would show 200
    // x 50 instead of 50 x 200.
    ASSERT_TRUE(saveQImage(source, 100, 400, QImage::Format_RGB32, 300, "JPEG"));
    ASSERT_TRUE(MakeFileThumbnail(source));
    EXPECT_EQ(QImage(book.filePath("Sub/Source/PXThumbnail/p.jpg")).size(), QSize(50, 200));
    EXPECT_EQ(QDir(book.filePath("Sub/Source/PXThumbnail")).entryList(QDir::Files | QDir::Hidden), QStringList{"p.jpg"})
        << "no working files are left behind";
}


// The editor's save makes the thumbnail from the picture it just wrote: it must be the
// thumbnail the file would give (size, resolution, content), also for sides that are
// not a multiple of the block the shrink averages over.
TEST(FileThumbnail, FromThePictureInHandMatchesTheOneFromTheFile) {
    QTemporaryDir book;
    ASSERT_TRUE(book.isValid());
    ASSERT_TRUE(QDir(book.path()).mkpath("Source"));
    // Odd sides, a portrait, and a picture smaller than the thumbnail that has to be enlarged to
    // 200 x 120.
    for (const cv::Size size : {cv::Size(4123, 3001), cv::Size(1000, 2000), cv::Size(150, 90)}) {
        QImage drawn = quarters(size.width, size.height, QImage::Format_RGB888);
        // rgb is a view of drawn's pixels, so drawn must outlive it. The row stride is passed
        // because QImage pads rows to 4 bytes: 150 pixels take 450 bytes but a row occupies 452.
        cv::Mat rgb(drawn.height(), drawn.width(), CV_8UC3, drawn.bits(), drawn.bytesPerLine()), picture;
        cv::cvtColor(rgb, picture, cv::COLOR_RGB2BGR);
        const QString file = book.filePath("Source/page.jpg");
        ASSERT_TRUE(cv::imwrite(file.toStdString(), picture, {cv::IMWRITE_JPEG_QUALITY, 98}));

        ASSERT_TRUE(MakeFileThumbnail(file));
        // Read before the next call, because both calls write to the same thumbnail path.
        const Written fromFile = readBack(FileThumbnailPath(file), false);
        QString error;
        ASSERT_TRUE(MakeFileThumbnailFrom(file, picture, 300, 300, &error)) << error.toStdString();
        const Written fromPicture = readBack(FileThumbnailPath(file), false);

        EXPECT_EQ(fromPicture.width, fromFile.width) << size;
        EXPECT_EQ(fromPicture.height, fromFile.height) << size;
        EXPECT_EQ(std::max(fromPicture.width, fromPicture.height), 200) << size;
        // imwrite was given no resolution, so this is checked only for the second thumbnail, which
        // gets 300 from the call.
        EXPECT_NEAR(fromPicture.dpi, 300, 1) << size;
        auto bgr = [](const cv::Mat& m) {
            cv::Mat out = m;
            if (m.channels() == 4) cv::cvtColor(m, out, cv::COLOR_BGRA2BGR);
            return out;
        };
        const cv::Mat a = bgr(fromFile.pixels), b = bgr(fromPicture.pixels);
        ASSERT_EQ(a.type(), b.type());
        // The mean difference per channel value: for 200 x 150 pixels the L1 sum is divided by
        // 90000 and must stay below 4 of 255 levels.
        EXPECT_LT(cv::norm(a, b, cv::NORM_L1) / a.total() / 3, 4.0) << size;
    }
    // An empty picture is refused, and so is a picture whose target name has an unsupported
    // extension.
    EXPECT_FALSE(MakeFileThumbnailFrom(book.filePath("Source/page.jpg"), cv::Mat(), 300, 300));
    EXPECT_FALSE(MakeFileThumbnailFrom(book.filePath("Source/page.gif"), cv::Mat(10, 10, CV_8UC3), 300, 300));
}

}  // namespace
}  // namespace qm
