// Printing to PDF files through QPrinter: the number of sheets, their paper and where
// the picture lands (the PDF rendered back with pdftoppm when poppler-utils is there).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include "controls/radio_button.h"
#include "jobs/ui/dlg_print.h"
#include "jobs/ui/print_pages.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// What the PDF's own objects say: its pages and their paper in points.
struct PdfFacts {
    int pages = 0;
    std::vector<QSizeF> media;
};

PdfFacts ReadPdf(const QString& path) {
    QFile file(path);
    PdfFacts facts;
    if (!file.open(QIODevice::ReadOnly)) return facts;
    const QString text = QString::fromLatin1(file.readAll());
    facts.pages = int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        facts.media.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return facts;
}

QString WritePicture(const QTemporaryDir& dir, const QString& name, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 40));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

// Page `page` of the PDF rendered at `dpi`; a null image without pdftoppm.
QImage RenderPage(const QString& pdf, int page, int dpi) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty()) return {};
    const QString prefix = pdf + QStringLiteral(".page");
    QProcess::execute(tool, {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                             "-singlefile", "-png", pdf, prefix});
    return QImage(prefix + ".png");
}

// The box of the dark pixels of a rendered page.
QRect DarkBox(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

void ExpectNear(const QRect& actual, const QRectF& expected, int tolerance, const char* what) {
    EXPECT_NEAR(actual.left(), expected.left(), tolerance) << what;
    EXPECT_NEAR(actual.top(), expected.top(), tolerance) << what;
    EXPECT_NEAR(actual.right() + 1, expected.right(), tolerance) << what;
    EXPECT_NEAR(actual.bottom() + 1, expected.bottom(), tolerance) << what;
}

TEST(PrintToPdf, OnePictureLandsWhereThePlacementSays) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QSize picture;
        PrintChoice choice;
        QSizeF paperMm;  // as printed (landscape swapped)
    };
    const Case cases[] = {
        {"A4 portrait, fit, centred", {1600, 800}, {1, false, 1, 1, PrintFit}, {210, 297}},
        {"A5 landscape, image size, right bottom", {900, 600}, {2, true, 2, 2, PrintImageSize}, {210, 148}},
        {"B5 portrait, fill", {300, 300}, {4, false, 0, 0, PrintFill}, {176, 250}},
        {"A3 landscape, fit, left", {1000, 2000}, {0, true, 0, 1, PrintFit}, {420, 297}},
    };
    constexpr int kDpi = 50;
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QString::fromLatin1(c.what).replace(' ', '_').replace(',', '_') + ".pdf");
        auto printer = PdfPrinter(pdf);
        QString error;
        ASSERT_TRUE(PrintPicture(*printer, WritePicture(dir, "picture.png", c.picture), c.choice, &error))
            << c.what << error.toStdString();
        const PdfFacts facts = ReadPdf(pdf);
        EXPECT_EQ(facts.pages, 1) << c.what;
        ASSERT_EQ(facts.media.size(), 1u) << c.what;
        EXPECT_NEAR(facts.media[0].width(), c.paperMm.width() * kPointsPerMm, 1.0) << c.what;
        EXPECT_NEAR(facts.media[0].height(), c.paperMm.height() * kPointsPerMm, 1.0) << c.what;

        const QImage page = RenderPage(pdf, 1, kDpi);
        if (page.isNull()) continue;  // no pdftoppm: the paper is checked, the placement by the model's tests
        const QSize sheet = SheetPixels(*printer, c.choice);
        const PrintPlacement placement = LayoutImage(QRectF(QPointF(0, 0), QSizeF(sheet)), c.picture, sheet, c.choice);
        const double scale = double(kDpi) / printer->logicalDpiX();
        const QRectF expected(placement.drawn.x() * scale, placement.drawn.y() * scale, placement.drawn.width() * scale,
                              placement.drawn.height() * scale);
        ExpectNear(DarkBox(page), expected, 2, c.what);
    }
}

TEST(PrintToPdf, BatchPrintsOneSheetPerExistingHalf) {
    QTemporaryDir dir;
    const QString big = WritePicture(dir, "p1_left.png", {6000, 3000});  // larger than A4 at 300 dpi
    const QString small = WritePicture(dir, "p2_left.png", {600, 300});
    // p1_right is missing: a page that was not split prints one sheet.
    const QStringList files{big, dir.filePath("p1_right.png"), small, dir.filePath("p2_right.png")};
    const QString pdf = dir.filePath("batch.pdf");
    auto printer = PdfPrinter(pdf);
    printer->setResolution(300);
    printer->setPageSize(QPageSize(QPageSize::A4));  // the paper the print dialog would have chosen
    EXPECT_EQ(PrintSheets(*printer, files), 2);
    const PdfFacts facts = ReadPdf(pdf);
    EXPECT_EQ(facts.pages, 2);
    ASSERT_EQ(facts.media.size(), 2u);
    for (const QSizeF& media : facts.media) {
        EXPECT_NEAR(media.width(), 210 * kPointsPerMm, 1.0);
        EXPECT_NEAR(media.height(), 297 * kPointsPerMm, 1.0);
    }
    const QImage first = RenderPage(pdf, 1, 30), second = RenderPage(pdf, 2, 30);
    if (first.isNull()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: sheets counted, placement not seen";
    // 210 x 297 mm at 30 dpi is 248 x 351 pixels. The wide picture fills the width,
    // centred; the small one keeps one picture pixel per printer pixel (600 px at 300 dpi
    // is 2 inches, 60 pixels here), centred.
    ExpectNear(DarkBox(first), QRectF(0, 351 / 2.0 - 62, 248, 124), 2, "fitted");
    ExpectNear(DarkBox(second), QRectF(124 - 30, 175.5 - 15, 60, 30), 2, "own size");
}

TEST(PrintToPdf, NothingToPrintStartsNoDocument) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("none.pdf");
    auto printer = PdfPrinter(pdf);
    EXPECT_EQ(PrintSheets(*printer, {dir.filePath("missing_left.jpg")}), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PrintDialog, StartsWithA4PortraitCentredFitAndFollowsTheChoices) {
    AppModel model;
    QTemporaryDir dir;
    CDlg_Print dialog(model.texts, WritePicture(dir, "page.png", {1000, 2000}));
    EXPECT_EQ(dialog.Papers()->count(), 5);
    EXPECT_EQ(dialog.Papers()->currentData().toInt(), 1);
    EXPECT_TRUE(dialog.Portrait()->isChecked());
    EXPECT_FALSE(dialog.Landscape()->isChecked());
    const PrintChoice start = dialog.Choice();
    EXPECT_EQ(std::tie(start.horizontal, start.vertical, start.scaling), std::make_tuple(1, 1, int(PrintFit)));
    EXPECT_GT(dialog.Printers()->count(), 0) << "a printer name or the no-printer text";

    // The preview's sheet keeps the paper's aspect inside the preview area.
    PrintPlacement preview = dialog.PreviewPlacement();
    EXPECT_NEAR(preview.page.width() / preview.page.height(), 210.0 / 297.0, 0.01);
    EXPECT_TRUE(QRectF(dialog.PreviewArea()).contains(preview.page));
    QTest::mouseClick(dialog.Landscape(), Qt::LeftButton);
    EXPECT_TRUE(dialog.Landscape()->isChecked());
    EXPECT_FALSE(dialog.Portrait()->isChecked());
    dialog.Horizontal()->setCurrentIndex(0);
    preview = dialog.PreviewPlacement();
    EXPECT_NEAR(preview.page.width() / preview.page.height(), 297.0 / 210.0, 0.01);
    EXPECT_NEAR(preview.drawn.height(), preview.page.height(), 0.5) << "a tall picture fills the height";
    EXPECT_NEAR(preview.drawn.left(), preview.page.left(), 0.5);
}

TEST(PrintDialog, PrintWritesOneSheetOrExplainsAndStaysOpen) {
    AppModel model;
    QTemporaryDir dir;
    CDlg_Print dialog(model.texts, WritePicture(dir, "page.png", {800, 600}));
    QStringList messages;
    dialog.showMessage = [&](const QString&, const QString& text) { messages << text; };
    dialog.makePrinter = [](const QString&) { return std::unique_ptr<QPrinter>(); };
    dialog.show();
    dialog.OnPrint();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(dialog.isVisible());

    const QString pdf = dir.filePath("out.pdf");
    dialog.makePrinter = [&](const QString&) { return PdfPrinter(pdf); };
    dialog.Papers()->setCurrentIndex(2);  // A5
    dialog.OnPrint();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const PdfFacts facts = ReadPdf(pdf);
    EXPECT_EQ(facts.pages, 1);
    ASSERT_EQ(facts.media.size(), 1u);
    EXPECT_NEAR(facts.media[0].width(), 148 * kPointsPerMm, 1.0);
}

// The jobs of the queue that CUPS has completed.
int CompletedJobs(const QString& queue) {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {"-W", "completed", "-o", queue});
    lpstat.waitForFinished(10000);
    return int(QString::fromLocal8Bit(lpstat.readAllStandardOutput()).count(QLatin1Char('\n')));
}

// The PDF files cups-pdf wrote for this user's jobs since `since` whose name starts
// with `title` (it writes into ~/PDF of the account, not of $HOME).
QStringList CupsPdfOutput(const QString& title, const QDateTime& since) {
    const passwd* account = getpwuid(getuid());
    if (!account) return {};
    QStringList found;
    const QDir out(QString::fromLocal8Bit(account->pw_dir) + "/PDF");
    for (const QFileInfo& file : out.entryInfoList({title + "*.pdf"}, QDir::Files, QDir::Time))
        if (file.lastModified() >= since) found << file.filePath();
    return found;
}

// A real print queue: cups-pdf's "PDF" printer turns each job into a PDF file. Needs a
// running cupsd with that queue; skipped otherwise.
TEST(PrintToCups, PicturesReachThePdfQueue) {
    const QStringList names = PrinterNames();
    const auto queue =
        std::find_if(names.begin(), names.end(), [](const QString& n) { return n.contains("PDF", Qt::CaseInsensitive); });
    if (queue == names.end()) GTEST_SKIP() << "no CUPS PDF queue (cupsd not running or printer-driver-cups-pdf missing)";
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    const int before = CompletedJobs(*queue);
    QTemporaryDir dir;
    {
        QPrinter printer(QPrinterInfo::printerInfo(*queue), QPrinter::HighResolution);
        ASSERT_TRUE(printer.isValid());
        EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
        EXPECT_TRUE(PrintPicture(printer, WritePicture(dir, "cups.png", {400, 300}), PrintChoice{}));
    }
    {
        QPrinter printer(QPrinterInfo::printerInfo(*queue), QPrinter::HighResolution);
        EXPECT_EQ(PrintSheets(printer, {WritePicture(dir, "a.png", {100, 100}), WritePicture(dir, "b.png", {100, 100})}), 2);
    }
    // Both jobs go through the spooler and the cups-pdf back end.
    QElapsedTimer waited;
    waited.start();
    while (CompletedJobs(*queue) < before + 2 && waited.elapsed() < 30000) QTest::qWait(250);
    EXPECT_EQ(CompletedJobs(*queue), before + 2);
    QStringList sheets;
    while ((sheets = CupsPdfOutput("szPicturePrint", start)).isEmpty() && waited.elapsed() < 30000) QTest::qWait(250);
    if (sheets.isEmpty()) GTEST_SKIP() << "the jobs completed, but cups-pdf's output folder is not readable here";
    EXPECT_EQ(ReadPdf(sheets.first()).pages, 2);
    const QStringList single = CupsPdfOutput("My_Printer", start);
    ASSERT_FALSE(single.isEmpty());
    const PdfFacts facts = ReadPdf(single.first());
    EXPECT_EQ(facts.pages, 1);
    ASSERT_FALSE(facts.media.empty());
    EXPECT_NEAR(facts.media[0].width(), 210 * kPointsPerMm, 1.0);
}

}  // namespace
}  // namespace qm
