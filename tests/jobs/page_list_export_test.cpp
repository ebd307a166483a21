// The page-list export job (modes 7 and 11): what it asks, stores and writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "export_fixture.h"
#include "jobs/export/ocr_export.h"
#include "jobs/export/page_list_export.h"
#include "jobs/runner/job_request.h"

namespace qm {
namespace {

using test::BookFixture;
using test::ScriptedOperator;

// Each test gets a new instance, so the book, the scripted answers and the list of stored folders
// start fresh and nothing carries over between tests.
struct PageListExportTest : ::testing::Test {
    BookFixture fixture;
    ScriptedOperator op;
    QStringList stored;

    // Export type 0 writes images, 1 a PDF and 2 runs the OCR helper. Pages are added before this
    // is called, since the book is assigned here.
    PageListExportSetup Setup(int exportType) {
        PageListExportSetup setup;
        setup.haveBook = true;
        setup.book = fixture.book;
        setup.options.exportType = exportType;
        setup.options.splitCheck = true;
        setup.caption = "Quillmere Book Scanner";
        // The callback records each stored value in order, so a test can check both what was
        // stored and that it happened once. It holds `this`, so the setup must not outlive the
        // fixture.
        setup.storeExportDirectory = [this](const QString& directory) { stored << directory; };
        return setup;
    }
    // Expected messages are looked up in the same text table by section and key, so the tests do
    // not depend on the wording.
    QString Word(const char* section, const char* key) const { return UiTexts().Text(section, key); }
};

// The second argument, false, limits the export to ticked pages, and the only page has no tick.
// The operator is shared by the three runs, so the empty lists checked at the end cover every
// type.
TEST_F(PageListExportTest, ModeSevenWithNothingTickedWritesNothing) {
    fixture.AddPage("a", {200, 300}, {0, 0}, false);
    for (int type : {0, 1, 2}) {
        JobContext job(&op);
        RunPageListExport(Setup(type), false, job);
        EXPECT_EQ(job.Text(), Word("WaittingDlg", "Success")) << type;
    }
    EXPECT_TRUE(op.chooserCalls.isEmpty());
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(PageListExportTest, NoBookOrAnEmptyBookEndsAtOnce) {
    JobContext job(&op);
    // The text serves as a marker: any message set by either run would replace it.
    job.SetText("start");
    PageListExportSetup setup = Setup(1);
    RunPageListExport(setup, true, job);  // the book has no pages
    setup.haveBook = false;
    RunPageListExport(setup, true, job);
    EXPECT_EQ(job.Text(), "start");
    EXPECT_TRUE(op.chooserCalls.isEmpty());
}

TEST_F(PageListExportTest, PdfAsksForTheFileStoresItWritesAndOffersToOpen) {
    fixture.AddPage("a", {200, 300}, {200, 300});
    op.saveFile = fixture.Out("chosen.pdf");
    JobContext job(&op);
    RunPageListExport(Setup(1), true, job);
    // For a PDF the stored value is the chosen file itself, while an image export stores a folder
    // with a closing slash.
    EXPECT_EQ(stored, QStringList{op.saveFile});
    EXPECT_TRUE(QFileInfo::exists(op.saveFile));
    // The operator records a question as title, bar and message, which is why the two texts are
    // joined with "|".
    EXPECT_EQ(op.asked, QStringList{Word("MessageBox", "Tooltip") + "|" + Word("MessageBox", "OKOpenFileElseCancel")});
    EXPECT_EQ(op.opened, QStringList{op.saveFile});
    EXPECT_EQ(job.Result(), JobSucceeded);
    EXPECT_EQ(job.Text(), Word("WaittingDlg", "Success"));
}

// No save file is scripted, which stands for a dialog that was cancelled.
TEST_F(PageListExportTest, CancellingTheSaveDialogEndsWithTheCancelWord) {
    fixture.AddPage("a", {200, 300}, {0, 0});
    JobContext job(&op);
    // A size other than 16 is set first, so the 16 found afterwards must come from the cancel
    // path.
    job.SetFinalFontPt(30);
    RunPageListExport(Setup(1), true, job);
    EXPECT_EQ(job.Text(), Word("WaittingDlg", "Cancel"));
    EXPECT_EQ(job.FinalFontPt(), 16);
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(PageListExportTest, ImagesGoToTheChosenFolderAndTheFolderIsOffered) {
    fixture.AddPage("a", {200, 300}, {200, 300});
    op.folder = fixture.Out("images");
    op.answer = true;
    JobContext job(&op);
    RunPageListExport(Setup(0), true, job);
    EXPECT_EQ(stored, QStringList{op.folder + "/"});
    // Numbering runs over pictures and not pages: one page with two halves gives Image001 and
    // Image002.
    EXPECT_EQ(QDir(op.folder).entryList(QDir::Files), (QStringList{"Image001.jpg", "Image002.jpg"}));
    EXPECT_EQ(op.asked, QStringList{Word("MessageBox", "Tooltip") + "|" + Word("MessageBox", "OKOpenDirElseCancel")});
    EXPECT_EQ(op.opened, QStringList{op.folder + "/"});
}

TEST_F(PageListExportTest, OcrWithAnEmptyLanguageFieldRunsTheHelperAndOffersItsDocument) {
    fixture.AddPage("a b", {200, 300}, {0, 0});
    QTemporaryDir tools;
    const QString argsFile = tools.filePath("args");
    const QString helper = tools.filePath("helper");
    QFile script(helper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes each argument in brackets on its own line, so an empty one still shows as
    // "[]" and survives the splitting that skips empty parts. It then reports 1/1 and turns the
    // stars of the third argument back into spaces, because the real folder is named "ocr dir".
    script.write(("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + argsFile + "'\necho 1/1\n"
                  "echo done > \"$(echo \"$3\" | tr '*' ' ')\"\n").toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    op.folder = fixture.Out("ocr dir");
    QDir().mkpath(op.folder);
    PageListExportSetup setup = Setup(2);
    setup.ocrHelper = helper;
    setup.options.ocrSaveType = 2;
    JobContext job(&op);
    RunPageListExport(setup, true, job);
    const QStringList args = QString::fromUtf8(test::FileBytes(argsFile)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args[0], "[Quillmere*Book*Scanner]");
    EXPECT_EQ(args[1], "[]");
    // The file name contains the time of the run, so only the extension and the starred folder can
    // be compared.
    EXPECT_TRUE(args[2].endsWith(".txt]") && args[2].contains("ocr*dir")) << args[2].toStdString();
    EXPECT_EQ(args[5], "[a*b_left.jpg,]");
    ASSERT_EQ(op.offered.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(op.offered[0]));
    EXPECT_EQ(job.Result(), JobSucceeded);
}

// The helper path does not exist either, yet the box shows the general OCR error: the lack of
// halves is noticed before any start is tried.
TEST_F(PageListExportTest, OcrWithoutProcessedHalvesShowsTheErrorBox) {
    fixture.AddPage("a", {0, 0}, {0, 0});
    op.folder = fixture.Out("");
    JobContext job(&op);
    PageListExportSetup setup = Setup(2);
    setup.ocrHelper = "/no/helper";
    RunPageListExport(setup, true, job);
    EXPECT_EQ(op.asked, QStringList{"|" + Word("MessageBox", "OCRExportError")});
    EXPECT_EQ(job.Result(), JobFailed);
}

// Here the page has a half, so the run gets as far as starting the helper, and the box carries
// that failure's own reason instead of the general text.
TEST_F(PageListExportTest, OcrHelperThatCannotStartIsReportedWithTheErrorBox) {
    fixture.AddPage("a", {200, 300}, {0, 0});
    op.folder = fixture.Out("");
    JobContext job(&op);
    PageListExportSetup setup = Setup(2);
    setup.ocrHelper = "/no/such/lexotor";
    RunPageListExport(setup, true, job);
    ASSERT_EQ(op.asked.size(), 1);
    EXPECT_TRUE(op.asked[0].contains("cannot be started")) << op.asked[0].toStdString();
    EXPECT_TRUE(op.offered.isEmpty());
    EXPECT_EQ(job.Result(), JobFailed);
}

}  // namespace
}  // namespace qm

// After a PDF export the stored folder is the PDF file itself: the next export offers
// the file's folder; a stored folder is offered as it is, an empty one as the fallback.
TEST(ExportFolderToOffer, APdfFileStandsForItsFolder) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("2026-12-14-173603.pdf");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = dir.path() + "/";
    struct Case {
        QString stored, offered;
    };
    // The second file does not exist and its extension is in capitals, so the choice rests on the
    // name and not on the disk. The fourth case shows that surrounding spaces are trimmed.
    for (const Case& c : {Case{pdf, folder}, Case{dir.filePath("gone.PDF"), folder}, Case{folder, folder},
                          Case{" " + folder + " ", folder}, Case{"", "/fallback/"}}) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(qm::ExportFolderToOffer(c.stored, "/fallback/"), c.offered);
    }
}
