// The OCR export's side of the helper: its six arguments, and how a helper that cannot
// start, fails or is stopped is handled. The helpers here are small scripts standing in
// for lexotor; the real one is tested in lexotor_test.cpp.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include "export_fixture.h"
#include "jobs/export/ocr_export.h"

namespace qm {
namespace {

using test::BookFixture;
using test::ScriptedOperator;

// A stand-in helper: a script file started with its argument vector.
QString WriteHelper(const QTemporaryDir& dir, const QString& name, const QString& body) {
    // The script lives in the caller's temporary folder, so it disappears with that folder and the
    // returned path is valid only while `dir` exists.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    file.close();
    // The owner's execute bit is added to the permissions the file already has. Without it the
    // path could not be started as a program, and each test would see a start failure instead of
    // the behaviour it scripts.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Three pages give 2 + 1 + 0 halves, so the image count of 3 counts halves, and its match with the
// number of pages is a coincidence.
TEST(OcrCall, SixArgumentsWithSpacesAsStarsAndOnlyExistingHalves) {
    BookFixture fixture;
    fixture.AddPage("first page", {200, 300}, {200, 300});
    fixture.AddPage("second page", {200, 300}, {0, 0});  // only a left half
    fixture.AddPage("third", {0, 0}, {0, 0});            // no processed half at all
    const QString output = fixture.dir.filePath("out/20260101_120000.txt");
    const auto call = BuildOcrCall(fixture.book, true, "/opt/q/lexotor", "Quillmere Book Scanner", "English,ChinesePRC", output);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->imageCount, 3);
    ASSERT_EQ(call->arguments.size(), 6);
    EXPECT_EQ(call->arguments[0], "Quillmere*Book*Scanner");
    EXPECT_EQ(call->arguments[1], "English,ChinesePRC");
    EXPECT_EQ(call->arguments[2], StarSpaces(output));
    EXPECT_EQ(call->arguments[3], "3");
    EXPECT_EQ(call->arguments[4], StarSpaces(fixture.book.bookFolder + "Processed/"));
    // Each name is followed by a comma, the last one included, and the third page adds nothing,
    // not even an empty entry.
    EXPECT_EQ(call->arguments[5], "first*page_left.jpg,first*page_right.jpg,second*page_left.jpg,");
    // Joined with single spaces, two spaces in a row would reveal an empty argument in the middle
    // or a space left at the edge of one.
    EXPECT_FALSE(call->arguments.join(' ').contains("  "));
}

// The language slot has to stay in the list even when empty, because the helper reads its
// arguments by position and dropping it would shift the later ones.
TEST(OcrCall, EmptyLanguageFieldStaysAnEmptyArgument) {
    BookFixture fixture;
    fixture.AddPage("p", {200, 300}, {0, 0});
    const auto call = BuildOcrCall(fixture.book, true, "lexotor", "Caption", QString(), fixture.Out("x.txt"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->arguments[1], QString());
    // As one line the field shows as two spaces in a row.
    EXPECT_TRUE(call->arguments.join(' ').startsWith("Caption  "));
}

// Page a has a half but no tick, and page b has a tick but no half. Ticked pages alone therefore
// give no call at all, while all pages give one image, from a.
TEST(OcrCall, TickedPagesOnlyAndNothingWithoutHalves) {
    BookFixture fixture;
    fixture.AddPage("a", {200, 300}, {0, 0}, false);
    fixture.AddPage("b", {0, 0}, {0, 0}, true);
    EXPECT_FALSE(BuildOcrCall(fixture.book, false, "lexotor", "C", "English", fixture.Out("x.txt")));
    const auto all = BuildOcrCall(fixture.book, true, "lexotor", "C", "English", fixture.Out("x.txt"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->imageCount, 1);
}

TEST(OcrCall, OutputNamesAndExtensions) {
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(OcrOutputPath("/e", now, 0), "/e/20260102_030405.docx");
    EXPECT_EQ(OcrOutputPath("/e/", now, 1), "/e/20260102_030405.xlsx");
    EXPECT_EQ(OcrOutputPath("/e", now, 2), "/e/20260102_030405.txt");
    EXPECT_EQ(OcrOutputPath("/e", now, 3), "/e/20260102_030405.pdf");
    // A type outside 0 to 3 yields the bare time stamp without an extension.
    EXPECT_EQ(OcrOutputPath("/e", now, 7), "/e/20260102_030405");
    // The partial name stays in the same folder, starts with a dot and keeps the real extension
    // last.
    EXPECT_EQ(OcrPartialPath("/e/20260102_030405.pdf"), "/e/.~20260102_030405.part.pdf");
    EXPECT_EQ(UnstarSpaces(StarSpaces("a b  c")), "a b  c");
}

// The helper reports n/total on its standard output: 1/4 becomes 25 and 2/4 becomes 50. The line
// that is no fraction is skipped, and 4/4 is held at 99 and shown as the saving text, so 100 never
// appears here.
TEST(OcrHelper, ProgressLinesBecomePercentAndTheSavingText) {
    QTemporaryDir dir;
    const QString output = dir.filePath("out.txt");
    OcrHelperCall call;
    // Inside the script `$3` is the third argument, the output path, which is how the document
    // comes to exist when the run ends.
    call.program = WriteHelper(dir, "helper", "echo 1/4; echo not progress; echo 2/4; echo 4/4; echo text > \"$3\"");
    call.arguments = {"C", "English", output, "4", dir.path() + "/", "a,b,c,d,"};
    call.outputPath = output;
    ScriptedOperator op;
    JobContext job(&op);
    QStringList texts;
    job.SetTextObserver([&](const QString& text) { texts << text; });
    const OcrRunOutcome outcome = RunOcrHelper(call, job, "saving");
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(op.percents, (std::vector<int>{25, 50, 99}));
    EXPECT_EQ(texts, (QStringList{"25%", "50%", "saving"}));
}

// The folder in the program path does not exist, so the failure comes from starting the process
// and not from an exit code.
TEST(OcrHelper, AHelperThatCannotStartIsReported) {
    OcrHelperCall call;
    call.program = "/no/such/folder/lexotor";
    call.outputPath = "/tmp/never.txt";
    JobContext job;
    const OcrRunOutcome outcome = RunOcrHelper(call, job, "saving");
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error.contains("cannot be started")) << outcome.error.toStdString();
}

TEST(OcrHelper, AFailingHelpersReasonIsReportedAndItsPartialDocumentRemoved) {
    QTemporaryDir dir;
    const QString output = dir.filePath("out.pdf");
    OcrHelperCall call;
    // The script leaves half a document behind, gives its reason on standard error and exits with
    // 4. The reported error has to carry both the code and the reason.
    call.program = WriteHelper(dir, "helper", "echo half > \"$4\"; echo 'lexotor: page 2: cannot be read' >&2; exit 4");
    // The partial path takes the fourth slot only so that the script knows where to write. In a
    // call from BuildOcrCall that slot holds the image count.
    call.arguments = {"C", "English", output, OcrPartialPath(output)};
    call.outputPath = output;
    JobContext job;
    const OcrRunOutcome outcome = RunOcrHelper(call, job, "saving");
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error.contains("exit code 4")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("page 2: cannot be read")) << outcome.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(OcrPartialPath(output)));
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST(OcrHelper, CancelStopsTheHelperAndRemovesItsPartialDocument) {
    QTemporaryDir dir;
    const QString output = dir.filePath("out.docx");
    const QString partial = OcrPartialPath(output);
    OcrHelperCall call;
    // With `exec` the sleep replaces the shell, so stopping the started process stops the sleep
    // too. A child sleep could outlive the shell and keep its output pipe open.
    call.program = WriteHelper(dir, "helper", "echo half > \"$4\"; echo 1/9; exec sleep 60");
    call.arguments = {"C", "English", output, partial};
    call.outputPath = output;
    JobContext job;
    // RunOcrHelper blocks this thread, so the cancel has to come from another one. It waits for
    // the partial document, which proves the helper is running, but for no more than about 5000 x
    // 2 ms = 10 seconds, and then cancels anyway.
    std::thread canceller([&] {
        for (int i = 0; i < 5000 && !QFileInfo::exists(partial); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        job.RequestCancel();
    });
    const auto started = std::chrono::steady_clock::now();
    const OcrRunOutcome outcome = RunOcrHelper(call, job, "saving");
    // The thread uses `job` and `partial` by reference and must end before they do. Destroying a
    // thread that was not joined would also terminate the program.
    canceller.join();
    EXPECT_TRUE(outcome.cancelled);
    // The limit lies well below the 60 seconds of the sleep, so passing it shows that the helper
    // was stopped and not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(output));
}

}  // namespace
}  // namespace qm
