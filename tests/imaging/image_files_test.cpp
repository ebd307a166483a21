// Image files: formats, resolution round trip, quality, and bad input.
#include "imaging/qm/qm.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <QFile>

using namespace qmtest;

namespace {

// The extension is both the file suffix and part of the test name, and its case is kept, so JPEG
// also covers upper-case suffixes. The lossless flag chooses between exact and approximate
// comparison.
struct FormatCase {
    const char* extension;
    int channels;
    bool lossless;
};

// Each case gets a fresh fixture and so its own directory, which is removed with it. Cases sharing
// a suffix cannot read each other's files.
class ImageRoundTrip : public ::testing::TestWithParam<FormatCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(ImageRoundTrip, KeepsPixelsChannelsAndResolution)
{
    const FormatCase c = GetParam();
    ASSERT_TRUE(dir.isValid());
    // The odd size exposes row padding mistakes: a BMP row of 161 × 3 = 483 bytes is padded to
    // 484, and JPEG blocks do not divide it evenly.
    const cv::Mat picture = patternImage(161, 97, c.channels);
    ImagePtr image(qmImageFromMat(picture));
    ASSERT_TRUE(image);
    // Different values per axis reveal a swap. PNG and BMP store whole pixels per metre, so 400
    // dpi becomes 15748, which converts back to 399.999; the exact checks below pass only if
    // loading rounds.
    ASSERT_EQ(qmSetImageProperty(image.get(), QM_IMAGE_DPI_X, 400), QM_OK);
    ASSERT_EQ(qmSetImageProperty(image.get(), QM_IMAGE_DPI_Y, 300), QM_OK);

    const std::string path = dir.filePath(QString("page.") + c.extension).toStdString();
    ASSERT_EQ(qmSaveImage(image.get(), path.c_str()), QM_OK) << qmGetLastError();
    ImagePtr loaded(qmLoadImage(path.c_str()));
    ASSERT_TRUE(loaded) << qmGetLastError();

    EXPECT_EQ(qmGetImageProperty(loaded.get(), QM_IMAGE_WIDTH), 161);
    EXPECT_EQ(qmGetImageProperty(loaded.get(), QM_IMAGE_HEIGHT), 97);
    EXPECT_EQ(qmGetImageProperty(loaded.get(), QM_IMAGE_CHANNELS), c.channels);
    EXPECT_EQ(qmGetImageProperty(loaded.get(), QM_IMAGE_DPI_X), 400);
    EXPECT_EQ(qmGetImageProperty(loaded.get(), QM_IMAGE_DPI_Y), 300);
    // The infinity norm is the largest single difference, so one wrong sample anywhere fails a
    // lossless format.
    if (c.lossless)
        EXPECT_EQ(cv::norm(loaded->mat, picture, cv::NORM_INF), 0.0);
    else
        // The hard-edged colour blocks lose some detail to chroma subsampling; a
        // channel swap or a shifted image would be far above this.
        EXPECT_LT(meanAbsDiff(loaded->mat, picture), 12.0);
}

// The channel count is part of the name because png and bmp occur twice and names in a suite must
// be unique, for example png_3ch and png_1ch.
INSTANTIATE_TEST_SUITE_P(Formats, ImageRoundTrip,
                         ::testing::Values(FormatCase{"jpg", 3, false}, FormatCase{"JPEG", 1, false},
                                           FormatCase{"png", 3, true}, FormatCase{"png", 1, true},
                                           FormatCase{"bmp", 3, true}, FormatCase{"bmp", 1, true},
                                           FormatCase{"tif", 3, true}, FormatCase{"tiff", 1, true}),
                         [](const auto& info) {
                             return std::string(info.param.extension) + "_" +
                                    std::to_string(info.param.channels) + "ch";
                         });

TEST(ImageFiles, JpegQualityChangesTheFileAndZeroMeansDefault)
{
    QTemporaryDir dir;
    // One picture serves all the saves, so differences between the files come from the quality
    // alone.
    ImagePtr image(qmImageFromMat(patternImage(400, 300, 3)));
    const std::string low = dir.filePath("low.jpg").toStdString();
    const std::string high = dir.filePath("high.jpg").toStdString();
    const std::string deflt = dir.filePath("default.jpg").toStdString();
    const std::string explicitDefault = dir.filePath("explicit.jpg").toStdString();
    ASSERT_EQ(qmSaveImage(image.get(), low.c_str(), 20), QM_OK);
    ASSERT_EQ(qmSaveImage(image.get(), high.c_str(), 98), QM_OK);
    ASSERT_EQ(qmSaveImage(image.get(), deflt.c_str(), 0), QM_OK);
    ASSERT_EQ(qmSaveImage(image.get(), explicitDefault.c_str(), QM_DEFAULT_JPEG_QUALITY), QM_OK);
    EXPECT_LT(readBytes(low).size(), readBytes(high).size());
    // Equal bytes show that 0 selects the default quality, and also that encoding the same picture
    // twice gives the same file.
    EXPECT_EQ(readBytes(deflt), readBytes(explicitDefault));
    // Quality ends at 100, so this is the first value above the range.
    EXPECT_EQ(qmSaveImage(image.get(), low.c_str(), 101), QM_ERR_ARGUMENT);
}

TEST(ImageFiles, FilesWithoutResolutionGetTheDefaultAndAlphaLiesOnWhite)
{
    QTemporaryDir dir;
    cv::Mat rgba(10, 10, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    // The transparent half is black underneath. Merely dropping the alpha channel would leave it
    // black, so the white expected at column 1 proves blending, while opaque red at column 8 must
    // stay unchanged.
    rgba(cv::Rect(0, 0, 5, 10)).setTo(cv::Scalar(0, 0, 0, 0));  // left half transparent
    const std::string path = dir.filePath("alpha.png").toStdString();
    ASSERT_TRUE(cv::imwrite(path, rgba));  // OpenCV writes no resolution
    ImagePtr image(qmLoadImage(path.c_str()));
    ASSERT_TRUE(image) << qmGetLastError();
    EXPECT_EQ(qmGetImageProperty(image.get(), QM_IMAGE_DPI_X), QM_DEFAULT_DPI);
    EXPECT_EQ(qmGetImageProperty(image.get(), QM_IMAGE_CHANNELS), 3);
    EXPECT_EQ(image->mat.at<cv::Vec3b>(5, 1), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(image->mat.at<cv::Vec3b>(5, 8), cv::Vec3b(0, 0, 255));

    // Sixteen-bit samples must be scaled down: 65535 / 257 = 255 and 32896 / 257 = 128. Clamping
    // without scaling would turn the last channel into 255 and fail.
    cv::Mat deep(8, 8, CV_16UC3, cv::Scalar(65535, 0, 32896));
    const std::string deepPath = dir.filePath("deep.png").toStdString();
    ASSERT_TRUE(cv::imwrite(deepPath, deep));
    ImagePtr deepImage(qmLoadImage(deepPath.c_str()));
    ASSERT_TRUE(deepImage) << qmGetLastError();
    EXPECT_EQ(deepImage->mat.type(), CV_8UC3);
    EXPECT_EQ(deepImage->mat.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 128));
}

TEST(ImageFiles, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ImagePtr image(qmImageFromMat(patternImage(20, 20, 3)));
    // Saving does not create missing folders.
    EXPECT_EQ(qmSaveImage(image.get(), dir.filePath("missing/folder/a.jpg").toStdString().c_str()),
              QM_ERR_FILE);
    EXPECT_STRNE(qmGetLastError(), "");

    // An unsupported suffix has to be refused before the target is opened for writing, or the ten
    // old bytes would be truncated.
    const std::string path = dir.filePath("keep.gif").toStdString();
    writeBytes(path, "GIF89a-old", 10);
    EXPECT_EQ(qmSaveImage(image.get(), path.c_str()), QM_ERR_FORMAT);
    EXPECT_EQ(readBytes(path).size(), 10u);
    EXPECT_EQ(qmSaveImage(nullptr, dir.filePath("x.png").toStdString().c_str()), QM_ERR_ARGUMENT);
}

// Every kind of bad file yields a null handle and a reason, never a crash.
TEST(ImageFiles, BadFilesFailWithAReason)
{
    QTemporaryDir dir;
    auto file = [&](const char* name) { return dir.filePath(name).toStdString(); };
    ImagePtr good(qmImageFromMat(patternImage(64, 48, 3)));
    // Each format gives two cut files, one ending halfway and one after 20 bytes. For PNG the
    // short one stops between the width and height fields of the header.
    for (const char* ext : {"jpg", "png", "bmp", "tif"}) {
        const std::string whole = file((std::string("whole.") + ext).c_str());
        ASSERT_EQ(qmSaveImage(good.get(), whole.c_str()), QM_OK);
        const auto bytes = readBytes(whole);
        writeBytes(file((std::string("half.") + ext).c_str()), bytes.data(), bytes.size() / 2);
        writeBytes(file((std::string("head.") + ext).c_str()), bytes.data(), 20);
    }
    std::vector<char> scrambled = readBytes(file("whole.png"));  // header kept, data broken
    // Inverts every seventh byte from one third onward. The last 16 bytes are spared, which keeps
    // the 12-byte end chunk, so the loader meets a file with a proper start and end but broken
    // contents.
    for (size_t i = scrambled.size() / 3; i < scrambled.size() - 16; i += 7)
        scrambled[i] = char(~scrambled[i]);
    writeBytes(file("scrambled.png"), scrambled.data(), scrambled.size());
    writeBytes(file("empty.png"), "", 0);
    writeBytes(file("garbage.jpg"), "this is not a picture at all", 28);
    // Both copies hold a valid PNG. The first must fail because contents and suffix disagree, the
    // second because the suffix is not supported.
    QFile::copy(QString::fromStdString(file("whole.png")), QString::fromStdString(file("png-named.jpg")));
    QFile::copy(QString::fromStdString(file("whole.png")), QString::fromStdString(file("picture.gif")));

    // A PNG whose header claims 40000 × 10 pixels.
    auto png = readBytes(file("whole.png"));
    // Bytes 16 to 19 hold the big-endian width, and 0x9C40 is 40000. The header checksum is not
    // updated, yet the error must name the size limit, so dimensions have to be checked before
    // decoding complains.
    png[16] = 0; png[17] = 0; png[18] = char(0x9C); png[19] = 0x40;
    writeBytes(file("huge.png"), png.data(), png.size());
    // A complete JPEG whose frame header claims 20000 × 20000 pixels for 64 × 48 of data.
    auto jpeg = readBytes(file("whole.jpg"));
    // Starts after the two-byte start marker and looks for FF C0, the baseline frame header.
    // Length and precision take the next three bytes, so height begins at offset 5 and width at 7;
    // 0x4E20 is 20000.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = char(0x4E); jpeg[i + 6] = 0x20;  // height
            jpeg[i + 7] = char(0x4E); jpeg[i + 8] = 0x20;  // width
            break;
        }
    writeBytes(file("inflated.jpg"), jpeg.data(), jpeg.size());

    // The file huge.png must stay last, because the check after the loop reads the error message
    // it leaves. No step writes missing.png.
    const char* names[] = {"missing.png", "empty.png", "garbage.jpg", "png-named.jpg", "picture.gif",
                           "half.jpg", "half.png", "half.bmp", "half.tif",
                           "head.jpg", "head.png", "head.bmp", "head.tif",
                           "scrambled.png", "inflated.jpg", "huge.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ImagePtr image(qmLoadImage(file(name).c_str()));
        EXPECT_FALSE(image);
        EXPECT_STRNE(qmGetLastError(), "");
    }
    EXPECT_NE(std::string(qmGetLastError()).find("30000"), std::string::npos);
    EXPECT_FALSE(qmLoadImage(static_cast<const char*>(nullptr)));

    // A large blank page compresses to very little and still loads.
    ImagePtr blank(qmImageFromMat(cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(255, 255, 255))));
    ASSERT_EQ(qmSaveImage(blank.get(), file("blank.jpg").c_str()), QM_OK);
    ImagePtr loaded(qmLoadImage(file("blank.jpg").c_str()));
    ASSERT_TRUE(loaded) << qmGetLastError();
    EXPECT_EQ(qmGetImageProperty(loaded.get(), QM_IMAGE_WIDTH), 4000);
}

TEST(ImageHandles, PropertiesCreationAndCloning)
{
    const qmSize size{30, 20};
    ImagePtr colour(qmCreateImage(&size, 3, 0, 0x00102030));  // 0x00BBGGRR
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->mat.at<cv::Vec3b>(0, 0), cv::Vec3b(0x10, 0x20, 0x30));
    // Rows are packed without padding: 30 pixels × 3 channels = 90 bytes.
    EXPECT_EQ(qmGetImageProperty(colour.get(), QM_IMAGE_STRIDE), 90);
    ImagePtr white(qmCreateImage(&size, 1));
    // Without a colour argument the image is white; row 19, column 29 is the last pixel, so the
    // fill reached the end.
    EXPECT_EQ(white->mat.at<uint8_t>(19, 29), 255);
    // The data pointer refers to the image's own pixels, not to a copy.
    EXPECT_EQ(qmGetImageData(white.get()), white->mat.data);

    ImagePtr copy(qmCloneImage(colour.get()));
    // Overwriting the clone must leave the source alone, which a shared cv::Mat buffer would not.
    copy->mat.setTo(cv::Scalar::all(0));
    EXPECT_EQ(colour->mat.at<cv::Vec3b>(0, 0), cv::Vec3b(0x10, 0x20, 0x30));

    // One side just over the limit or equal to zero is enough for a null result, as is a channel
    // count of 2.
    const qmSize tooLarge{QM_MAX_IMAGE_SIDE + 1, 10}, empty{0, 10};
    EXPECT_FALSE(qmCreateImage(&tooLarge, 3));
    EXPECT_FALSE(qmCreateImage(&empty, 3));
    EXPECT_FALSE(qmCreateImage(&size, 2));

    struct SetCase { int property, value, status; };
    // Resolution can be written but must be positive, the width is read-only, and 9 is not a known
    // property.
    for (const SetCase c : {SetCase{QM_IMAGE_DPI_X, 600, QM_OK}, SetCase{QM_IMAGE_DPI_Y, 0, QM_ERR_ARGUMENT},
                            SetCase{QM_IMAGE_WIDTH, 10, QM_ERR_ARGUMENT}, SetCase{9, 1, QM_ERR_ARGUMENT}})
        EXPECT_EQ(qmSetImageProperty(colour.get(), c.property, c.value), c.status) << c.property;
    EXPECT_EQ(qmGetImageProperty(colour.get(), QM_IMAGE_DPI_X), 600);
    // The refused write left the width as it was.
    EXPECT_EQ(qmGetImageProperty(colour.get(), QM_IMAGE_WIDTH), 30);
    // Reads have no status code, so -1 stands for a null image or an unknown property.
    EXPECT_EQ(qmGetImageProperty(nullptr, QM_IMAGE_WIDTH), -1);
    EXPECT_EQ(qmGetImageProperty(colour.get(), 9), -1);
}

}  // namespace
