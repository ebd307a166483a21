// The engine's page files: a failed two-page write never costs a page that was there.
#include "imaging/engine/image_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

#include "../base/failing_file_ops.h"
#include "test_support.h"

namespace qm::engine {
namespace {

using qm::testing::FailingFileOps;
using qm::testing::FileStep;

// Writes page images in pairs while a substitute file layer makes one chosen file call fail, then
// compares the files on disk with their bytes from before. The first test walks through a table of
// failure points, once with earlier pages present and once without. The second checks that the
// resolution survives a round trip and that one file may not be named twice.
std::vector<char> Read(const std::string& path) { return qmtest::readBytes(path); }

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// One place to fail: the kind of file call, which occurrence of it counting from 1, and whether
// the file layer has to do without links.
struct Point {
    FileStep step;
    int call;
    bool noLinks;
};

// Flattening a page again writes both halves over the earlier ones; splitting it for the
// first time writes two new files. Whatever call fails, the earlier halves stay byte for
// byte and no half-written page appears.
TEST(PageFiles, AFailedTwoPageWriteLeavesTheOldPagesByteForByte) {
    QTemporaryDir dir;
    const std::string left = dir.filePath("0001_left.jpg").toStdString();
    const std::string right = dir.filePath("0001_right.jpg").toStdString();
    // Old and new pages differ in size and channels, so a replaced file cannot pass for the old
    // one.
    const cv::Mat oldLeft = qmtest::patternImage(120, 160, 3), oldRight = qmtest::patternImage(110, 160, 3);
    const std::vector<PageFile> newPages = {{left, qmtest::patternImage(100, 150, 1)},
                                            {right, qmtest::patternImage(90, 150, 1)}};
    std::vector<Point> points;
    // 2 link modes × 5 steps × 2 calls give 20 points, and the two below make 22. With and without
    // earlier pages that is 44 runs.
    for (bool noLinks : {false, true})
        for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Sync, FileStep::Close, FileStep::Rename})
            for (int call : {1, 2}) points.push_back({step, call, noLinks});
    points.push_back({FileStep::Rename, 3, true});  // without links: two renames aside, then the pages
    points.push_back({FileStep::Rename, 4, true});

    for (bool hadPages : {true, false}) {
        for (const Point& p : points) {
            SCOPED_TRACE(std::string(qm::testing::FileStepName(p.step)) + " #" + std::to_string(p.call) +
                         (p.noLinks ? " without links" : "") + (hadPages ? ", pages there" : ", new pages"));
            // Every run starts from an empty folder, whatever the one before left under these
            // names.
            QFile::remove(QString::fromStdString(left));
            QFile::remove(QString::fromStdString(right));
            if (hadPages) {
                ASSERT_TRUE(WritePageImages({{left, oldLeft}, {right, oldRight}}, 300, 300));
            }
            // A missing file reads as an empty vector, so the byte comparisons below hold for new
            // pages too.
            const std::vector<char> leftBefore = Read(left), rightBefore = Read(right);

            FailingFileOps ops(p.step, p.call);
            ops.noLinks = p.noLinks;
            // Installed after the old pages are written, so that those calls are not counted
            // towards the failure point.
            ScopedFileSystemOps installed(ops);
            std::string error;
            const bool written = WritePageImages(newPages, 400, 400, &error);
            if (!ops.failed) {  // fewer calls than the point (no old files to keep aside)
                EXPECT_TRUE(written) << error;
                continue;
            }
            EXPECT_FALSE(written);
            // The reason given by the system must reach the caller's message, not just the fact of
            // failure.
            EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
            EXPECT_EQ(Exists(left), hadPages);
            EXPECT_EQ(Exists(right), hadPages);
            EXPECT_EQ(Read(left), leftBefore);
            EXPECT_EQ(Read(right), rightBefore);
            // Hidden files are counted as well, so a temporary or set-aside copy left behind fails
            // the test.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), hadPages ? 2 : 0);
        }
    }
}

TEST(PageFiles, PagesKeepTheirResolutionAndTwoNamesForOneFileAreRefused) {
    QTemporaryDir dir;
    const std::string left = dir.filePath("L.png").toStdString();
    std::string error;
    ASSERT_TRUE(WritePageImages({{left, qmtest::patternImage(50, 40, 3)}}, 400, 400, &error)) << error;
    const auto page = ReadPageImage(left, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_EQ(page->dpiX, 400);
    EXPECT_EQ(page->dpiY, 400);
    const std::vector<char> before = Read(left);
    // A different string for the same file. A plain comparison of the names would miss it, and the
    // second page would replace the first.
    const std::string sameFile = dir.filePath("./L.png").toStdString();
    EXPECT_FALSE(WritePageImages({{left, qmtest::patternImage(20, 20, 3)}, {sameFile, qmtest::patternImage(20, 20, 3)}},
                                 300, 300, &error));
    EXPECT_EQ(Read(left), before);
}

}  // namespace
}  // namespace qm::engine
