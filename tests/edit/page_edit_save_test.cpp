// Writing an edited view back into the page's files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/file_thumbnail.h"
#include "pipeline/edit/page_edit_save.h"
#include "paper_fixture.h"

namespace qm {
namespace {

// Each test gets its own fixture, and so a fresh book folder that earlier tests have not edited.
class EditSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.path();
        ASSERT_TRUE(QDir(book).mkpath("Source") && QDir(book).mkpath("Processed"));
        Write(book + "/Source/20261214.jpg", {640, 480}, 300);
        Write(book + "/Processed/20261214_left.jpg", {320, 480}, 300);
        Write(book + "/Processed/20261214_right.jpg", {320, 480}, 300);
        // A page imported from PNG files.
        Write(book + "/Source/imported.png", {640, 480}, 150);
        // The left page has 200 dpi and its source 150, so a save that took the resolution from
        // the wrong file would show.
        Write(book + "/Processed/imported_left.png", {320, 480}, 200);
    }
    static void Write(const QString& path, cv::Size size, int dpi) {
        // A failed ASSERT returns from this helper, not from SetUp, but GoogleTest still skips the
        // test body after a fatal failure in SetUp.
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile(path.toStdString(), edit::testing::PlainPaper(size), dpi, dpi, 90, error));
    }
    static std::optional<codec::DecodedImage> Read(const QString& path) {
        codec::CodecError error;
        return codec::ReadImageFile(path.toStdString(), error);
    }
    // A file that cannot be opened gives an empty array instead of a failure.
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString book;
    // The folder in this path is not the book's. The tests expect the save to land in `book`, so
    // what counts here is the file name.
    const QString pagePath = QStringLiteral("C:/old/place/Source/20261214.jpg");
};

TEST_F(EditSave, EachViewReplacesItsFileKeepingTheResolutionAndRebuildsTheThumbnail) {
    struct Case { QString page; int view; const char* file; int dpi; codec::ImageFileType type; };
    const QString imported = QStringLiteral("/somewhere/imported.png");
    // View 0 goes to the file in Source, view 1 to the `_left` file and view 2 to the `_right`
    // file in Processed, with the extension kept. The cases write to five different files, so none
    // depends on the one before.
    const Case cases[] = {{pagePath, 0, "/Source/20261214.jpg", 300, codec::ImageFileType::Jpeg},
                          {pagePath, 1, "/Processed/20261214_left.jpg", 300, codec::ImageFileType::Jpeg},
                          {pagePath, 2, "/Processed/20261214_right.jpg", 300, codec::ImageFileType::Jpeg},
                          {imported, 0, "/Source/imported.png", 150, codec::ImageFileType::Png},
                          {imported, 1, "/Processed/imported_left.png", 200, codec::ImageFileType::Png}};
    for (const Case& c : cases) {
        const QString target = book + c.file;
        // Another seed and a new shape set this picture apart from what SetUp wrote, so the size
        // checks below cannot pass on the old file.
        const cv::Mat edited = edit::testing::PlainPaper({480, 640}, 11);  // turned: taller now
        const EditSaveOutcome outcome = SavePageEditFile(c.view, book, c.page, edited);
        ASSERT_EQ(outcome.result, EditSaveResult::Saved) << c.view << outcome.error.toStdString();
        EXPECT_EQ(outcome.path, target);
        const auto saved = Read(target);
        ASSERT_TRUE(saved) << c.view;
        EXPECT_EQ(saved->fullSize, cv::Size(480, 640)) << c.view;
        EXPECT_EQ(saved->dpiX, c.dpi) << c.view;
        EXPECT_EQ(saved->dpiY, c.dpi) << c.view;
        EXPECT_EQ(saved->type, c.type) << c.view;
        EXPECT_TRUE(outcome.thumbnailMade) << c.view;
        const auto thumbnail = Read(FileThumbnailPath(target));
        ASSERT_TRUE(thumbnail) << c.view;
        // The longer side, 640, shrinks to 200, a factor of 0.3125, which takes 480 to 150. A
        // thumbnail of the old 640 x 480 page would be 200 x 150.
        EXPECT_EQ(thumbnail->fullSize, cv::Size(150, 200)) << c.view << ": the new shape, longer side 200";
    }
    // No temporary file is left beside the pages.
    EXPECT_EQ(QDir(book + "/Source").entryList(QDir::Files).size(), 2);
    // The counts are the two and three files SetUp made, so a visible thumbnail or temporary file
    // put directly into these folders would fail the check too.
    EXPECT_EQ(QDir(book + "/Processed").entryList(QDir::Files).size(), 3);
}

TEST_F(EditSave, AGivenResolutionWinsOverTheFilesOwn) {
    // The two trailing arguments are the horizontal and vertical dpi. The file on disk has 300,
    // and the calls that leave them out keep the file's own value.
    ASSERT_EQ(SavePageEditFile(1, book, pagePath, edit::testing::PlainPaper({100, 100}), 400, 400).result,
              EditSaveResult::Saved);
    EXPECT_EQ(Read(book + "/Processed/20261214_left.jpg")->dpiX, 400);
}

TEST_F(EditSave, NothingIsWrittenWithoutAPictureAViewOrThePageFile) {
    const QString source = book + "/Source/20261214.jpg";
    const QByteArray before = Bytes(source);
    // The refusals have separate results: an empty picture is NoImage, and a view outside 0 to 2
    // is BadView. The byte comparison below shows that the source file was not touched by them.
    EXPECT_EQ(SavePageEditFile(0, book, pagePath, cv::Mat()).result, EditSaveResult::NoImage);
    EXPECT_EQ(SavePageEditFile(3, book, pagePath, edit::testing::PlainPaper({10, 10})).result, EditSaveResult::BadView);
    EXPECT_EQ(SavePageEditFile(-1, book, pagePath, edit::testing::PlainPaper({10, 10})).result, EditSaveResult::BadView);
    EXPECT_EQ(Bytes(source), before);

    // The right page was deleted while the editor was open: reported, not written anew.
    const QString right = book + "/Processed/20261214_right.jpg";
    ASSERT_TRUE(QFile::remove(right));
    const EditSaveOutcome outcome = SavePageEditFile(2, book, pagePath, edit::testing::PlainPaper({10, 10}));
    EXPECT_EQ(outcome.result, EditSaveResult::PageMissing);
    EXPECT_FALSE(outcome.error.isEmpty());
    // A save replaces an existing page and does not create one, so the deleted file must still be
    // absent.
    EXPECT_FALSE(QFileInfo::exists(right));
}

// A disk that fails on the rename: the old page stays byte for byte.
class FailingRename : public FileSystemOps {
public:
    // Rename is the one operation replaced; the others keep the base class behaviour, so the save
    // gets as far as putting the new file in place. errno is set because a real failing rename
    // reports its reason there.
    int Rename(const char*, const char*) override {
        errno = ENOSPC;
        return -1;
    }
};

TEST_F(EditSave, AFailedWriteLeavesTheOldPageWhole) {
    const QString source = book + "/Source/20261214.jpg";
    const QByteArray before = Bytes(source);
    FailingRename failing;
    EditSaveOutcome outcome;
    {
        // `failing` is declared outside the block so that it outlives the scope object that refers
        // to it. The block ends before the checks, so the failing operations cover just the save.
        ScopedFileSystemOps scoped(failing);
        outcome = SavePageEditFile(0, book, pagePath, edit::testing::PlainPaper({300, 200}, 3));
    }
    EXPECT_EQ(outcome.result, EditSaveResult::WriteFailed);
    EXPECT_FALSE(outcome.error.isEmpty());
    // The attempted picture has another size and seed, so equal bytes prove that none of it
    // reached the page.
    EXPECT_EQ(Bytes(source), before);
    EXPECT_EQ(QDir(book + "/Source").entryList(QDir::Files).size(), 2) << "no temporary file left";
}

}  // namespace
}  // namespace qm
