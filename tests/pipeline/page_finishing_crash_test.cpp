// A page's files are replaced one rename after another. A crash between two renames must
// leave the page recognisable as interrupted (its processed left page still the loading
// picture), so that it is finished again when its book is next opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "pipeline/flow/flat_placeholders.h"
#include "pipeline/flow/page_finishing.h"

namespace qm {
namespace {

// Lets `allowed` renames through; after that the process is "dead": no rename, link or
// unlink happens any more, so nothing is rolled back either.
class CrashAfterRenames : public FileSystemOps {
public:
    explicit CrashAfterRenames(int allowed) : allowed_(allowed) {}
    int Rename(const char* from, const char* to) override {
        if (renames_ >= allowed_) return Dead();
        ++renames_;
        return FileSystemOps::Rename(from, to);
    }
    int Link(const char* from, const char* to) override {
        return crashed ? Dead() : FileSystemOps::Link(from, to);
    }
    int Unlink(const char* path) override { return crashed ? Dead() : FileSystemOps::Unlink(path); }
    bool crashed = false;

private:
    int Dead() {
        crashed = true;
        errno = EIO;
        return -1;
    }
    int allowed_;
    int renames_ = 0;
};

TEST(PageFinishingCrash, ACrashBetweenRenamesLeavesTheLoadingPictureOrEveryPageFile) {
    for (const bool split : {true, false}) {
        int crashes = 0;
        for (int allowed = 0; allowed < 20; ++allowed) {
            SCOPED_TRACE(testing::Message() << (split ? "double" : "single") << " page, renames before the crash: " << allowed);
            QTemporaryDir dir;
            const QString book = dir.path() + "/Book/";
            ASSERT_TRUE(QDir().mkpath(book + "Source"));
            const QString source = book + "Source/20250101_120000_000.jpg";
            codec::CodecError error;
            ASSERT_TRUE(codec::WriteImageFile(source.toStdString(), cv::Mat(300, 400, CV_8UC3, cv::Scalar(200, 180, 160)), 300,
                                              300, 90, error));
            const QString left = ProcessedLeftPath(book, source);
            ASSERT_TRUE(WriteFlatPlaceholder(FlatPlaceholder::Loading, left));

            PageFinishing job;
            job.bookFolder = book;
            job.sourcePath = source;
            job.processType = split ? 0 : 1;
            job.settings.processType = job.processType;
            job.flattener = [](const cv::Mat& photo, const VistrelFlatOptions& options, const std::string&,
                               std::vector<cv::Mat>& pages) {
                const int half = photo.cols / 2;
                pages = options.split ? std::vector<cv::Mat>{photo.colRange(0, half).clone(), photo.colRange(half, photo.cols).clone()}
                                      : std::vector<cv::Mat>{photo.clone()};
                return true;
            };
            CrashAfterRenames ops(allowed);
            PageOutcome outcome;
            {
                ScopedFileSystemOps installed(ops);
                outcome = FinishPage(job);
            }
            QStringList pageFiles{left, PageSourceHalfPath(book, source, PageSide::Left)};
            if (split) pageFiles << ProcessedRightPath(book, source) << PageSourceHalfPath(book, source, PageSide::Right);
            if (!ops.crashed) {
                EXPECT_EQ(outcome.result, 0);
                for (const QString& file : pageFiles) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
                EXPECT_FALSE(HoldsLoadingPicture(left));
                break;
            }
            ++crashes;
            if (HoldsLoadingPicture(left)) continue;  // interrupted: finished again later
            // The left page is only replaced once every other page file is in place.
            for (const QString& file : pageFiles) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        }
        EXPECT_GE(crashes, split ? 3 : 1);  // a crash came before each of the page's renames
    }
}

}  // namespace
}  // namespace qm
