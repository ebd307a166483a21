// quillmere-cli export: a book's pages as PDF, image files, a multi-page TIFF or an OCR
// document, with the program's own export code and its Config.xml, without a window.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <pugixml.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "command_registry.h"
#include "core/base/program_folder.h"
#include "core/base/stored_number.h"
#include "core/settings/app_settings.h"
#include "jobs/export/export_book.h"
#include "jobs/export/image_export.h"
#include "jobs/export/ocr_export.h"
#include "jobs/export/pdf_export.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_operator.h"
#include "library/tree/book_tree.h"
#include "scan_library.h"

namespace {

// Turns a command line into one export run and an exit code. RunExport checks the arguments first,
// then loads settings and book tree from Config.xml, takes a snapshot of the chosen book and hands
// it with a job to the PDF, image or OCR exporter. The job is the shared piece: the exporter works
// under it, its observer prints progress, and the signal handler reaches it through runningJob to
// cancel. Result paths go to stdout and everything else to stderr, so a script can read the paths
// alone.
enum ExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitInterrupted = 3, ExitPartly = 4 };

const char* kUsage =
    "usage: quillmere-cli export pdf|images|tiff|ocr --book CATEGORY/BOOK [--all|--pages LIST] --out PATH\n"
    "           [--format jpg|png|bmp|tif] [--ocr-format txt|pdf|docx|xlsx] [--lang NAMES] [--quality N]\n"
    "           [--library FOLDER]\n"
    "  Exports the processed pages of a book of the program's library (Config.xml of the\n"
    "  program folder; --library, as given to scan, must name that library's folder).\n"
    "  --out is the file for pdf and tiff, the folder for images and ocr.\n"
    "  --pages takes page numbers from 1 (\"1-3,7\"); --all (the default) every page.\n"
    "  --lang takes the export dialog's names, comma-separated (English, ChinesePRC,\n"
    "  ChineseTaiwan, German, French, ...). --quality is the PDF's deflate level (0-9) for\n"
    "  pdf and the JPEG quality (1-100) for pages converted to jpg.\n"
    "  Exit codes: 0 done, 1 failed (nothing written), 2 bad arguments, 3 interrupted,\n"
    "  4 written but some pages could not be used.\n";

// Returns the exit code so that a caller can print and leave with one return statement. It writes
// to stderr, while --help prints the same text to stdout and counts as success.
int Usage(const std::string& problem = {}) {
    if (!problem.empty()) std::fprintf(stderr, "quillmere-cli export: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return ExitUsage;
}

int Fail(const QString& problem) {
    std::fprintf(stderr, "quillmere-cli export: %s\n", problem.toLocal8Bit().constData());
    return ExitFailed;
}

// SIGINT and SIGTERM stop the export between pages, as the Esc button does.
std::atomic<qm::JobContext*> runningJob{nullptr};
// A signal handler is given no context, so the job is found through the global pointer. While that
// is null the signal has no effect.
extern "C" void OnStopSignal(int) {
    if (qm::JobContext* job = runningJob.load()) job->RequestCancel();
}

// Nobody to ask: questions are printed and answered "no"; progress goes to stderr.
struct CommandLineOperator : qm::AbsentOperator {
    bool Ask(const QString& title, const QString& text, bool) override {
        std::fprintf(stderr, "%s%s%s\n", title.toLocal8Bit().constData(), title.isEmpty() ? "" : ": ",
                     text.toLocal8Bit().constData());
        return false;
    }
};

// Resolves the link to the running binary, so the result depends neither on the working directory
// nor on how the command was typed. RunExport looks for the OCR helper in this folder.
QString ExecutableDir() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).absolutePath();
}

// The order of the tests sets the exit code: cancellation wins over everything, then "nothing
// written", and only then do problems matter. Two files written with one problem gives 4; no files
// and one problem gives 1; a cancelled run gives 3 even if files were written.
int ReportProblems(const QStringList& problems, bool cancelled, bool wroteSomething) {
    for (const QString& problem : problems) std::fprintf(stderr, "quillmere-cli export: %s\n", problem.toLocal8Bit().constData());
    if (cancelled) {
        std::fprintf(stderr, "quillmere-cli export: interrupted; the pages written so far are kept\n");
        return ExitInterrupted;
    }
    // An empty problem list is still a failure when nothing was written, which is why the callers
    // print a reason of their own for that case.
    if (!wroteSomething) return ExitFailed;
    return problems.isEmpty() ? ExitDone : ExitPartly;
}

int RunExport(int argc, char** argv) {
    if (argc < 1) return Usage();
    // The registry passes the arguments after the command name, so argv[0] is the kind of export
    // and the options start at index 1.
    const std::string kind = argv[0];
    if (kind == "--help" || kind == "-h") {
        std::fputs(kUsage, stdout);
        return ExitDone;
    }
    // Later branches rely on this check: the last else of the export takes whatever is not pdf,
    // images or tiff to be ocr.
    if (kind != "pdf" && kind != "images" && kind != "tiff" && kind != "ocr") return Usage("unknown export '" + kind + "'");
    QString bookPath, pagesText, out, library, format = "jpg", ocrFormat = "txt", languages = "English";
    // -1 stands for "not given" and leaves the quality from the settings in force.
    int quality = -1;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read the value as
        // an option. At the end of the line it returns false and leaves the target as it was.
        const auto value = [&](QString& target) {
            if (i + 1 >= argc) return false;
            target = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        if (a == "--book") { if (!value(bookPath)) return Usage("--book needs CATEGORY/BOOK"); }
        else if (a == "--pages") { if (!value(pagesText)) return Usage("--pages needs a list"); }
        else if (a == "--out") { if (!value(out)) return Usage("--out needs a path"); }
        else if (a == "--format") { if (!value(format)) return Usage("--format needs jpg, png, bmp or tif"); }
        else if (a == "--ocr-format") { if (!value(ocrFormat)) return Usage("--ocr-format needs txt, pdf, docx or xlsx"); }
        else if (a == "--lang") { if (!value(languages)) return Usage("--lang needs language names"); }
        else if (a == "--library") { if (!value(library)) return Usage("--library needs a folder"); }
        else if (a == "--all") all = true;
        else if (a == "--quality") {
            QString text;
            if (!value(text)) return Usage("--quality needs a number");
            bool ok = false;
            quality = text.toInt(&ok);
            // toInt refuses text with trailing characters, so "9x" ends here instead of being read
            // as 9.
            if (!ok) return Usage("--quality needs a number");
        } else return Usage("unknown option '" + a + "'");
    }
    if (bookPath.isEmpty()) return Usage("--book is required");
    if (out.isEmpty()) return Usage("--out is required");
    // Without --pages the whole book is exported anyway, so --all matters only for this conflict.
    if (all && !pagesText.isEmpty()) return Usage("--all and --pages exclude each other");
    // The position in this list is passed on as the image format number: jpg 0, png 1, bmp 2, tif
    // 3. Reordering the list changes what is written.
    const QStringList formats = {"jpg", "png", "bmp", "tif"};
    if (!formats.contains(format)) return Usage("--format takes jpg, png, bmp or tif");
    const QStringList ocrFormats = {"docx", "xlsx", "txt", "pdf"};  // in OcrSaveType order
    if (!ocrFormats.contains(ocrFormat)) return Usage("--ocr-format takes txt, pdf, docx or xlsx");
    if (!qm::KnownOcrLanguages(languages))
        return Usage("--lang takes names of the list: " + qm::OcrLanguageStrings().join(", ").toStdString());
    // The range depends on the kind, so it can only be checked after the loop, when both are
    // known: 0 is valid for pdf but refused for images.
    if (quality != -1 && kind == "pdf" && (quality < 0 || quality > 9)) return Usage("--quality for pdf is 0 to 9");
    if (quality != -1 && kind != "pdf" && (quality < 1 || quality > 100)) return Usage("--quality for images is 1 to 100");

    // The program's settings and library, read without changing the file.
    const QString configPath = qm::WritablePath(QStringLiteral("Config.xml"));
    if (!QFileInfo::exists(configPath))
        return Fail(QStringLiteral("no Config.xml at %1 (start the program once, or set QUILLMERE_PROGRAM_DIR)").arg(configPath));
    pugi::xml_document document;
    // The path is converted with encodeName because pugixml opens the file by its bytes, while the
    // messages use the terminal's encoding.
    const pugi::xml_parse_result parsed = document.load_file(QFile::encodeName(configPath).constData());
    if (!parsed) return Fail(QStringLiteral("%1 cannot be read: %2").arg(configPath, QString::fromUtf8(parsed.description())));
    qm::AppSettings settings;
    settings.ReadFrom(document);
    // The settings file is only read here: another library is refused, not switched to.
    if (!library.isEmpty() && !qm::cli::SameLibraryFolder(library, settings.OutputDir))
        return Fail(QStringLiteral("the library of %1 is %2, not %3").arg(configPath, settings.OutputDir, library));
    // The tree asks for the library folder through this lambda, which holds a reference to
    // settings. settings must therefore outlive the tree, as the order of declaration ensures.
    qm::BookTree tree([&settings] { return settings.OutputDir; });
    tree.LoadTreeFrom(document, configPath);
    qm::BookNode* node = qm::FindBookByPath(tree, bookPath);
    if (!node) return Fail(QStringLiteral("no book '%1' in the library").arg(bookPath));
    qm::ExportBook book = qm::SnapshotBook(tree, *node);
    if (book.pages.empty()) return Fail(QStringLiteral("the book '%1' has no pages").arg(bookPath));
    // Tells the exporters whether to take the whole book or go by the ticks. It turns false only
    // when --pages was given.
    bool allPages = true;
    if (!pagesText.isEmpty()) {
        QString why;
        // The page count is passed in as the limit for the list. The result holds indexes from 0,
        // used directly on book.pages, so page 7 on the command line is index 6.
        const auto picked = qm::ParsePageList(pagesText, int(book.pages.size()), &why);
        if (!picked) return Usage(why.toStdString());
        // The ticks in the snapshot are cleared first; otherwise pages ticked there would be
        // exported along with the chosen ones.
        for (auto& page : book.pages) page.ticked = false;
        for (int index : *picked) book.pages[size_t(index)].ticked = true;
        allPages = false;
    }

    // Starts from the program's settings; the branches below override single fields in this local
    // copy only.
    qm::ExportOptions options = qm::ExportOptions::FromSettings(settings, languages);
    const QString target = QFileInfo(out).absoluteFilePath();
    CommandLineOperator op;
    qm::JobContext job(&op);
    const bool tty = ::isatty(STDERR_FILENO) != 0;
    // On a terminal each text returns to the line start and overwrites the last one, with three
    // spaces to cover the end of a slightly longer text. In a log or pipe each text gets its own
    // line.
    job.SetTextObserver([tty](const QString& text) {
        std::fprintf(stderr, tty ? "\r%s   " : "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    });
    // Set before the handlers are installed, so the first signal they catch already finds the job.
    runningJob = &job;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    int code = ExitDone;
    if (kind == "pdf") {
        options.sourceCheck = false;
        options.splitCheck = true;
        options.exportDirectory = target;
        if (quality != -1) options.pdfQuality = quality;
        // For pdf the target is a file, and its folder must already exist. The ocr branch creates
        // its folder instead.
        if (!QFileInfo(target).absoluteDir().exists()) return Fail(QStringLiteral("the folder of %1 does not exist").arg(target));
        const qm::PdfExportOutcome outcome = qm::ExportPdfFromList(book, options, allPages, job);
        // An empty splitPath means that no file came out. If there is neither a problem nor a
        // cancellation to explain that, the message here gives the reason for exit code 1.
        if (!outcome.splitPath.isEmpty()) std::printf("%s\n", outcome.splitPath.toLocal8Bit().constData());
        else if (outcome.problems.isEmpty() && !outcome.cancelled) std::fprintf(stderr, "quillmere-cli export: the pages have no processed pictures\n");
        code = ReportProblems(outcome.problems, outcome.cancelled, !outcome.splitPath.isEmpty());
    } else if (kind == "images" || kind == "tiff") {
        // 4 is the multi-page TIFF, one past the last index of formats. For tiff the --format
        // value plays no part.
        options.imageFormat = kind == "tiff" ? 4 : int(formats.indexOf(format));
        // The target of tiff is a file, so the directory is its parent: /data/book.tif gives
        // /data, and the full path goes into multiTiffFile.
        options.exportDirectory = kind == "tiff" ? QFileInfo(target).absolutePath() : target;
        if (kind == "tiff") options.multiTiffFile = target;
        if (quality != -1) options.jpegQuality = quality;
        const qm::ImageExportOutcome outcome = qm::ExportImagesFromList(book, options, allPages, job);
        for (const QString& path : outcome.written) std::printf("%s\n", path.toLocal8Bit().constData());
        if (outcome.written.isEmpty() && outcome.problems.isEmpty() && !outcome.cancelled)
            std::fprintf(stderr, "quillmere-cli export: the pages have no processed pictures\n");
        code = ReportProblems(outcome.problems, outcome.cancelled, !outcome.written.isEmpty());
    } else {
        // mkpath also succeeds when the folder is already there, so repeated exports into one
        // folder work.
        if (!QDir().mkpath(target)) return Fail(QStringLiteral("the folder %1 cannot be created").arg(target));
        options.ocrSaveType = int(ocrFormats.indexOf(ocrFormat));
        const QString output = qm::OcrOutputPath(target, QDateTime::currentDateTime(), options.ocrSaveType);
        // The call comes back empty when the chosen pages offer nothing to recognise, so the
        // helper is not started for them.
        const auto call = qm::BuildOcrCall(book, allPages, ExecutableDir() + QStringLiteral("/lexotor"),
                                           QStringLiteral("quillmere-cli"), languages, output);
        if (!call) return Fail(QStringLiteral("the pages have no processed pictures to recognise"));
        const qm::OcrRunOutcome outcome = qm::RunOcrHelper(*call, job, QStringLiteral("saving"));
        if (outcome.ok) std::printf("%s\n", output.toLocal8Bit().constData());
        // Cancellation is tested before ok, so a helper stopped by the user ends with 3 and not as
        // a failure with 1.
        code = outcome.cancelled ? ReportProblems({}, true, false)
                                 : outcome.ok ? ExitDone : Fail(outcome.error);
    }
    runningJob = nullptr;
    // The progress text leaves the cursor in its line; this moves the shell prompt to a fresh one.
    if (tty) std::fputc('\n', stderr);
    return code;
}

// The constructor enters RunExport in the command map during static initialisation, before main
// runs. The map is a function-local static, so the order in which the command files are
// initialised does not matter.
const qm::cli::CommandRegistration registration(
    "export",
    "export pdf|images|tiff|ocr --book CATEGORY/BOOK [--all|--pages LIST] --out PATH [--format F] [--ocr-format F] "
    "[--lang NAMES] [--quality N]",
    RunExport);

}  // namespace
