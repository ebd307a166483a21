/*
 * Checks how page file paths are built: a record's path is reduced to its base name and extension,
 * and these are joined with the book folder, a Source or Processed folder and a suffix for the
 * page side. The tests only compare strings, so the paths used here need not exist. Missing inputs
 * must give an empty path.
 */
#include "library/paths/page_paths.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using K = PageFolderKind;
using S = PageSide;

// The extension starts at the last dot of the file name and includes it, so page.final.tif gives
// page.final and .tif.
TEST(PageFileName, SplitsBaseAndExtensionFromTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
    } cases[] = {
        {"/lib/Books/Cat/Book/Source/20250101_101010_001.jpg", "20250101_101010_001", ".jpg"},
        {"/lib/Books/Cat/Book/Source/scan", "scan", ""},
        {"/lib/v1.2/Book/Source/scan", "scan", ""},  // a dot in a folder is not an extension
        {"/lib/Book/Source/page.final.tif", "page.final", ".tif"},
        {"page.png", "page", ".png"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const PageFileName name = SplitPageFileName(QString::fromUtf8(c.path));
        EXPECT_EQ(name.base, QString::fromUtf8(c.base)) << c.path;
        // Qt's comparison treats a null and an empty string as equal, so a missing extension may
        // be returned as either.
        EXPECT_EQ(name.extension, QString::fromUtf8(c.extension)) << c.path;
    }
}

// The record path may point at an old folder (the book was renamed since) or at any of
// the page's files: only B and E count, the book folder comes from the caller.
TEST(PagePaths, EveryRuleJoinsTheBookFolderTheRightFolderAndName) {
    // The space and the non-Latin character must come through unchanged.
    const QString book = QStringLiteral("/lib/PXOutput Books/Books/Cat/书");
    const QString record = QStringLiteral("/old/place/Source/20250102_030405_006.jpg");
    const QString noExt = QStringLiteral("/old/place/Source/20250102_030405_006");
    // The last argument of PageFilePath matters for Source: false gives the whole capture even for
    // the right side, true gives the half. For Processed the side picks the suffix with either
    // value. A Source thumbnail carries no suffix even for the right side, and S::Whole adds none.
    struct Case {
        // Computed while the table is built; the loop below just compares.
        QString got;
        const char* want;  // relative to the book folder
    } cases[] = {
        {PageSourcePath(book, record), "Source/20250102_030405_006.jpg"},
        {PageSourceHalfPath(book, record, S::Left), "Source/20250102_030405_006_left.jpg"},
        {PageSourceHalfPath(book, record, S::Right), "Source/20250102_030405_006_right.jpg"},
        {PageProcessedPath(book, record, S::Left), "Processed/20250102_030405_006_left.jpg"},
        {PageProcessedPath(book, record, S::Right), "Processed/20250102_030405_006_right.jpg"},
        {PageProcessedPath(book, record, S::Whole), "Processed/20250102_030405_006.jpg"},
        {PageFilePath(book, record, K::Source, S::Right, false), "Source/20250102_030405_006.jpg"},
        {PageFilePath(book, record, K::Source, S::Left, true), "Source/20250102_030405_006_left.jpg"},
        {PageFilePath(book, record, K::Source, S::Right, true), "Source/20250102_030405_006_right.jpg"},
        {PageFilePath(book, record, K::Processed, S::Left, false), "Processed/20250102_030405_006_left.jpg"},
        {PageFilePath(book, record, K::Processed, S::Right, true), "Processed/20250102_030405_006_right.jpg"},
        {PageThumbnailPath(book, record, K::Source, S::Right), "Source/PXThumbnail/20250102_030405_006.jpg"},
        {PageThumbnailPath(book, record, K::Processed, S::Left), "Processed/PXThumbnail/20250102_030405_006_left.jpg"},
        {PageThumbnailPath(book, record, K::Processed, S::Right), "Processed/PXThumbnail/20250102_030405_006_right.jpg"},
        {PageThumbnailPath(book, record, K::Processed, S::Whole), "Processed/PXThumbnail/20250102_030405_006.jpg"},
        // No extension: every derived name has none either.
        {PageSourcePath(book, noExt), "Source/20250102_030405_006"},
        {PageProcessedPath(book, noExt, S::Right), "Processed/20250102_030405_006_right"},
        {PageThumbnailPath(book, noExt, K::Processed, S::Left), "Processed/PXThumbnail/20250102_030405_006_left"},
    };
    // The book folder has no trailing slash here, so one is added for the expected path.
    for (const auto& c : cases) EXPECT_EQ(c.got, book + "/" + QString::fromUtf8(c.want));
}

TEST(PagePaths, BookFolderWithOrWithoutSlashAndMissingInputs) {
    const QString record = QStringLiteral("/x/Source/p.png");
    // A trailing slash on the book folder is not doubled.
    EXPECT_EQ(PageSourcePath(QStringLiteral("/lib/B/"), record), QStringLiteral("/lib/B/Source/p.png"));
    EXPECT_EQ(PageSourcePath(QStringLiteral("/lib/B"), record), QStringLiteral("/lib/B/Source/p.png"));
    // Without a record there is no file name to build from, so the result is empty rather than the
    // bare folder.
    EXPECT_TRUE(PageSourcePath(QStringLiteral("/lib/B"), QString()).isEmpty());
    EXPECT_TRUE(PageProcessedPath(QString(), record, S::Left).isEmpty());  // never a path relative to the cwd
    EXPECT_TRUE(PageThumbnailPath(QString(), record, K::Source, S::Whole).isEmpty());
}

}  // namespace
}  // namespace qm
