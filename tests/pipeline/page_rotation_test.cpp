/*
 * Turns page images on disk and checks what became of them, first through the codec functions and
 * then through RotatePageFiles, which turns a page's set of files. The tests write marked pictures
 * into a temporary folder, run the turn and read the files back, comparing size, resolution, bytes
 * and the corner that holds the dark block. The failure tests keep the bytes from before the call,
 * because a refused or failed turn has to leave each of those files exactly as it was.
 */
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imaging/codec/image_codec.h"
#include "imaging/codec/image_rotate.h"
#include "core/base/atomic_file.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/page_rotation.h"
#include "pipeline/finishing/page_thumbnail.h"

namespace qm {
namespace {

using codec::ImageTurn;

// The codec takes std::string paths, so the name goes through Qt's file name encoding, the one
// QFile itself uses for the same file.
std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal
// here.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A grey page with a black block in its top-left corner, so a turn shows where it went.
cv::Mat MarkedPage(cv::Size size) {
    cv::Mat page(size, CV_8UC3, cv::Scalar(200, 200, 200));
    // The block spans a fifth of each side, by integer division: a 600x800 page gets one of
    // 120x160. It touches one corner only, so each turn or flip puts it in a different place.
    page(cv::Rect(0, 0, size.width / 5, size.height / 5)).setTo(cv::Scalar(0, 0, 0));
    return page;
}

// Parent folders are created first, since the page paths lie several levels below the temporary
// folder. A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed
// but runs on.
void Write(const QString& path, const cv::Mat& image, int dpiX = 300, int dpiY = 300) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    codec::CodecError error;
    ASSERT_TRUE(codec::WriteImageFile(Std(path), image, dpiX, dpiY, 92, error)) << error.text;
}

// ASSERT macros need a void function, so a failed read is recorded with EXPECT_TRUE and an empty
// image is returned, whose zero size then fails the caller's size checks.
codec::DecodedImage Read(const QString& path) {
    codec::CodecError error;
    auto image = codec::ReadImageFile(Std(path), error);
    EXPECT_TRUE(image) << error.text;
    return image ? *image : codec::DecodedImage{};
}

// Which corner holds the dark block: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
int DarkCorner(const cv::Mat& image) {
    const int w = image.cols, h = image.rows;
    // Each probe lies a twentieth of the side in from its corner, well inside a block that covers
    // a fifth. For 300x200 they are (15,10), (284,10), (284,189) and (15,189), while the top-left
    // block covers 60x40.
    const cv::Point probes[] = {{w / 20, h / 20}, {w - 1 - w / 20, h / 20}, {w - 1 - w / 20, h - 1 - h / 20},
                                {w / 20, h - 1 - h / 20}};
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3b p = image.at<cv::Vec3b>(probes[i]);
        // The limit of 60 leaves room for JPEG error around black and stays far from the grey of
        // 200. The result is -1 when no corner is dark.
        if (p[0] < 60 && p[1] < 60 && p[2] < 60) return i;
    }
    return -1;
}

TEST(ImageRotate, QuarterTurnsSwapTheSidesMoveTheContentAndKeepTheResolution) {
    struct Case {
        const char* name;
        cv::Size size;
        ImageTurn turn;
        int dpiX, dpiY;
        int corner;  // where the top-left block ends up
    };
    // 3000 divides by 8 but not by 16 (187.5), while 2304 is 144 times 16 and 3456 is 216 times
    // 16, so the two large JPEGs take different paths. The PNG has odd sides, which shows up a
    // size that is off by one after the swap.
    const Case cases[] = {
        // Not whole JPEG blocks across: decoded, turned and encoded.
        {"a.jpg", {3000, 2000}, ImageTurn::Left90, 300, 300, 3},
        // Whole blocks: the coded data is turned.
        {"b.jpg", {2304, 3456}, ImageTurn::Right90, 400, 400, 1},
        {"c.png", {301, 199}, ImageTurn::Right90, 150, 300, 1},
        {"d.jpg", {640, 480}, ImageTurn::Left90, 200, 100, 3},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(c.name);
        Write(path, MarkedPage(c.size), c.dpiX, c.dpiY);
        codec::CodecError error;
        ASSERT_TRUE(codec::RotateImageFile(Std(path), c.turn, error)) << error.text;
        const codec::DecodedImage turned = Read(path);
        EXPECT_EQ(turned.pixels.cols, c.size.height);
        EXPECT_EQ(turned.pixels.rows, c.size.width);
        EXPECT_EQ(DarkCorner(turned.pixels), c.corner);
        // The resolution follows the axes: 200 by 100 must come back as 100 by 200. Only the cases
        // with unequal values, c.png and d.jpg, can reveal a missing swap.
        EXPECT_EQ(turned.dpiX, c.dpiY);
        EXPECT_EQ(turned.dpiY, c.dpiX);
    }
}

TEST(ImageRotate, TurnsAndFlipsMoveTheCornerAndOnlyQuarterTurnsSwapSidesAndResolution) {
    struct Case {
        ImageTurn turn;
        cv::Size size;
        int corner;  // where the top-left block ends up
    };
    // The expected sizes start from a 300x200 page. UpsideDown is a top-to-bottom flip, not a half
    // turn: the block stays on the left and lands in corner 3, whereas Half takes it to the
    // opposite corner, 2.
    const Case cases[] = {
        {ImageTurn::Left90, {200, 300}, 3},  // counter-clockwise: the top edge becomes the left edge
        {ImageTurn::Right90, {200, 300}, 1},
        {ImageTurn::UpsideDown, {300, 200}, 3},
        {ImageTurn::Mirror, {300, 200}, 1},
        {ImageTurn::Half, {300, 200}, 2},
    };
    QTemporaryDir tmp;
    const cv::Mat page = MarkedPage({300, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.turn));
        const cv::Mat turned = codec::TurnPixels(page, c.turn);
        EXPECT_EQ(turned.size(), c.size);
        EXPECT_EQ(DarkCorner(turned), c.corner);
        // The same through a file that must be decoded (a PNG): the resolution follows the axes.
        const QString path = tmp.filePath("page.png");
        // The file is turned in place, so it is written afresh for each case; otherwise the turns
        // would add up.
        Write(path, page, 150, 300);
        codec::CodecError error;
        ASSERT_TRUE(codec::RotateImageFile(Std(path), c.turn, error)) << error.text;
        const codec::DecodedImage file = Read(path);
        // PNG loses nothing, so the file must match the turned pixels exactly, with no tolerance.
        EXPECT_EQ(cv::norm(file.pixels, turned, cv::NORM_INF), 0.0);
        // The page is not square, so a changed size marks a quarter turn. Only then does 150 by
        // 300 become 300 by 150.
        const bool quarter = c.size != page.size();
        EXPECT_EQ(file.dpiX, quarter ? 300 : 150);
        EXPECT_EQ(file.dpiY, quarter ? 150 : 300);
    }
}

TEST(ImageRotate, AJpegOfWholeBlocksTurnsWithoutLoss) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("page.jpg");
    cv::Mat page = MarkedPage({2304, 3456});
    cv::randu(page(cv::Rect(800, 800, 600, 600)), 0, 255);  // fine detail a re-encode would blur
    Write(path, page);
    // The reference is the decoded file, not the drawn page, because the first encoding already
    // loses detail. Only what the two turns add is measured.
    const cv::Mat before = Read(path).pixels;
    codec::CodecError error;
    ASSERT_TRUE(codec::RotateImageFile(Std(path), ImageTurn::Left90, error)) << error.text;
    // Left then right cancel out, so the pixels can be compared in place; a single differing value
    // makes the maximum norm non-zero.
    ASSERT_TRUE(codec::RotateImageFile(Std(path), ImageTurn::Right90, error)) << error.text;
    const cv::Mat after = Read(path).pixels;
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(cv::norm(before, after, cv::NORM_INF), 0.0);
}

TEST(ImageRotate, UnreadableFilesAreRefusedAndLeftAlone) {
    QTemporaryDir tmp;
    const QString broken = tmp.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes QFile's buffer, so the codec sees the whole content.
    f.close();
    codec::CodecError error;
    EXPECT_FALSE(codec::RotateImageFile(Std(broken), ImageTurn::Left90, error));
    EXPECT_FALSE(error.text.empty());
    EXPECT_EQ(ReadAll(broken), QByteArray("not a picture"));
    EXPECT_FALSE(codec::RotateImageFile(Std(tmp.filePath("missing.jpg")), ImageTurn::Left90, error));
}

// Files turned together come out as each turned alone, also where some share their
// content (turned once) and others differ only in the file type; the first file that
// cannot be read, in the given order, is the one reported.
TEST(ImageRotate, FilesTurnedTogetherComeOutAsEachTurnedAlone) {
    QTemporaryDir tmp;
    const cv::Mat page = MarkedPage({640, 480});
    cv::Mat other = MarkedPage({640, 480});
    // A second dark block in the bottom-right corner gives b other content than a at the same size
    // and file type.
    other(cv::Rect(600, 440, 40, 40)).setTo(cv::Scalar(0, 0, 0));
    const QString a = tmp.filePath("a.jpg"), copy = tmp.filePath("copy.jpg"), b = tmp.filePath("b.jpg"),
                  png = tmp.filePath("c.png");
    Write(a, page, 300, 150);
    ASSERT_TRUE(QFile::copy(a, copy));
    Write(b, other);
    Write(png, page);
    // The copy does not stand next to its original, so shared content has to be recognised across
    // the list and each result still has to land at its own index.
    const std::vector<std::string> paths = {Std(a), Std(b), Std(copy), Std(png)};
    std::vector<std::vector<std::uint8_t>> together;
    codec::CodecError error;
    ASSERT_TRUE(codec::RotateImagesBytes(paths, ImageTurn::Right90, together, error)) << error.text;
    ASSERT_EQ(together.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        std::vector<std::uint8_t> alone;
        ASSERT_TRUE(codec::RotateImageBytes(paths[i], ImageTurn::Right90, alone, error)) << error.text;
        // The single turn reads the same paths again after the joint one. Had the joint call
        // written its results back to disk, this file would be turned twice and the bytes would
        // differ.
        EXPECT_EQ(together[i], alone);
    }
    // Files with different content must not be given one shared result.
    EXPECT_NE(together[0], together[1]);

    const std::vector<std::string> withBroken = {Std(a), Std(tmp.filePath("missing.jpg")), Std(a)};
    EXPECT_FALSE(codec::RotateImagesBytes(withBroken, ImageTurn::Left90, together, error));
    EXPECT_NE(error.text.find("missing.jpg"), std::string::npos) << error.text;
    // The vector still holds the four results of the successful call, so this shows that a failure
    // empties it rather than leaving old images behind.
    EXPECT_TRUE(together.empty());
}

// The members are initialised in the order they are declared, and each path builds on the one
// before, so tmp must stay first and book before page. The folder and its files go when the object
// is destroyed.
struct PageFiles {
    QTemporaryDir tmp;
    QString book = tmp.filePath("Book");
    QString page = book + "/Source/0001.jpg";
    QString Processed(PageSide side) const { return PageProcessedPath(book, page, side); }
    QString SourceHalf(PageSide side) const { return PageSourceHalfPath(book, page, side); }
    QString Thumbnail(PageSide side) const { return PageThumbnailPath(book, page, PageFolderKind::Processed, side); }
};

TEST(PageRotation, BothHalvesTheirColourCopiesAndThumbnailsTurnTheCameraPhotoStays) {
    PageFiles files;
    Write(files.page, MarkedPage({1200, 800}));
    for (PageSide side : {PageSide::Left, PageSide::Right}) {
        Write(files.Processed(side), MarkedPage({600, 800}));
        Write(files.SourceHalf(side), MarkedPage({600, 800}));
    }
    // keptSource is not set in this test, so the photo must keep its exact bytes although the
    // files derived from it turn.
    const QByteArray photo = ReadAll(files.page);
    PageRotation rotation{files.book, files.page, ImageTurn::Left90};
    EXPECT_EQ(RotatePageFiles(rotation), PageRotationResult::Turned);
    for (PageSide side : {PageSide::Left, PageSide::Right}) {
        for (const QString& path : {files.Processed(side), files.SourceHalf(side)}) {
            SCOPED_TRACE(path.toStdString());
            const cv::Mat turned = Read(path).pixels;
            EXPECT_EQ(turned.size(), cv::Size(800, 600));
            EXPECT_EQ(DarkCorner(turned), 3);
        }
        // No thumbnail was written beforehand, so the call itself must have made this one. The
        // turned half is 800x600, hence wider than high; one made from the unturned 600x800 half
        // would be upright.
        const cv::Mat thumbnail = Read(files.Thumbnail(side)).pixels;
        EXPECT_GT(thumbnail.cols, thumbnail.rows) << "the thumbnail is made from the turned page";
    }
    EXPECT_EQ(ReadAll(files.page), photo);
}

TEST(PageRotation, AnUnsplitPageTurnsItsOnlyHalfAndAKeptSourceTurnsItsSource) {
    PageFiles files;
    Write(files.page, MarkedPage({1200, 800}));
    Write(files.Processed(PageSide::Left), MarkedPage({1200, 800}));
    Write(files.Processed(PageSide::Whole), MarkedPage({1200, 800}));
    PageRotation rotation{files.book, files.page, ImageTurn::Right90};
    // With this flag the file at the page path turns along with the processed ones. No source
    // halves are written here, and their absence must not keep the result from being Turned.
    rotation.keptSource = true;
    EXPECT_EQ(RotatePageFiles(rotation), PageRotationResult::Turned);
    for (const QString& path : {files.Processed(PageSide::Left), files.Processed(PageSide::Whole), files.page})
        EXPECT_EQ(Read(path).pixels.size(), cv::Size(800, 1200)) << path.toStdString();
    // A half that did not exist must not come into being through the turn.
    EXPECT_FALSE(QFileInfo::exists(files.Processed(PageSide::Right)));
}

TEST(PageRotation, OneUnreadableFileLeavesEveryFileAsItWas) {
    PageFiles files;
    Write(files.Processed(PageSide::Left), MarkedPage({600, 800}));
    QDir().mkpath(QFileInfo(files.Processed(PageSide::Right)).absolutePath());
    QFile broken(files.Processed(PageSide::Right));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xd8 cut short");
    broken.close();
    const QByteArray left = ReadAll(files.Processed(PageSide::Left));
    PageRotation rotation{files.book, files.page, ImageTurn::Left90};
    // The left half could be turned on its own, but the page turns as a whole or not at all: one
    // unreadable half means that neither is replaced.
    EXPECT_EQ(RotatePageFiles(rotation), PageRotationResult::Failed);
    EXPECT_EQ(ReadAll(files.Processed(PageSide::Left)), left);

    // Nothing is written for this second page, and having no files to turn is reported apart from
    // failing to turn them.
    PageFiles empty;
    EXPECT_EQ(RotatePageFiles({empty.book, empty.page, ImageTurn::Left90}), PageRotationResult::NoFiles);
}

// A disk that fills up while the turned files are synced: the page stays as it was, and
// so do the thumbnails that were made meanwhile from the turned content.
TEST(PageRotation, AFailedWriteLeavesThePageAndItsThumbnailsAsTheyWere) {
    // Only the sync step fails, in the manner of fsync: -1 with the reason in errno. The other
    // operations keep their base behaviour, so the failure comes late, after work has been done.
    struct FullDisk : FileSystemOps {
        int Sync(int) override {
            errno = ENOSPC;
            return -1;
        }
    };
    PageFiles files;
    std::vector<QString> paths;
    for (PageSide side : {PageSide::Left, PageSide::Right}) {
        Write(files.Processed(side), MarkedPage({600, 800}));
        Write(files.SourceHalf(side), MarkedPage({600, 800}));
        // The thumbnails must exist before the turn, or there would be no earlier content to
        // compare them with.
        ASSERT_TRUE(MakeThumbnail(files.book, files.Processed(side), 1, -1, 0, 0));
        paths.insert(paths.end(), {files.Processed(side), files.SourceHalf(side), files.Thumbnail(side)});
    }
    std::vector<QByteArray> before;
    for (const QString& path : paths) before.push_back(ReadAll(path));
    FullDisk full;
    QString error;
    {
        // The failing operations are in force only inside this block. They are held in full,
        // declared outside it, which therefore outlives the scope that uses them.
        ScopedFileSystemOps scoped(full);
        EXPECT_EQ(RotatePageFiles({files.book, files.page, ImageTurn::Left90}, &error), PageRotationResult::Failed);
    }
    EXPECT_FALSE(error.isEmpty());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadAll(paths[i]), before[i]) << paths[i].toStdString();
}

}  // namespace
}  // namespace qm
