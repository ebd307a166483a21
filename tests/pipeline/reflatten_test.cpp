// Flattening a page again: the old pages and thumbnails go first, the engine runs with
// fingers removed, and each written page gets a numbered colour thumbnail.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imaging/qm/qm.h"
#include "pipeline/finishing/page_reflatten.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {
namespace {

// Creates the parent folders first, so callers can save straight into Source or Processed of an
// empty book.
void Save(const cv::Mat& mat, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QmImagePtr image(qmImageFromMat(mat, 96, 96));
    ASSERT_EQ(qmSaveImage(image.get(), path, 95), QM_OK) << path.toStdString();
}

// Pixels of the stamped number's red in the lower half of a picture.
int RedPixels(const QString& path) {
    QmImagePtr image(qmLoadImage(path));
    // -1 fails both later checks, more than 20 and exactly 0, so an unreadable thumbnail cannot
    // pass as one without a number.
    if (!image) return -1;
    const cv::Mat& m = image->mat;
    int count = 0;
    for (int y = m.rows / 2; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const cv::Vec3b p = m.at<cv::Vec3b>(y, x);  // BGR
            // The test's pages cannot be counted by mistake: the new blue one has red 20 and the
            // old grey one has 128, both below 150.
            if (p[2] > 150 && p[1] < 100 && p[0] < 100) ++count;
        }
    return count;
}

// engineResult is what the fake engine returns and also what ReflattenOnePage must hand back; a
// negative value means failure. A positive addPageIndex expects a number on the thumbnail.
struct Case {
    const char* name;
    bool split;
    int engineResult;
    int addPageIndex;
};

TEST(Reflatten, ReplacesThePagesAndNumbersTheirThumbnails) {
    const Case cases[] = {
        {"double page, numbered", true, 120, 1},
        {"single page, numbered", false, 80, 1},
        {"double page, numbers off", true, 90, 0},
        {"engine failure", true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString book = tmp.path();
        ReflattenPage page{book + "/Source/p.jpg", book + "/Processed/p_left.jpg", book + "/Processed/p_right.jpg",
                           c.split};
        const cv::Mat stale(300, 400, CV_8UC3, cv::Scalar(128, 128, 128));
        Save(stale, page.source);
        // Right-hand files are planted even for a single page, so the test can see that they are
        // removed and not merely never written.
        for (const QString& out : {page.left, page.right}) {
            Save(stale, out);
            Save(stale, PageThumbnailFilePath(book, out));
        }

        VistrelFlatOptions seen;
        // Starts false, so the check also fails if the engine is never called.
        bool leftGoneBeforeEngine = false;
        ReflattenSetup setup;
        setup.bookFolder = book;
        setup.addPageIndex = c.addPageIndex;
        setup.listRowCount = 7;
        setup.engine = [&](const QString&, const QString& left, const QString& right, const VistrelFlatOptions& o) {
            seen = o;
            leftGoneBeforeEngine = !QFileInfo::exists(left) && !QFileInfo::exists(PageThumbnailFilePath(book, left));
            // Fails before writing anything, so any picture found afterwards must be an old one.
            if (c.engineResult < 0) return -1;
            const cv::Mat blue(600, 800, CV_8UC3, cv::Scalar(200, 60, 20));
            Save(blue, left);
            // Follows the option it was given, not the test case, so a wrong split value would
            // also show in which files exist.
            if (o.split) Save(blue, right);
            return c.engineResult;
        };
        EXPECT_EQ(ReflattenOnePage(page, setup), c.engineResult);
        EXPECT_TRUE(seen.removeFinger);
        EXPECT_EQ(seen.split, c.split);
        EXPECT_TRUE(leftGoneBeforeEngine);

        const QString leftThumb = PageThumbnailFilePath(book, page.left);
        const QString rightThumb = PageThumbnailFilePath(book, page.right);
        if (c.engineResult < 0) {
            // No stale picture is left to pass for the new page.
            for (const QString& gone : {page.left, page.right, leftThumb, rightThumb})
                EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
            continue;
        }
        QmImagePtr thumb(qmLoadImage(leftThumb));
        ASSERT_TRUE(thumb);
        EXPECT_EQ(std::max(thumb->mat.cols, thumb->mat.rows), kPageThumbnailSide);
        // Colour thumbnail of the new page, not the grey of the old one.
        const cv::Vec3b corner = thumb->mat.at<cv::Vec3b>(2, 2);
        // Channels are BGR: the new page gives about 200 - 20 = 180, the old grey gives 0. The
        // limit of 100 allows for JPEG and scaling error.
        EXPECT_GT(int(corner[0]) - int(corner[2]), 100);
        if (c.addPageIndex > 0) EXPECT_GT(RedPixels(leftThumb), 20);
        else EXPECT_EQ(RedPixels(leftThumb), 0);
        // For a single page both right-hand files from the earlier flattening must be gone, or the
        // book would show a page that no longer exists.
        EXPECT_EQ(QFileInfo::exists(rightThumb), c.split);
        EXPECT_EQ(QFileInfo::exists(page.right), c.split);
    }
}

}  // namespace
}  // namespace qm
