// The barcode report: rows per code in page order, the report's exact text, the ".xls"
// rule, long codes cut at a character boundary, and reports that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "pipeline/barcode/barcode_report.h"

namespace qm {
namespace {

// Encodes the text at the asked size and returns it as a one-channel picture that owns its pixels.
cv::Mat RenderCode(ZXing::BarcodeFormat format, const std::wstring& text, int width, int height) {
    // UTF-8 lets a text such as "BOX-7 Ä" be encoded, and the margin keeps the blank border that a
    // reader needs around a code.
    const auto bits = ZXing::MultiFormatWriter(format).setEncoding(ZXing::CharacterSet::UTF8).setMargin(10)
                          .encode(text, width, height);
    const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
    // The Mat constructor only wraps the matrix's memory, which is freed on return, so clone()
    // must copy the pixels first. The const_cast is there because that constructor takes a
    // non-const pointer.
    return cv::Mat(matrix.height(), matrix.width(), CV_8UC1, const_cast<uint8_t*>(matrix.data())).clone();
}

// A white page with the codes printed one under the other.
void WritePage(const QString& path, const std::vector<std::pair<ZXing::BarcodeFormat, std::wstring>>& codes) {
    // The page is 1200 rows by 900 columns, and the codes have to fit in it. A Code128 followed by
    // a QR code takes rows 40 to 180 and 240 to 540, and a region outside the page would make
    // OpenCV throw.
    cv::Mat page(1200, 900, CV_8UC3, cv::Scalar(245, 245, 245));
    int y = 40;
    for (const auto& [format, text] : codes) {
        const bool matrix = format == ZXing::BarcodeFormat::QRCode;
        const cv::Mat code = RenderCode(format, text, matrix ? 300 : 500, matrix ? 300 : 140);
        cv::Mat bgr;
        // The page has three channels, so the grey code needs the same type before it can be
        // copied into a region of the page.
        cv::cvtColor(code, bgr, cv::COLOR_GRAY2BGR);
        bgr.copyTo(page(cv::Rect(100, y, bgr.cols, bgr.rows)));
        y += bgr.rows + 60;
    }
    // imwrite does not create folders, so the book's image folder has to exist before the page is
    // saved.
    QDir().mkpath(QFileInfo(path).path());
    // ASSERT_TRUE returns from this helper alone. AddPage still goes on and returns the path, with
    // the failure recorded.
    ASSERT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), page));
}

// Gives each test its own temporary library holding one empty book, so no report or page is left
// over from another test.
struct BarcodeReportTest : ::testing::Test {
    QTemporaryDir tmp;
    // The tree asks for its root through this callback, which reads tmp. tmp is declared first so
    // that it is built before the tree and destroyed after it.
    BookTree tree{[this] { return tmp.path() + "/lib"; }};
    BookNode* book = nullptr;
    BarcodeRun run;

    // Builds root, category and book. The category also serves as the node that is not a book,
    // reached through book->parent.
    void SetUp() override {
        BookNode* root = tree.CreateNode("Root", NodeRoot, nullptr, "t0");
        BookNode* category = tree.CreateNode("Cat", NodeCategory, root, "t1");
        book = tree.CreateNode("Book", NodeBook, category, "t2");
        // A fixed clock makes the report's text predictable. The one-digit month, day, hour,
        // minute and second also show that times are padded with zeros.
        run.clock = [] { return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4)); };
    }
    // Adds a page record to the book, draws its picture where the record says the source lies, and
    // returns that path for comparison with the collected ones.
    QString AddPage(const QString& name, const std::vector<std::pair<ZXing::BarcodeFormat, std::wstring>>& codes,
                    bool ticked) {
        PageRecord* page = tree.AddImage(name, book, book->name, true, false, false, 0, 1, 0, 0);
        page->ticked = ticked;
        const QString path = PageSourcePath(tree.NodeFolderPath(book), page->path);
        WritePage(path, codes);
        return path;
    }
    QString Report() const { return tmp.filePath("report.xls"); }
};

TEST_F(BarcodeReportTest, TwoCodesOnATickedPageGiveTwoConsecutiveRowsAndUntickedPagesAreNotRead) {
    const QString first = AddPage("a.jpg", {{ZXing::BarcodeFormat::QRCode, L"BOX-7 Ä"}}, true);
    // This page carries a readable code, so reading it by mistake would add a fourth row.
    AddPage("b.jpg", {{ZXing::BarcodeFormat::Code128, L"NOT-READ"}}, false);
    const QString third = AddPage("c.jpg", {{ZXing::BarcodeFormat::Code128, L"SHELF-12"},
                                            {ZXing::BarcodeFormat::QRCode, L"https://example.org/b/3"}},
                                  true);
    const BarcodeInput input = CollectBarcodeInput(tree, book);
    ASSERT_EQ(input.result, BarcodeOk);
    EXPECT_EQ(input.sourcePaths, (QStringList{first, third}));

    const BarcodeOutcome outcome = ProcessBarcodeRecognition(input, Report(), run);
    ASSERT_EQ(outcome.result, BarcodeOk) << outcome.error.toStdString();
    ASSERT_EQ(outcome.rows.size(), 3u);
    EXPECT_EQ(outcome.rows[0].path, first);
    EXPECT_EQ(outcome.rows[1].path, third);
    EXPECT_EQ(outcome.rows[2].path, third);
    // The order of two codes within one page is left open, so they are sorted before comparison.
    // Upper case sorts before lower case, which puts "SHELF-12" first.
    QByteArrayList thirdCodes{outcome.rows[1].data, outcome.rows[2].data};
    std::sort(thirdCodes.begin(), thirdCodes.end());
    EXPECT_EQ(thirdCodes, (QByteArrayList{"SHELF-12", "https://example.org/b/3"}));

    QFile file(Report());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Rows 2 and 3 take their codes from the outcome because their order may vary, while
    // everything else is spelled out. The bytes c3 84 are "Ä" in UTF-8.
    const QByteArray expected = "Num\tTime\tBarcode Info\tImage Path\n"
                                "1\t[2024-03-09 07:05:04]\tBOX-7 \xc3\x84\t" + first.toUtf8() + "\n"
                                "2\t[2024-03-09 07:05:04]\t" + outcome.rows[1].data + "\t" + third.toUtf8() + "\n"
                                "3\t[2024-03-09 07:05:04]\t" + outcome.rows[2].data + "\t" + third.toUtf8() + "\n";
    EXPECT_EQ(text, expected);
}

TEST_F(BarcodeReportTest, OneThreadAndTwoThreadsGiveTheSameRows) {
    for (int i = 0; i < 6; ++i)
        AddPage(QString("p%1.jpg").arg(i), {{ZXing::BarcodeFormat::Code128, L"CODE-" + std::to_wstring(i)}}, true);
    const BarcodeInput input = CollectBarcodeInput(tree, book);
    run.threads = 1;
    const BarcodeOutcome serial = ProcessBarcodeRecognition(input, Report(), run);
    run.threads = 2;
    const BarcodeOutcome parallel = ProcessBarcodeRecognition(input, Report(), run);
    ASSERT_EQ(serial.rows.size(), 6u);
    ASSERT_EQ(parallel.rows.size(), 6u);
    // Comparing with the expected text as well as the serial run catches a wrong order that both
    // runs might share.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(parallel.rows[i].data, QByteArray("CODE-") + QByteArray::number(int(i)));
        EXPECT_EQ(parallel.rows[i].data, serial.rows[i].data);
    }
}

TEST_F(BarcodeReportTest, NoCodeOnAnyTickedPageWritesNoReport) {
    // The picture exists and can be decoded, so the result comes from the lack of codes and not
    // from an unreadable file.
    AddPage("blank.jpg", {}, true);
    const BarcodeOutcome outcome = ProcessBarcodeRecognition(CollectBarcodeInput(tree, book), Report(), run);
    EXPECT_EQ(outcome.result, BarcodeNoCode);
    EXPECT_FALSE(QFileInfo::exists(Report()));
}

TEST_F(BarcodeReportTest, AReportThatCannotBeWrittenEndsWithFailureAndLeavesNoFile) {
    // The page needs a readable code, or the run would end with BarcodeNoCode before it tried to
    // write.
    AddPage("a.jpg", {{ZXing::BarcodeFormat::Code128, L"X-1"}}, true);
    // A folder that is a file: no permission trick, so it fails for every user.
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString report = tmp.filePath("file/report.xls");
    const BarcodeOutcome outcome = ProcessBarcodeRecognition(CollectBarcodeInput(tree, book), report, run);
    EXPECT_EQ(outcome.result, BarcodeFailed);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(report));
}

TEST_F(BarcodeReportTest, MissingOrBrokenSourceImagesAreSkipped) {
    const QString good = AddPage("good.jpg", {{ZXing::BarcodeFormat::Code128, L"OK-1"}}, true);
    // This record gets no picture at all, while the next one gets a file whose content is not an
    // image.
    PageRecord* missing = tree.AddImage("missing.jpg", book, book->name, true, false, false, 0, 1, 0, 0);
    missing->ticked = true;
    PageRecord* broken = tree.AddImage("broken.jpg", book, book->name, true, false, false, 0, 1, 0, 0);
    broken->ticked = true;
    // Opening for writing does not create folders. It works here because AddPage has already made
    // the book's image folder for good.jpg.
    QFile file(PageSourcePath(tree.NodeFolderPath(book), broken->path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const BarcodeOutcome outcome = ProcessBarcodeRecognition(CollectBarcodeInput(tree, book), Report(), run);
    ASSERT_EQ(outcome.result, BarcodeOk);
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0].path, good);
}

TEST_F(BarcodeReportTest, TheSelectedNodeMustBeABookWithPages) {
    EXPECT_EQ(CollectBarcodeInput(tree, nullptr).result, BarcodeNoNode);
    EXPECT_EQ(CollectBarcodeInput(tree, book->parent).result, BarcodeNotBook);
    // The book is still empty here, since SetUp adds no pages.
    EXPECT_EQ(CollectBarcodeInput(tree, book).result, BarcodeNoPages);
    // An input that was refused keeps its own result when it is processed, so the caller can pass
    // it on without checking it first.
    EXPECT_EQ(ProcessBarcodeRecognition(CollectBarcodeInput(tree, nullptr), Report(), run).result, BarcodeNoNode);
}

// The search for ".xls" covers the whole path. "codes.xlsx" contains it and so does the folder
// "a.xls", so both stay unchanged, while "codes.txt" gets the ending added.
TEST(BarcodeReportFormat, ReportNamesGetXlsUnlessItOccursAnywhere) {
    const std::pair<QString, QString> cases[] = {
        {"/home/a/codes", "/home/a/codes.xls"},
        {"/home/a/codes.xls", "/home/a/codes.xls"},
        {"/home/a/codes.xlsx", "/home/a/codes.xlsx"},
        {"/home/a/codes.xls.txt", "/home/a/codes.xls.txt"},
        {"/home/a.xls/codes", "/home/a.xls/codes"},
        {"/home/a/codes.txt", "/home/a/codes.txt.xls"},
    };
    for (const auto& [chosen, expected] : cases) EXPECT_EQ(WithReportExtension(chosen), expected) << chosen.toStdString();
}

TEST(BarcodeReportFormat, LongCodesAreCutAt1023BytesBetweenCharacters) {
    // One-byte characters fill the limit exactly, so 1500 digits become 1023.
    EXPECT_EQ(BarcodeDataField(QString(1500, u'7')), QByteArray(1023, '7'));
    // 511 two-byte characters are 1022 bytes; the 512th would end at byte 1024.
    const QByteArray umlauts = BarcodeDataField(QString(600, u'ä'));
    EXPECT_EQ(umlauts.size(), 1022);
    // Decoding gives back 511 whole characters, which shows that no half character was left at the
    // cut.
    EXPECT_EQ(QString::fromUtf8(umlauts), QString(511, u'ä'));
    // Tabs and line breaks separate the report's columns and rows, so inside a code they become
    // spaces.
    EXPECT_EQ(BarcodeDataField(QStringLiteral("a\tb\nc")), QByteArray("a b c"));
    EXPECT_EQ(BarcodeReportTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))), "[2025-12-31 23:59:58]");
}

TEST(BarcodeReportFormat, HeaderOnlyForNoRowsAndNumbersFromOne) {
    EXPECT_EQ(FormatBarcodeReport({}), QByteArray("Num\tTime\tBarcode Info\tImage Path\n"));
    // The second row has an empty code but keeps its tab, so the path stays in the fourth column.
    const QByteArray two = FormatBarcodeReport({{"[t]", "A", "/p"}, {"[t]", "", "/q"}});
    EXPECT_EQ(two, QByteArray("Num\tTime\tBarcode Info\tImage Path\n1\t[t]\tA\t/p\n2\t[t]\t\t/q\n"));
}

}  // namespace
}  // namespace qm
