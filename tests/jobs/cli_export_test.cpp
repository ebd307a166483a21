// quillmere-cli export on a small library of its own: what it writes, what it prints
// and its exit codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include "export_fixture.h"

namespace qm {
namespace {

// Runs the export command as a separate process on a small library in a temporary folder and
// checks its files, its output and its exit code. SetUp writes the page pictures and then a
// Config.xml that lists them. Cli points the program at that settings folder through an
// environment variable and returns the exit code and both streams as a CliRun. The fixture is
// built anew for each test, so one of them can delete the settings file without disturbing the
// rest.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

struct CliExportTest : ::testing::Test {
    QTemporaryDir dir;
    QString program, bookFolder, config;

    void SetUp() override {
        program = dir.path() + "/program";
        QDir().mkpath(program);
        const QString library = dir.path() + "/library/";
        bookFolder = library + "Books/Cat/My Book/";
        QDir().mkpath(bookFolder + "Processed");
        QDir().mkpath(bookFolder + "Source");
        // Three pages: 1 and 3 split, 2 single.
        QString pages;
        for (int i = 1; i <= 3; ++i) {
            const QString name = QString("p%1").arg(i);
            const bool split = i != 2;
            test::WritePicture(bookFolder + "Source/" + name + ".jpg", PageFile::Kind::Jpeg, test::PatternPage(400, 300, i), 300);
            // The left half carries real letters on white, because the OCR test looks for PAGE 1
            // in the recognised text.
            cv::Mat left(300, 400, CV_8UC3, cv::Scalar::all(255));
            cv::putText(left, "PAGE " + std::to_string(i), {30, 160}, cv::FONT_HERSHEY_DUPLEX, 1.6, cv::Scalar::all(0), 2,
                        cv::LINE_AA);
            test::WritePicture(bookFolder + "Processed/" + name + "_left.jpg", PageFile::Kind::Jpeg, left, 300);
            if (split)
                test::WritePicture(bookFolder + "Processed/" + name + "_right.jpg", PageFile::Kind::Jpeg,
                                   test::PatternPage(200, 300, i * 2 + 1), 300);
            // The folder in the node's name is not in this library, so the exports can only
            // succeed by looking for the pictures under the book's own folder. PaperType is 1 for
            // a split page and 0 for page 2.
            pages += QString("<Node name=\"/elsewhere/Source/%1.jpg\" type=\"3\" PaperType=\"%2\"/>").arg(name).arg(split);
        }
        config = program + "/Config.xml";
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<?xml version=\"1.0\"?><Setting><OutputDir>" + library + "</OutputDir><PDFQuality>6</PDFQuality>"
                    "<ImageNamePrefix>Img</ImageNamePrefix>"
                    "<Node name=\"Books\" type=\"0\" createTime=\"r\"><Node name=\"Cat\" type=\"1\" createTime=\"c\">"
                    "<Node name=\"My Book\" type=\"2\" createTime=\"b\">" + pages + "</Node></Node></Node></Setting>")
                       .toUtf8());
    }

    CliRun Cli(QStringList arguments) {
        QProcess cli;
        // Setting a process environment replaces the inherited one, so the variable is added to a
        // copy of the system's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLMERE_PROGRAM_DIR", program);
        cli.setProcessEnvironment(environment);
        arguments.prepend("export");
        cli.start(QStringLiteral(QM_CLI), arguments);
        cli.waitForFinished(120000);
        // A crash has no meaningful exit code and is reported as -1. Standard output is trimmed
        // because tests compare it whole with a path; the error text is only searched.
        return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
                QString::fromUtf8(cli.readAllStandardOutput()).trimmed(), QString::fromUtf8(cli.readAllStandardError())};
    }
    QString Out(const QString& name) const { return dir.path() + "/out/" + name; }
};

TEST_F(CliExportTest, PdfOfChosenPagesAndNothingChangedInTheSettingsFile) {
    const QByteArray before = test::FileBytes(config);
    QDir().mkpath(dir.path() + "/out");
    const CliRun run = Cli({"pdf", "--book", "Cat/My Book", "--pages", "2-3", "--out", Out("book.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, Out("book.pdf"));
    const QByteArray pdf = test::FileBytes(Out("book.pdf"));
    // Latin-1 turns each byte into one character, so the binary parts cannot upset the search. The
    // pattern counts page objects and passes over the /Pages node: one for page 2 and two for page
    // 3.
    EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page\\b(?!s)")), 3);
    EXPECT_EQ(pdf.count("/DCTDecode"), 3);  // page 2's left half, page 3's two halves
    // Finding the whole picture file inside the PDF shows that the JPEG went in without being
    // encoded again.
    EXPECT_GE(pdf.indexOf(test::FileBytes(bookFolder + "Processed/p3_right.jpg")), 0);
    EXPECT_EQ(test::FileBytes(config), before);
}

TEST_F(CliExportTest, ImagesAndTiff) {
    const CliRun images = Cli({"images", "--book", "Cat/My Book", "--all", "--format", "png", "--out", Out("pngs")});
    ASSERT_EQ(images.exitCode, 0) << images.err.toStdString();
    // Pages 1 to 3 give 2 + 1 + 2 pictures, numbered through the whole book with the prefix from
    // Config.xml. Img003 is therefore page 2.
    EXPECT_EQ(QDir(Out("pngs")).entryList(QDir::Files),
              (QStringList{"Img001.png", "Img002.png", "Img003.png", "Img004.png", "Img005.png"}));
    EXPECT_EQ(PageFile::Read(Out("pngs/Img003.png")).dpiX, 300);

    // The library named as scan takes it (no trailing slash) is the one of Config.xml.
    const CliRun tiff = Cli({"tiff", "--book", "Cat/My Book", "--library", dir.path() + "/library", "--out", Out("book.tiff")});
    ASSERT_EQ(tiff.exitCode, 0) << tiff.err.toStdString();
    EXPECT_EQ(tiff.out, Out("book.tiff"));
    const PageFile first = PageFile::Read(Out("book.tiff"));
    EXPECT_TRUE(first.Ok()) << first.error.toStdString();
    EXPECT_EQ(first.kind, PageFile::Kind::Tiff);
}

TEST_F(CliExportTest, OcrTextThroughTheHelper) {
    const CliRun run = Cli({"ocr", "--book", "Cat/My Book", "--pages", "1", "--ocr-format", "txt", "--lang", "English",
                            "--out", Out("ocr")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Stops here if the printed line is no path in the folder, since the next line opens it as a
    // file.
    ASSERT_TRUE(run.out.startsWith(Out("ocr/")) && run.out.endsWith(".txt")) << run.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(test::FileBytes(run.out)).contains("PAGE 1"));
}

TEST_F(CliExportTest, ClearErrorsAndExitCodes) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    // Exit code 2 is for arguments that cannot be used, including page 4 of a 3-page book; 1 is
    // for a book, folder or library that is not there.
    const Case cases[] = {
        {{"zip", "--book", "Cat/My Book", "--out", "x"}, 2, "unknown export 'zip'"},
        {{"pdf", "--book", "Cat/My Book"}, 2, "--out is required"},
        {{"pdf", "--out", "x.pdf"}, 2, "--book is required"},
        {{"pdf", "--book", "Cat/My Book", "--pages", "4", "--out", "x.pdf"}, 2, "beyond the book's 3 pages"},
        {{"pdf", "--book", "Cat/My Book", "--pages", "a-b", "--out", "x.pdf"}, 2, "not a page number"},
        {{"ocr", "--book", "Cat/My Book", "--lang", "Klingon", "--out", "x"}, 2, "--lang takes names"},
        {{"images", "--book", "Cat/My Book", "--format", "gif", "--out", "x"}, 2, "--format takes"},
        {{"pdf", "--book", "Cat/My Book", "--quality", "12", "--out", "x.pdf"}, 2, "0 to 9"},
        {{"pdf", "--book", "Cat/Other", "--out", Out("x.pdf")}, 1, "no book 'Cat/Other'"},
        {{"pdf", "--book", "Cat/My Book", "--out", dir.path() + "/none/x.pdf"}, 1, "does not exist"},
        {{"pdf", "--book", "Cat/My Book", "--library", dir.path() + "/elsewhere", "--out", Out("x.pdf")}, 1, "/elsewhere"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.says << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << c.says << ": " << run.err.toStdString();
    }
    // Done last, because the cases about the book and its pages need the settings file.
    QFile::remove(config);
    const CliRun missing = Cli({"pdf", "--book", "Cat/My Book", "--out", Out("x.pdf")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("no Config.xml")) << missing.err.toStdString();
}

}  // namespace
}  // namespace qm
