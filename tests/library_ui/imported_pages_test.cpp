// Pages brought in by folder import go through the image codec: the resolution of the
// file comes along, any supported format is taken whatever its name, and a failed write
// leaves nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

#include "../base/failing_file_ops.h"
#include "imaging/codec/image_codec.h"
#include "library/actions/folder_import.h"
#include "library/actions/node_actions.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"

namespace qm {
namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 20, 30, 400));

// Members are built in declaration order: outputDir needs the path of tmp, so tmp comes first. It
// is also destroyed last, so the temporary folder outlives the tree.
struct ImportedPages : ::testing::Test {
    QTemporaryDir tmp;
    QString outputDir = tmp.path() + "/out";
    BookTree tree{[this] { return outputDir; }};
    BookNode* book = nullptr;
    // A failed ASSERT here makes the framework skip the test body, so the tests can use book
    // without a null check.
    void SetUp() override {
        BookNode* root = CreateRootNode(tree, "Books", kNow);
        ASSERT_TRUE(root);
        book = CreateCategoryAndBook(tree, "History", "Atlas", kNow).book;
        ASSERT_TRUE(book);
        ASSERT_TRUE(QDir().mkpath(tmp.path() + "/in"));
    }
    std::string In(const char* name) const { return QFile::encodeName(tmp.path() + "/in/" + name).toStdString(); }
};

TEST_F(ImportedPages, KeepTheirResolutionInEveryFormat) {
    // cv::Mat takes rows first: this is 60 rows by 80 columns. The size comparison below checks
    // both, so swapped sides would show.
    const cv::Mat picture(60, 80, CV_8UC3, cv::Scalar(30, 140, 220));
    struct Case {
        const char* file;  // a TIFF under a .png name is taken by its content
        const char* writtenAs;
        // Different in every row, so a fixed default or a value left from an earlier page cannot
        // pass the whole table.
        int dpi;
    };
    const Case cases[] = {{"a.jpg", "a.jpg", 400}, {"b.png", "b.png", 300}, {"c.bmp", "c.bmp", 150},
                          {"d.tif", "d.tif", 600}, {"e.png", "e.tiff", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile(In(c.writtenAs), picture, c.dpi, c.dpi, 95, error)) << error.text;
        // Only the last row gets here: the picture is written as e.tiff and renamed to e.png, so
        // content and extension disagree.
        if (std::strcmp(c.file, c.writtenAs) != 0) {
            ASSERT_TRUE(QFile::rename(QString::fromStdString(In(c.writtenAs)), QString::fromStdString(In(c.file))));
        }
        // The book keeps the pages of earlier rows, so the test counts from here and takes the
        // newest page with back().
        const std::size_t before = book->pages.size();
        ASSERT_TRUE(StoreImportedPage(tree, book, QString::fromStdString(In(c.file)), 90));
        ASSERT_EQ(book->pages.size(), before + 1);
        const QString folder = tree.NodeFolderPath(book);
        const QString source = PageSourcePath(folder, book->pages.back()->path);
        const auto page = codec::ReadImageFile(QFile::encodeName(source).toStdString(), error);
        ASSERT_TRUE(page) << error.text;
        EXPECT_EQ(page->dpiX, c.dpi);
        EXPECT_EQ(page->pixels.size(), picture.size());
        // The processed page is the pipeline's to make when the book is opened.
        EXPECT_FALSE(QFileInfo::exists(PageProcessedPath(folder, source, PageSide::Left)));
    }
}

TEST_F(ImportedPages, AFailedWriteStoresNoPageAndNoFile) {
    using qm::testing::FailingFileOps;
    using qm::testing::FileStep;
    codec::CodecError error;
    ASSERT_TRUE(codec::WriteImageFile(In("a.jpg"), cv::Mat(40, 30, CV_8UC3, cv::Scalar(0, 0, 0)), 300, 300, 95, error));
    for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Sync, FileStep::Rename}) {
        {
            SCOPED_TRACE(qm::testing::FileStepName(step));
            FailingFileOps ops(step, 1);
            // Declared after ops and so destroyed before it. The input picture was written
            // earlier, outside the reach of the failing operations.
            ScopedFileSystemOps installed(ops);
            EXPECT_FALSE(StoreImportedPage(tree, book, QString::fromStdString(In("a.jpg")), 90));
            // Shows that the planned failure really happened; a refusal for some other reason
            // would return false as well.
            EXPECT_TRUE(ops.failed);
            EXPECT_TRUE(book->pages.empty());
            const QString folder = tree.NodeFolderPath(book);
            // Hidden files are listed too, so a half-written file under a dot name would count as
            // a leftover.
            EXPECT_TRUE(QDir(folder + "/Source").entryList(QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_TRUE(QDir(folder + "/Processed").entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

}  // namespace
}  // namespace qm
