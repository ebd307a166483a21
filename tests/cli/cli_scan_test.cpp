// quillmere-cli scan end to end, as a station runs it: its own program folder (Config.xml
// made at the first run), the virtual camera with page turns or a folder of photos, and
// the book and settings file it leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <memory>
#include <vector>

#include "../pipeline/synthetic_desk.h"
#include "core/settings/app_settings.h"
#include "core/settings/config_file.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "pipeline/flow/flat_placeholders.h"
#include "pipeline/flow/page_finishing.h"

namespace qm {
namespace {

struct ScanResult {
    int exitCode = -1;
    QStringList pageLines;  // "page N: file" lines in order
    QString out, err;
};

// What Config.xml says of the book, read as the program reads it.
struct BookOnDisk {
    bool parses = false;
    QString folder;
    struct Page {
        QString source;
        bool split = false;
        int processType = -1;
        int colour = 0;
        QStringList processed;
    };
    std::vector<Page> pages;
};

class ScanCommand {
public:
    ScanCommand() {
        program_ = dir_.path() + "/program";
        library_ = dir_.path() + "/library";
        QDir().mkpath(program_);
    }

    std::unique_ptr<QProcess> Start(QStringList arguments, bool withLibrary = true) {
        auto cli = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLMERE_PROGRAM_DIR", program_);
        cli->setProcessEnvironment(environment);
        if (withLibrary) arguments << "--library" << library_;
        cli->start(QStringLiteral(QM_CLI), QStringList{"scan"} + arguments);
        return cli;
    }

    static ScanResult Finish(QProcess& cli) {
        ScanResult result;
        if (!cli.waitForFinished(240000)) {
            cli.kill();
            cli.waitForFinished();
        }
        result.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        result.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(cli.readAllStandardError());
        for (const QString& line : result.out.split('\n'))
            if (line.startsWith("page ")) result.pageLines << line;
        return result;
    }

    ScanResult Run(const QStringList& arguments, bool withLibrary = true) { return Finish(*Start(arguments, withLibrary)); }

    BookOnDisk Book(const QString& category, const QString& name) const {
        BookOnDisk book;
        const QString config = program_ + "/Config.xml";
        pugi::xml_document document;
        if (LoadConfigDocument(config, document) != ConfigLoadStatus::Ok) return book;
        book.parses = true;
        AppSettings settings;
        settings.ReadFrom(document);
        BookTree tree([&] { return settings.OutputDir; });
        tree.LoadTreeFrom(document, config);
        if (!tree.Root()) return book;
        for (const auto& c : tree.Root()->children)
            for (const auto& b : c->children)
                if (c->name == category && b->name == name) {
                    book.folder = tree.NodeFolderPath(b.get());
                    for (const auto& page : b->pages) {
                        BookOnDisk::Page p;
                        p.source = PageSourcePath(book.folder, page->path);
                        p.split = page->PaperType;
                        p.processType = page->ScanPaperType;
                        p.colour = page->ColorMode;
                        p.processed << ProcessedLeftPath(book.folder, page->path);
                        if (page->PaperType) p.processed << ProcessedRightPath(book.folder, page->path);
                        book.pages.push_back(p);
                    }
                }
        return book;
    }

    QString Config() const { return program_ + "/Config.xml"; }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    const QString& Library() const { return library_; }

private:
    QTemporaryDir dir_;
    QString program_, library_;
};

cv::Mat Read(const QString& file) {
    codec::CodecError error;
    auto decoded = codec::ReadImageFile(file.toStdString(), error);
    return decoded ? decoded->pixels : cv::Mat();
}

// The loading picture as the command sees it: the one installed beside it, else the
// stand-in made when the installation lacks one.
QByteArray CliLoadingPicture() {
    QFile installed(QFileInfo(QStringLiteral(QM_CLI)).absolutePath() + "/resource/image/Flat/Loading.jpg");
    if (installed.open(QIODevice::ReadOnly)) return installed.readAll();
    return FlatPlaceholderBytes(FlatPlaceholder::Loading);
}

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every page is recorded with its source on disk, its processed files finished (not the
// loading picture) with thumbnails, and printed in book order.
void ExpectFinishedPages(const ScanResult& run, const BookOnDisk& book, int records, bool split) {
    ASSERT_TRUE(book.parses);
    ASSERT_EQ(int(book.pages.size()), records);
    QStringList expectedLines;
    int number = 1;
    for (const auto& page : book.pages) {
        EXPECT_TRUE(QFileInfo::exists(page.source)) << page.source.toStdString();
        EXPECT_EQ(page.split, split);
        for (int side = 0; side < page.processed.size(); ++side) {
            const QString& file = page.processed[side];
            EXPECT_FALSE(Read(file).empty()) << file.toStdString();
            EXPECT_NE(Bytes(file), CliLoadingPicture()) << file.toStdString();
            const QString thumbnail = PageThumbnailPath(book.folder, page.source, PageFolderKind::Processed,
                                                        side == 0 ? PageSide::Left : PageSide::Right);
            EXPECT_TRUE(QFileInfo::exists(thumbnail)) << thumbnail.toStdString();
            expectedLines << QString("page %1: %2").arg(number++).arg(file);
        }
    }
    EXPECT_EQ(run.pageLines, expectedLines);
    // Captures are recorded in the order they were taken (their names are time stamps).
    for (size_t i = 1; i < book.pages.size(); ++i)
        EXPECT_LT(QFileInfo(book.pages[i - 1].source).fileName(), QFileInfo(book.pages[i].source).fileName());
}

// The virtual camera turns a page every few seconds; each turn is one capture. Three
// stations run at once (each has its own program folder and camera), at a small still
// size (resolution index 7) so the engine is quick.
TEST(CliScan, VirtualCameraPageTurnsBecomeFinishedPages) {
    struct Case {
        QStringList arguments;
        int records;
        bool split;
        int processType;
        int pages;
    };
    const std::vector<Case> cases = {
        {{"--turns", "3"}, 3, true, 0, 6},
        {{"--turns", "3", "--process", "single", "--colour", "grey"}, 3, false, 1, 3},
        {{"--turns", "2", "--process", "keep"}, 2, false, 2, 2},
    };
    std::vector<std::unique_ptr<ScanCommand>> stations;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const Case& c : cases) {
        stations.push_back(std::make_unique<ScanCommand>());
        runs.push_back(stations.back()->Start(QStringList{"--book", "Station/Book", "--resolution", "7"} + c.arguments));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ScanResult run = ScanCommand::Finish(*runs[i]);
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        const BookOnDisk book = stations[i]->Book("Station", "Book");
        ExpectFinishedPages(run, book, c.records, c.split);
        EXPECT_EQ(run.pageLines.size(), c.pages);
        for (const auto& page : book.pages) EXPECT_EQ(page.processType, c.processType);
        if (c.processType == 1) {
            EXPECT_EQ(book.pages.front().colour, 2);
            EXPECT_EQ(Read(book.pages.front().processed.front()).channels(), 1);  // grey
        }
        EXPECT_TRUE(run.out.contains(QString("scanned %1 capture(s): %2 page(s)").arg(c.records).arg(c.pages)))
            << run.out.toStdString();
        // The run's choices are not written into the program's settings.
        pugi::xml_document settings;
        ASSERT_EQ(LoadConfigDocument(stations[i]->Config(), settings), ConfigLoadStatus::Ok);
        AppSettings stored;
        stored.ReadFrom(settings);
        EXPECT_EQ(stored.ImageProcessType, QString("0"));
        EXPECT_EQ(QDir::cleanPath(stored.OutputDir), QDir::cleanPath(stations[i]->Library()));
    }
}

// Photos with two or three documents each on a dark desk: every document is a page of
// its own, in the order of the photos; a second run appends to the same book.
TEST(CliScan, SeveralDocumentsPerPhotoFromAFolder) {
    ScanCommand scan;
    const QString photos = scan.Path("photos");
    QDir().mkpath(photos);
    const std::vector<std::vector<cv::RotatedRect>> sheets = {
        {{{420, 300}, {500, 330}, 12}, {{1300, 320}, {420, 280}, -20}, {{900, 800}, {360, 230}, 35}},
        {{{500, 540}, {560, 380}, -8}, {{1350, 560}, {480, 330}, 15}},
    };
    for (size_t i = 0; i < sheets.size(); ++i) {
        cv::Mat frame = test::DeskFrame({1920, 1080});
        for (const auto& s : sheets[i]) test::DrawSheet(frame, s.center, s.size, s.angle);
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile(QString("%1/photo%2.jpg").arg(photos).arg(i).toStdString(), frame, 300, 300, 92, error));
    }
    const ScanResult run = scan.Run({"--book", "Office/Letters", "--camera", "folder:" + photos, "--multi"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    BookOnDisk book = scan.Book("Office", "Letters");
    ExpectFinishedPages(run, book, 5, false);
    for (const auto& page : book.pages) {
        EXPECT_EQ(page.processType, 2);
        // A cut-out document, not the whole photo.
        const cv::Mat picture = Read(page.processed.front());
        EXPECT_LT(picture.cols, 700);
        EXPECT_LT(picture.rows, 700);
    }

    const ScanResult again = scan.Run({"--book", "Office/Letters", "--camera", "folder:" + photos, "--multi", "--turns", "1"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(scan.Book("Office", "Letters").pages.size(), 8u);
    EXPECT_TRUE(again.pageLines.value(0).startsWith("page 6: ")) << again.pageLines.join('\n').toStdString();
}

// A photo that cannot be read is reported and the run fails, but the other photos become
// pages; pages whose finishing a crash cut short are finished again at the next run.
TEST(CliScan, BrokenPhotoAndInterruptedPages) {
    ScanCommand scan;
    const QString photos = scan.Path("photos");
    QDir().mkpath(photos);
    codec::CodecError error;
    ASSERT_TRUE(codec::WriteImageFile((photos + "/a.jpg").toStdString(), test::SheetFrame({1280, 960}, {700, 500}, 4), 300, 300,
                                      90, error));
    QFile broken(photos + "/b.jpg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xd8\xff\xe0 not a picture");
    broken.close();
    const ScanResult run = scan.Run({"--book", "Desk/Sheets", "--camera", "folder:" + photos, "--process", "single"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("b.jpg cannot be read")) << run.err.toStdString();
    BookOnDisk book = scan.Book("Desk", "Sheets");
    ASSERT_EQ(book.pages.size(), 1u);
    const QString processed = book.pages[0].processed[0];
    ASSERT_FALSE(Read(processed).empty());

    // As a crash during flattening leaves it: the loading picture in place of the page.
    {
        QFile loading(processed);
        ASSERT_TRUE(loading.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(loading.write(CliLoadingPicture()), CliLoadingPicture().size());
    }
    ASSERT_TRUE(QFile::remove(photos + "/b.jpg"));
    const ScanResult again = scan.Run({"--book", "Desk/Sheets", "--camera", "folder:" + photos, "--process", "single"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("finished again: page 1: " + processed)) << again.out.toStdString();
    EXPECT_NE(Bytes(processed), CliLoadingPicture());
    EXPECT_FALSE(Read(processed).empty());
    EXPECT_EQ(scan.Book("Desk", "Sheets").pages.size(), 2u);
}

// SIGTERM (as from a station's script) ends the run after the capture in flight: every
// page printed is recorded and finished, and the exit code says it was interrupted.
TEST(CliScan, StopSignalEndsAfterTheCaptureInFlight) {
    ScanCommand scan;
    const QString photos = scan.Path("photos");
    QDir().mkpath(photos);
    for (int i = 0; i < 12; ++i) {
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile(QString("%1/p%2.jpg").arg(photos).arg(i, 2, 10, QChar('0')).toStdString(),
                                          test::SheetFrame({1280, 960}, {700, 500}, float(i)), 300, 300, 90, error));
    }
    auto cli = scan.Start({"--book", "Desk/Stack", "--camera", "folder:" + photos, "--process", "keep"});
    QByteArray out;
    while (!out.contains("page 1:") && cli->waitForReadyRead(60000)) out += cli->readAllStandardOutput();
    ASSERT_TRUE(out.contains("page 1:")) << cli->readAllStandardError().toStdString();
    cli->terminate();
    ASSERT_TRUE(cli->waitForFinished(60000));
    out += cli->readAllStandardOutput();
    EXPECT_EQ(cli->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli->exitCode(), 3);
    EXPECT_TRUE(out.contains("scanned ")) << out.toStdString();
    const BookOnDisk book = scan.Book("Desk", "Stack");
    ASSERT_GE(book.pages.size(), 1u);
    EXPECT_LT(book.pages.size(), 12u);
    EXPECT_EQ(QString::fromLocal8Bit(out).count(QRegularExpression("^page ", QRegularExpression::MultilineOption)),
              int(book.pages.size()));
    for (const auto& page : book.pages) EXPECT_NE(Bytes(page.processed.front()), CliLoadingPicture());
}

// Refused runs: a clear message, the exit code, and no page recorded.
TEST(CliScan, ErrorsExitNonZeroAndRecordNothing) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    ScanCommand scan;
    const std::vector<Case> cases = {
        {{"--book", "Cat/.."}, 1, "cannot be used"},
        {{"--book", "../Book"}, 1, "cannot be used"},
        {{"--book", "Cat/Bo\x01ok"}, 1, "cannot be used"},
        {{"--book", "JustOne"}, 1, "CATEGORY/BOOK"},
        {{"--book", "Cat/Book", "--camera", "folder:" + scan.Path("nowhere")}, 1, "does not exist"},
        {{"--book", "Cat/Book", "--camera", "folder:" + scan.Path("")}, 1, "holds no photo"},
        {{"--book", "Cat/Book", "--camera", "/dev/video97"}, 1, "no camera at /dev/video97"},
        {{"--book", "Cat/Book", "--camera", "webcam"}, 2, "--camera takes"},
        {{"--book", "Cat/Book", "--process", "triple"}, 2, "--process takes"},
        {{"--book", "Cat/Book", "--colour", "sepia"}, 2, "--colour takes"},
        {{"--book", "Cat/Book", "--turns", "0"}, 2, "--turns needs"},
        {{"--book", "Cat/Book", "--multi", "--process", "double"}, 2, "--multi goes with --process keep"},
        {{"--turns", "1"}, 2, "--book is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ScanResult run = scan.Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.pageLines.isEmpty());
        EXPECT_TRUE(scan.Book("Cat", "Book").pages.empty());
    }
    // A library of books is never moved by --library.
    scan.Run({"--book", "Cat/Book", "--camera", "folder:" + scan.Path("nowhere")});
    ASSERT_TRUE(scan.Book("Cat", "Book").parses);
    const ScanResult elsewhere =
        scan.Run({"--book", "Cat/Book", "--library", scan.Path("other"), "--camera", "folder:" + scan.Path("")}, false);
    EXPECT_EQ(elsewhere.exitCode, 1);
    EXPECT_TRUE(elsewhere.err.contains("the library of")) << elsewhere.err.toStdString();
}

}  // namespace
}  // namespace qm
