/*
 * Builds book folders on disk for the batch tests and reads their files back. AddPage draws one
 * marked picture per half, joins the two into the whole page, then writes the kept copies as drawn
 * and the processed files at half brightness. The path helpers name those same files, so the tests
 * and AddPage agree on the layout.
 */
#include "batch_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/page_thumbnail.h"

namespace qm::test {

cv::Mat MarkedPicture(cv::Size size, int channels) {
    cv::Mat picture(size, CV_8UC3);
    // Blue runs from 150 to at most 229 and green from 170 to at most 229, since x and y stay
    // below the size. Nothing wraps in a uchar, and the block of 20, 30, 40 stays clearly darker.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(150 + 80 * x / size.width), uchar(170 + 60 * y / size.height), 200);
    cv::rectangle(picture, cv::Rect(0, 0, size.width / 4, size.height / 4), cv::Scalar(20, 30, 40), cv::FILLED);
    if (channels == 1) cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
    return picture;
}

cv::Mat ReadPicture(const QString& path) {
    codec::CodecError error;
    auto decoded = codec::ReadImageFile(QFile::encodeName(path).toStdString(), error);
    // EXPECT rather than ASSERT, because ASSERT needs a void function. After a failed read the
    // caller goes on with an empty Mat.
    EXPECT_TRUE(decoded) << error.text;
    return decoded ? decoded->pixels : cv::Mat();
}

void WritePicture(const QString& path, const cv::Mat& picture, int dpiX, int dpiY) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    codec::CodecError error;
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(codec::WriteImageFile(QFile::encodeName(path).toStdString(), picture, dpiX, dpiY, 92, error))
        << error.text;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

BatchPage BatchBook::AddPage(const QString& name, cv::Size half, bool split, int colourCode) {
    const BatchPage page{Folder() + "/Source/" + name + ".jpg", colourCode};
    const cv::Mat left = MarkedPicture(half), right = MarkedPicture(half);
    cv::Mat whole;
    cv::hconcat(left, right, whole);
    WritePicture(PageSourcePath(Folder(), page.path), whole);
    // The processed files are a darker version of the kept copies.
    auto processed = [](const cv::Mat& m) {
        cv::Mat dark;
        // The -1 keeps the pixel type; a value of 200 becomes 100.
        m.convertTo(dark, -1, 0.5);
        return dark;
    };
    WritePicture(PageProcessedPath(Folder(), page.path, PageSide::Whole), processed(whole));
    WritePicture(Kept(page, PageSide::Left), left);
    WritePicture(Processed(page, PageSide::Left), processed(left));
    if (split) {
        WritePicture(Kept(page, PageSide::Right), right);
        WritePicture(Processed(page, PageSide::Right), processed(right));
    }
    return page;
}

QString BatchBook::Processed(const BatchPage& page, PageSide side) const {
    return PageProcessedPath(Folder(), page.path, side);
}
QString BatchBook::Kept(const BatchPage& page, PageSide side) const {
    // The whole page has no separate half file: its kept copy is the source itself.
    return side == PageSide::Whole ? PageSourcePath(Folder(), page.path) : PageSourceHalfPath(Folder(), page.path, side);
}
QString BatchBook::Thumbnail(const BatchPage& page, PageSide side) const {
    return PageThumbnailFilePath(Folder(), Processed(page, side));
}

BatchSetup BatchBook::Setup(int mode) const {
    BatchSetup setup;
    setup.bookFolder = Folder();
    setup.mode = mode;
    return setup;
}

}  // namespace qm::test
