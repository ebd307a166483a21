// The PDF export: one page per picture at the common width, JPEG pages embedded as their
// own bytes, the documents of the settings, cancel and failure without broken files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include "export_fixture.h"
#include "jobs/export/pdf_export.h"
#include "jobs/export/pdf_writer.h"

namespace qm {
namespace {

using test::BookFixture;
using test::FileBytes;

// Sizes are in PDF points, 72 to the inch.
struct MediaBox {
    double width, height;
};

// Finds the boxes by searching the raw bytes, which works only while the page objects are stored
// uncompressed and each page has its own box starting at 0 0. Sizes come back in file order, and
// their number serves the tests as the page count.
std::vector<MediaBox> PageSizes(const QByteArray& pdf) {
    std::vector<MediaBox> boxes;
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    // Latin-1 maps each byte to one character, so the binary picture data between the objects
    // cannot upset the conversion.
    auto it = box.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        boxes.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return boxes;
}

// For a PDF export the directory field holds the full path of the chosen file, not a folder.
ExportOptions Options(const QString& path, bool source, bool split) {
    ExportOptions options;
    options.exportType = 1;
    options.exportDirectory = path;
    options.sourceCheck = source;
    options.splitCheck = split;
    return options;
}

// One pixel is 72 / 96 = 0.75 points. The height is scaled to the common width in whole pixels
// first: 800 x 1001 at 400 gives 500.5, cut to 500, and so 375 points. In the same way 300 x 100
// at 100 gives 33 and 24.75 points.
TEST(PdfPageSize, CommonWidthAtNinetySixPixelsPerInch) {
    struct Case {
        int target, width, height;
        double pointsWide, pointsHigh;
    };
    for (const Case& c : {Case{400, 400, 600, 300, 450}, Case{400, 200, 301, 300, 451.5}, Case{400, 800, 1001, 300, 375},
                          Case{100, 300, 100, 75, 24.75}}) {
        const QSizeF size = PdfPageSize(c.target, c.width, c.height);
        EXPECT_DOUBLE_EQ(size.width(), c.pointsWide) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(size.height(), c.pointsHigh) << c.width << "x" << c.height;
    }
    // Beyond 200 inches the page is scaled down, keeping its shape.
    const QSizeF huge = PdfPageSize(40000, 40000, 20000);
    // 40000 pixels would be 30000 points, above the limit of 200 x 72 = 14400. Both sides shrink
    // by 0.48, which takes the height from 15000 to 7200.
    EXPECT_DOUBLE_EQ(huge.width(), 14400);
    EXPECT_DOUBLE_EQ(huge.height(), 7200);
}

TEST(PdfExport, PagesOfDifferentWidthsShareTheAverageWidthAndKeepTheirShape) {
    BookFixture fixture;
    fixture.AddPage("p1", {300, 400}, {0, 0});
    fixture.AddPage("p2", {500, 600}, {0, 0});
    fixture.AddPage("p3", {400, 401}, {0, 0});
    JobContext job;
    const PdfExportOutcome outcome =
        ExportPdfFromList(fixture.book, Options(fixture.Out("book.pdf"), false, true), true, job);
    ASSERT_EQ(outcome.splitPath, fixture.Out("book.pdf"));
    const auto sizes = PageSizes(FileBytes(outcome.splitPath));
    ASSERT_EQ(sizes.size(), 3u);
    const int target = (300 + 500 + 400) / 3;  // 400
    // Integer division cuts the fraction as the export does: 400 x 400 / 300 gives 533, and the
    // others give 480 and 401. In points that is 399.75, 360 and 300.75.
    const int heights[] = {400 * target / 300, 600 * target / 500, 401 * target / 400};
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_NEAR(sizes[i].width, target * 0.75, 0.01) << i;
        EXPECT_NEAR(sizes[i].height, heights[i] * 0.75, 0.01) << i;
    }
    // The last progress text stays on the job after the export and counts pictures done out of the
    // total.
    EXPECT_EQ(job.Text(), "3/3");
}

TEST(PdfExport, JpegPagesAreEmbeddedAsTheirOwnBytes) {
    BookFixture fixture;
    const ExportPage a = fixture.AddPage("a", {320, 480}, {330, 470});
    const ExportPage b = fixture.AddPage("b", {310, 460}, {0, 0});
    JobContext job;
    const PdfExportOutcome outcome =
        ExportPdfFromList(fixture.book, Options(fixture.Out("pass.pdf"), false, true), true, job);
    const QByteArray pdf = FileBytes(outcome.splitPath);
    ASSERT_FALSE(pdf.isEmpty());
    // One JPEG filter entry per picture: two halves of page a and one of page b.
    EXPECT_EQ(pdf.count("/DCTDecode"), 3);
    for (const QString& half : {fixture.Half(a, PageSide::Left), fixture.Half(a, PageSide::Right),
                                fixture.Half(b, PageSide::Left)}) {
        const QByteArray bytes = FileBytes(half);
        // Searching for an empty array would succeed at position 0, so an unreadable half has to
        // fail here or the next check would prove nothing.
        ASSERT_FALSE(bytes.isEmpty());
        // Finding the whole file unchanged inside the PDF shows that the picture was not decoded
        // and compressed again, which would cost quality.
        EXPECT_GE(pdf.indexOf(bytes), 0) << half.toStdString();
    }
    // The document is hardly larger than its pictures.
    const qint64 pictures = QFileInfo(fixture.Half(a, PageSide::Left)).size() +
                            QFileInfo(fixture.Half(a, PageSide::Right)).size() +
                            QFileInfo(fixture.Half(b, PageSide::Left)).size();
    // The 4096 bytes leave room for the page objects and tables, but not for a second copy of a
    // picture of any real size.
    EXPECT_LT(pdf.size(), pictures + 4096);
    EXPECT_NE(pdf.indexOf("/Creator (Pagorix)"), -1);
    EXPECT_NE(pdf.indexOf("/Author (Pagorix)"), -1);
}

// A PNG page cannot be embedded as JPEG data. Quality 0 stores its pixels without a deflate filter
// and 6 adds one, and in both cases the page itself is written.
TEST(PdfExport, LosslessPagesAreDeflatedAtTheQualitySetting) {
    BookFixture fixture;
    fixture.AddPage("png", {200, 300}, {0, 0}, true, PageFile::Kind::Png);
    for (int quality : {0, 6}) {
        JobContext job;
        ExportOptions options = Options(fixture.Out(QString("q%1.pdf").arg(quality)), false, true);
        options.pdfQuality = quality;
        const PdfExportOutcome outcome = ExportPdfFromList(fixture.book, options, true, job);
        const QByteArray pdf = FileBytes(outcome.splitPath);
        ASSERT_FALSE(pdf.isEmpty()) << quality;
        EXPECT_EQ(pdf.count("/DCTDecode"), 0);
        EXPECT_EQ(pdf.contains("/FlateDecode"), quality > 0) << quality;
        EXPECT_EQ(PageSizes(pdf).size(), 1u);
    }
}

TEST(PdfExport, DocumentsFollowTheCheckBoxes) {
    BookFixture fixture;
    fixture.AddPage("one", {300, 400}, {0, 0});  // never split: only a left half
    fixture.AddPage("two", {300, 400}, {0, 0});
    struct Case {
        bool source, split;
        int sourcePages, splitPages;
    };
    for (const Case& c : {Case{false, false, 0, 0}, Case{true, false, 2, 0}, Case{false, true, 0, 2}, Case{true, true, 2, 2}}) {
        // The flags print as 0 or 1, so each case writes to its own file, such as doc-10.pdf for
        // source only, and cannot pick up the document of an earlier one.
        const QString chosen = fixture.Out(QString("doc-%1%2.pdf").arg(c.source).arg(c.split));
        JobContext job;
        const PdfExportOutcome outcome = ExportPdfFromList(fixture.book, Options(chosen, c.source, c.split), true, job);
        // An empty path is how the outcome says that a document was not requested, so each path
        // must be empty exactly when its box is clear.
        EXPECT_EQ(outcome.sourcePath.isEmpty(), c.sourcePages == 0);
        EXPECT_EQ(outcome.splitPath.isEmpty(), c.splitPages == 0);
        if (c.sourcePages) {
            EXPECT_EQ(PageSizes(FileBytes(outcome.sourcePath)).size(), size_t(c.sourcePages));
        }
        if (c.splitPages) {
            EXPECT_EQ(PageSizes(FileBytes(outcome.splitPath)).size(), size_t(c.splitPages));
        }
        // Both at once: the source document goes beside the chosen file, not over it.
        if (c.source && c.split) {
            EXPECT_EQ(outcome.splitPath, chosen);
            EXPECT_EQ(QFileInfo(outcome.sourcePath).fileName(), "Source_" + QFileInfo(chosen).fileName());
        }
        EXPECT_TRUE(outcome.problems.isEmpty()) << outcome.problems.join("\n").toStdString();
    }
}

// With ticked pages only, page b gives its single half. With all pages the count is 2 + 1 + 2 = 5.
TEST(PdfExport, OnlyTheTickedPagesUnlessAllPages) {
    BookFixture fixture;
    fixture.AddPage("a", {300, 400}, {300, 400}, false);
    fixture.AddPage("b", {300, 400}, {0, 0}, true);
    fixture.AddPage("c", {300, 400}, {300, 400}, false);
    JobContext job;
    const PdfExportOutcome ticked = ExportPdfFromList(fixture.book, Options(fixture.Out("t.pdf"), false, true), false, job);
    EXPECT_EQ(PageSizes(FileBytes(ticked.splitPath)).size(), 1u);
    const PdfExportOutcome all = ExportPdfFromList(fixture.book, Options(fixture.Out("a.pdf"), false, true), true, job);
    EXPECT_EQ(PageSizes(FileBytes(all.splitPath)).size(), 5u);
}

TEST(PdfExport, CancelKeepsTheCompleteDocumentOfThePagesAddedSoFar) {
    BookFixture fixture;
    for (int i = 0; i < 5; ++i) fixture.AddPage(QString("p%1").arg(i), {300, 400}, {0, 0});
    JobContext job;
    job.SetTextObserver([&](const QString& text) {
        // The cancel is raised from inside the export, at the moment it reports the second page.
        // This makes the stopping point exact without a second thread, and the document must then
        // hold two pages.
        if (text == "2/5") job.RequestCancel();
    });
    const PdfExportOutcome outcome = ExportPdfFromList(fixture.book, Options(fixture.Out("c.pdf"), false, true), true, job);
    EXPECT_TRUE(outcome.cancelled);
    const QByteArray pdf = FileBytes(outcome.splitPath);
    EXPECT_EQ(PageSizes(pdf).size(), 2u);
    // The end marker shows that the file was properly finished after the cancel. Trimming allows
    // for a line break behind it.
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // Nothing else is left in the folder: the temporary file became the document.
    EXPECT_EQ(QDir(fixture.dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(PdfExport, UnreadablePagesAreReportedAndTheOthersWritten) {
    BookFixture fixture;
    const ExportPage bad = fixture.AddPage("bad", {300, 400}, {0, 0});
    fixture.AddPage("good", {300, 400}, {0, 0});
    QFile broken(fixture.Half(bad, PageSide::Left));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first bytes are those of a JPEG file but no picture follows, so a check of the signature
    // alone would accept it. The page has to be dropped when its content is read.
    broken.write("\xFF\xD8\xFF\xE0 not really a picture");
    broken.close();
    JobContext job;
    const PdfExportOutcome outcome = ExportPdfFromList(fixture.book, Options(fixture.Out("r.pdf"), false, true), true, job);
    EXPECT_EQ(PageSizes(FileBytes(outcome.splitPath)).size(), 1u);
    ASSERT_EQ(outcome.problems.size(), 1);
    // Each problem begins with the path of the picture it concerns, so the user can tell which
    // page is absent from the document.
    EXPECT_TRUE(outcome.problems[0].startsWith(fixture.Half(bad, PageSide::Left)));
}

TEST(PdfExport, AnUnwritableTargetLeavesNoFileAndSaysSo) {
    BookFixture fixture;
    fixture.AddPage("a", {300, 400}, {0, 0});
    JobContext job;
    // The parent folder does not exist, so the document cannot be created there, although the page
    // itself is readable.
    const QString target = fixture.dir.filePath("no-such-folder/x.pdf");
    const PdfExportOutcome outcome = ExportPdfFromList(fixture.book, Options(target, false, true), true, job);
    EXPECT_TRUE(outcome.splitPath.isEmpty());
    // Failure has its own flag: an empty path alone could also mean that the document was not
    // requested.
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_FALSE(outcome.problems.isEmpty());
    // Only the last problem is compared, since entries about single pages may come before the one
    // about the target.
    EXPECT_TRUE(outcome.problems.back().startsWith(target));
}

}  // namespace
}  // namespace qm
