/*
 * Checks the names given to captures and exports against fixed times, so the results do not depend
 * on the clock. Only the capture test touches the disk, because NewCaptureFilePath must avoid
 * files that already exist as well as names it has handed out.
 */
#include "library/paths/file_names.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Hour, minute, second and milliseconds are all short of their full width, so missing padding
// would show.
const QDateTime kTime(QDate(2025, 3, 7), QTime(9, 5, 4, 32));

TEST(FileNames, StampsAreZeroPaddedLocalTime) {
    EXPECT_EQ(CaptureFileName(kTime), QStringLiteral("20250307_090504_032.jpg"));
    EXPECT_EQ(ExportTimeStamp(kTime), QStringLiteral("[2025-03-07 09-05-04]"));
}

TEST(FileNames, CapturesInOneMillisecondGetDistinctNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime t(QDate(2031, 1, 2), QTime(3, 4, 5, 998));
    QSet<QString> names;
    // No file is created between the calls, so the names differ only if earlier results are
    // remembered. Starting at 998, they run 998, 999, then 000 and 001 of the next second.
    for (int i = 0; i < 4; ++i) names.insert(NewCaptureFilePath(dir.path(), t));
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(names.contains(dir.path() + "/20310102_030405_998.jpg"));
    EXPECT_TRUE(names.contains(dir.path() + "/20310102_030406_001.jpg")) << "the carry reaches the seconds";

    // A file that already exists (say from another process) is never chosen.
    const QDateTime later(QDate(2032, 1, 1), QTime(0, 0, 0, 0));
    QFile existing(dir.path() + "/20320101_000000_000.jpg");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    EXPECT_EQ(NewCaptureFilePath(dir.path(), later), dir.path() + "/20320101_000000_001.jpg");
}

TEST(FileNames, ExportNames) {
    // Page numbers are padded to four digits but not cut, so 12345 stays whole. A dot is added to
    // the extension only when it lacks one, and an empty extension adds none.
    struct Case {
        QString got;
        const char* want;
    } cases[] = {
        {ExportPageFileName(QStringLiteral("Image"), 1, {}, QStringLiteral("jpg")), "Image0001.jpg"},
        {ExportPageFileName(QStringLiteral("Image"), 2, {}, QStringLiteral(".jpg")), "Image0002.jpg"},
        {ExportPageFileName(QStringLiteral("Image"), 3, QStringLiteral("_right"), QStringLiteral("png")),
         "Image0003_right.png"},
        {ExportPageFileName(QStringLiteral("Scan"), 12345, {}, {}), "Scan12345"},
        {ExportCounterFilePath(QStringLiteral("/out"), QStringLiteral("Image"), 7, QStringLiteral("tif")),
         "/out/Image007.tif"},
        {ExportSplitFolder(QStringLiteral("/out")), "/out/ProcessedSplit/"},
        {PdfExportFilePath(QStringLiteral("/out/"), false, kTime), "/out/Source_[2025-03-07 09-05-04].pdf"},
        {PdfExportFilePath(QStringLiteral("/out"), true, kTime), "/out/Processed_[2025-03-07 09-05-04].pdf"},
        {MultiTiffExportFilePath(QStringLiteral("/out"), kTime), "/out/ExportMultiTiff-[2025-03-07 09-05-04].tiff"},
        {OcrPageNumber(9), "009"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

}  // namespace
}  // namespace qm
