/*
 * Checks the folder and path rules of a book: creation runs on disk inside a temporary directory
 * that removes itself, while the other paths are only compared as text. BookFixedFolders gives the
 * list that CreateBookFolders is then checked against.
 */
#include "library/paths/book_folders.h"
#include "core/base/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(BookFolders, CreatesTheFourFixedFoldersWithMissingParents) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Neither Books nor the non-ASCII folder below it exists yet, so both parents have to be
    // created too.
    const QString book = root.filePath(QStringLiteral("Books/分类/Book One"));
    EXPECT_EQ(BookFixedFolders(book),
              QStringList({book + "/Source", book + "/Source/PXThumbnail", book + "/Processed",
                           book + "/Processed/PXThumbnail"}));
    EXPECT_TRUE(CreateBookFolders(book));
    for (const QString& folder : BookFixedFolders(book)) EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_FALSE(QFileInfo(book + "/Source/LaserSource").exists());  // made only when a laser capture needs it
    EXPECT_TRUE(CreateBookFolders(book)) << "existing folders are fine";
}

TEST(BookFolders, FailureIsReportedAndHarmless) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString blocker = root.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    EXPECT_FALSE(CreateBookFolders(blocker));  // a file where the book folder should be
    EXPECT_FALSE(CreateBookFolders(QString()));
    // The same QFile is opened again to show that the failed call left the blocking file's content
    // alone.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST(BookFolders, FilesOutsideTheBooks) {
    EXPECT_EQ(LaserSourceFilePath(QStringLiteral("/lib/B")), QStringLiteral("/lib/B/Source/LaserSource/LaserSource.jpg"));
    // The temporary image sits beside the page, so only the file name changes.
    EXPECT_EQ(PdfTempImagePath(QStringLiteral("/lib/B/Processed/p_left.jpg")),
              QStringLiteral("/lib/B/Processed/~TempFile.jpg"));
    EXPECT_TRUE(LibraryBaseFolder().endsWith(QStringLiteral("/PXOutput Books/")));
    EXPECT_TRUE(TempImagePath(TempImage::PreviewLeft).endsWith(QStringLiteral("/~Temp/Left.jpg")));
    EXPECT_TRUE(QDir::isAbsolutePath(TempFolder()));
}

}  // namespace
}  // namespace qm
