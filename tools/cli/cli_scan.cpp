// quillmere-cli scan: captures pages into a book of the program's library without a
// window, through the same capture-to-page pipeline, settings file and page-turn
// detection as the program. How a station is scripted and the pipeline tested end to end.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "command_registry.h"
#include "imaging/scene/gui_support.h"
#include "library/actions/node_actions.h"
#include "library/model/app_model.h"
#include "library/tree/book_tree.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/capture_settings.h"
#include "pipeline/flow/page_finishing.h"
#include "pipeline/flow/page_pipeline.h"
#include "pipeline/pages/page_list_model.h"
#include "scan_camera.h"
#include "scan_library.h"

namespace {

// Scans pages into a library book by running the capture flow in a Qt event loop. RunScan parses
// the options, opens library, book and picture source, and gives them to ScanRun. There the source
// delivers a still, the flow turns it into pages, and the end of that capture either asks the
// source for the next still or finishes the run. A signal only sets a flag, which a timer in the
// loop picks up. Finished pages are printed to stdout, problems to stderr, and the failure count
// decides the exit code.
enum ExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitInterrupted = 3 };

const char* kUsage =
    "usage: quillmere-cli scan --book CATEGORY/BOOK [--library FOLDER] [--camera virtual|folder:DIR|/dev/videoN]\n"
    "           [--turns N] [--process double|single|keep] [--colour colour|grey|bw|seal|removebg] [--multi]\n"
    "           [--resolution INDEX]\n"
    "  Captures pages into a book of the program's library (Config.xml of the program folder,\n"
    "  made as at the program's first start when missing; --library is then its library\n"
    "  folder). The category and the book are made when they are not there.\n"
    "  --camera: the virtual document camera (the default), a real camera, or a folder of\n"
    "  photos (each image file in name order is one capture). On a camera one capture is\n"
    "  taken per page turn, when the turned page has come to rest.\n"
    "  --turns: captures to take (camera default 1; folder default every photo).\n"
    "  --multi cuts each document out of the photo as a page of its own (keep process).\n"
    "  --process, --colour, --multi, --resolution (the camera's resolution list index) apply\n"
    "  to this run only; the settings file keeps the program's choice.\n"
    "  Prints one line per finished page and a summary. Exit codes: 0 done, 1 a capture or\n"
    "  page failed (or no book, no camera), 2 bad arguments, 3 interrupted.\n";

int Usage(const std::string& problem = {}) {
    if (!problem.empty()) std::fprintf(stderr, "quillmere-cli scan: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return ExitUsage;
}

int Fail(const QString& problem) {
    std::fprintf(stderr, "quillmere-cli scan: %s\n", problem.toLocal8Bit().constData());
    return ExitFailed;
}

void Say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);  // a script (or a kill) sees every finished page
}

// The handler does no more than set this flag, because Qt objects must not be used from a signal
// handler. ScanRun::Run polls it.
std::atomic<bool> stopRequested{false};
extern "C" void OnScanStopSignal(int) { stopRequested = true; }

// -1, or 0 for the colour, means "not given" and leaves the program's setting in force. Colour can
// use 0 because its codes start at 1.
struct Options {
    QString bookPath, library, camera = QStringLiteral("virtual");
    int turns = -1;
    int processType = -1;
    int colourCode = 0;
    bool multi = false;
    int resolutionIndex = -1;
};

// Parses the arguments; an empty string when they are usable, else the problem.
std::string ParseOptions(int argc, char** argv, Options& o) {
    const QStringList processes = {"double", "single", "keep"};
    const QStringList colours = {"colour", "grey", "bw", "seal", "removebg"};
    // Runs parallel to colours and must keep its order. The codes are not consecutive: "seal" is
    // at index 3 and gives 5.
    const int colourCodes[] = {1, 2, 3, 5, 6};
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        QString text;
        const auto value = [&] {
            if (i + 1 >= argc) return false;
            text = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        // Converts the text that value() has just fetched, so it must be called after it; the ||
        // in the conditions below ensures that.
        const auto number = [&](int& target, int minimum) {
            bool ok = false;
            target = text.toInt(&ok);
            return ok && target >= minimum;
        };
        if (a == "--book") { if (!value()) return "--book needs CATEGORY/BOOK"; o.bookPath = text; }
        else if (a == "--library") { if (!value()) return "--library needs a folder"; o.library = text; }
        else if (a == "--camera") { if (!value()) return "--camera needs virtual, folder:DIR or /dev/videoN"; o.camera = text; }
        else if (a == "--turns") { if (!value() || !number(o.turns, 1)) return "--turns needs a number from 1"; }
        else if (a == "--resolution") { if (!value() || !number(o.resolutionIndex, 0)) return "--resolution needs an index from 0"; }
        else if (a == "--process") {
            if (!value() || !processes.contains(text)) return "--process takes double, single or keep";
            // The index is the process number itself: double 0, single 1, keep 2. The --multi
            // check below relies on keep being 2.
            o.processType = int(processes.indexOf(text));
        } else if (a == "--colour") {
            if (!value() || !colours.contains(text)) return "--colour takes colour, grey, bw, seal or removebg";
            o.colourCode = colourCodes[colours.indexOf(text)];
        } else if (a == "--multi") o.multi = true;
        else return "unknown option '" + a + "'";
    }
    if (o.bookPath.isEmpty()) return "--book is required";
    // Documents are cut out of photos kept as they are: --multi takes the keep process.
    if (o.multi && o.processType >= 0 && o.processType != 2) return "--multi goes with --process keep";
    if (o.multi) o.processType = 2;
    return {};
}

// The pages a record stands for in the book: its number and its processed files.
struct FinishedPage {
    int number = 1;
    QStringList files;
};

// The page number is 1 plus the pages of the records before this one, where a record with
// PaperType set counts as two. After one double and one single record the number is 1 + 2 + 1 = 4;
// if this record is double as well, it covers pages 4 and 5 and has two files.
FinishedPage Describe(qm::BookTree& tree, qm::BookNode* book, qm::PageRecord* page) {
    FinishedPage out;
    const QString folder = tree.NodeFolderPath(book);
    for (const auto& other : book->pages) {
        if (other.get() == page) break;
        out.number += other->PaperType ? 2 : 1;
    }
    out.files << qm::ProcessedLeftPath(folder, page->path);
    if (page->PaperType) out.files << qm::ProcessedRightPath(folder, page->path);
    return out;
}

// One scan run, good for a single call of Run. It keeps references to the model, the book and the
// source, so all three must outlive it.
class ScanRun {
public:
    ScanRun(qm::AppModel& model, qm::BookNode* book, qm::CaptureSettings settings, qm::cli::StillSource& source, int turns)
        : model_(model), book_(book), settings_(settings), source_(source), turns_(turns),
          flow_(model.tree, pipeline_, Hooks()) {}

    // Finishes pages a crash cut short, then captures; returns the exit code.
    int Run() {
        QElapsedTimer clock;
        clock.start();
        // Set before the flow starts, because the hooks behave differently for recovered pages:
        // they are marked in the output, are not counted as scanned, and do not ask the source for
        // a still.
        recovering_ = true;
        if (const int count = flow_.FinishInterruptedPages(book_, settings_); count > 0) {
            Say(QStringLiteral("finishing %1 interrupted page(s) again").arg(count));
            // OnCaptureEnded leaves this loop once no recovered page is in flight any more.
            loop_.exec();
        }
        recovering_ = false;

        source_.onStill = [this](qm::cli::ScanStill still) { OnStill(std::move(still)); };
        // A failure that is not fatal moves on to the next still. It does not use up a turn, since
        // started_ grows only in OnStill, but it still makes the exit code 1.
        source_.onFailure = [this](const QString& why, bool fatal) {
            Fail(why);
            ++failures_;
            if (fatal || stopping_) Finish();
            else source_.Next();
        };
        source_.onExhausted = [this] { Finish(); };
        QTimer stopPoll;
        // Looks at the signal flag every 100 ms from within the event loop. If a capture is still
        // in flight the loop goes on, and OnCaptureEnded ends it when the page is done, so an
        // interrupted run does not cut that page short.
        QObject::connect(&stopPoll, &QTimer::timeout, [this] {
            if (!stopRequested || stopping_) return;
            interrupted_ = true;
            stopping_ = true;
            source_.Stop();
            if (flow_.InFlight() == 0) loop_.quit();
        });
        stopPoll.start(100);
        // The callbacks are set before the first request, so no still can arrive without a
        // receiver.
        source_.Next();
        loop_.exec();
        // Waits for the pipeline before the summary is printed and the members it works with are
        // destroyed.
        pipeline_.WaitIdle();

        Say(QStringLiteral("scanned %1 capture(s): %2 page(s) in %3 (%4 failure(s), %5 s)")
                .arg(captures_)
                .arg(pages_)
                .arg(model_.tree.NodeFolderPath(book_))
                .arg(failures_)
                .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
        // An interruption takes precedence over failures: a run stopped after a failed page
        // returns 3, not 1.
        if (interrupted_) return ExitInterrupted;
        return failures_ > 0 ? ExitFailed : ExitDone;
    }

private:
    // Called from the constructor's initialiser list, when loop_, the flags and the counters are
    // not initialised yet. It may therefore only build lambdas that capture this, and must not
    // read those members itself.
    qm::CaptureFlowHooks Hooks() {
        qm::CaptureFlowHooks hooks;
        // The flow learns of a failed save from the return value; the failure is also counted, so
        // the exit code shows it.
        hooks.saveModel = [this] {
            QString why;
            if (model_.SaveModel(&why)) return true;
            Fail(QStringLiteral("%1 could not be saved: %2").arg(model_.SettingsPath(), why));
            ++failures_;
            return false;
        };
        // There is no window to translate for, so the keys are printed as they are. A message
        // alone does not count as a failure.
        hooks.message = [](const char* titleKey, const char* textKey) {
            Fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(titleKey), QString::fromLatin1(textKey)));
        };
        hooks.failed = [this](const QString& why) {
            Fail(QStringLiteral("capture failed: %1").arg(why));
            ++failures_;
        };
        // Not counted as a failure, because the page still exists with the photo in place of the
        // flattened picture.
        hooks.flatFailure = [] {
            Fail(QStringLiteral("flattening found no page: the photo stands in for it"));
        };
        hooks.pageFinished = [this](qm::BookNode* book, qm::PageRecord* page) {
            const FinishedPage finished = Describe(model_.tree, book, page);
            // Prints a line for each file, so a double page gives two lines with consecutive
            // numbers and adds 2 to pages_.
            for (int i = 0; i < finished.files.size(); ++i) {
                Say(QStringLiteral("%1page %2: %3")
                        .arg(recovering_ ? QStringLiteral("finished again: ") : QString())
                        .arg(finished.number + i)
                        .arg(finished.files[i]));
                if (!recovering_) ++pages_;
            }
        };
        hooks.captureEnded = [this](qm::BookNode*, qm::PageRecord*) { OnCaptureEnded(); };
        // Uses a page list model made just for this deletion, and tells the flow whether the page
        // was really removed.
        hooks.deletePage = [this](qm::BookNode* book, qm::PageRecord* page) {
            qm::PageListModel list(model_.tree);
            list.SetBook(book);
            return list.DeletePageFiles(page).removed;
        };
        return hooks;
    }

    void OnStill(qm::cli::ScanStill still) {
        // A still that arrives after the run began to stop is dropped, so no new capture starts.
        if (stopping_) return;
        qm::StillArrival arrival;
        arrival.captureMode = qm::CaptureAppend;
        arrival.still = std::move(still.picture);
        arrival.dpiX = still.dpiX;
        arrival.dpiY = still.dpiY;
        arrival.book = book_;
        arrival.settings = settings_;
        // Fills in the settings copy of this arrival, after it was made; settings_ stays the same
        // for the next still.
        source_.FillCaptureInputs(arrival.settings, arrival.saving);
        // Counted before Start, because OnCaptureEnded compares started_ with turns_ and must find
        // this capture included.
        ++started_;
        // If the flow does not take the still, the run ends instead of trying the next one.
        if (!flow_.Start(std::move(arrival))) {
            ++failures_;
            Finish();
        }
    }

    void OnCaptureEnded() {
        if (recovering_) {
            if (flow_.InFlight() == 0) loop_.quit();
            return;
        }
        ++captures_;
        // With --turns 2, the first capture ends with started_ at 1 and asks for another; the
        // second ends with 2 and finishes. turns_ 0 sets no limit, and the run then lasts until
        // the source is exhausted.
        if (stopping_ || (turns_ > 0 && started_ >= turns_)) Finish();
        else source_.Next();
    }

    // May run more than once. With a capture still in flight it only marks the stop; the end of
    // that capture calls it again, and the loop quits when nothing is left.
    void Finish() {
        stopping_ = true;
        source_.Stop();
        if (flow_.InFlight() == 0) loop_.quit();
    }

    qm::AppModel& model_;
    qm::BookNode* book_;
    qm::CaptureSettings settings_;
    qm::cli::StillSource& source_;
    int turns_;
    // Must stay declared before flow_, which is constructed with it. Members are destroyed in
    // reverse order, so the flow also goes first.
    qm::PagePipeline pipeline_;
    qm::CaptureFlow flow_;
    QEventLoop loop_;
    bool recovering_ = false;
    bool stopping_ = false;
    bool interrupted_ = false;
    // started_ counts stills handed to the flow, captures_ those it has ended, and pages_ the
    // single pages that came out of them.
    int started_ = 0, captures_ = 0, pages_ = 0, failures_ = 0;
};

int RunScan(int argc, char** argv) {
    if (argc >= 1 && (std::string(argv[0]) == "--help" || std::string(argv[0]) == "-h")) {
        std::fputs(kUsage, stdout);
        return ExitDone;
    }
    Options o;
    if (const std::string problem = ParseOptions(argc, argv, o); !problem.empty()) return Usage(problem);
    qm::cli::CameraChoice choice;
    if (!qm::cli::ParseCameraChoice(o.camera, choice)) return Usage("--camera takes virtual, folder:DIR or /dev/videoN");

    // The virtual camera draws its book with Qt's text drawing: a GUI application (on the
    // offscreen platform) is made before anything else needs one.
    std::unique_ptr<QCoreApplication> ownApp;
    // A folder of photos needs no drawing, so it gets by with the plain core application made
    // below.
    if (choice.kind != qm::cli::CameraChoice::Kind::Folder) qm::scene::ensureGuiApplication();
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv for its whole life, so they are
        // static and not locals of this block.
        static int appArgc = 1;
        static char name[] = "quillmere-cli";
        static char* appArgv[] = {name, nullptr};
        ownApp = std::make_unique<QCoreApplication>(appArgc, appArgv);
    }

    qm::AppModel model;
    QString error;
    if (!qm::cli::OpenScanLibrary(model, o.library, &error)) return Fail(error);
    qm::BookNode* book = qm::cli::OpenOrCreateBook(model, o.bookPath, &error);
    if (!book) return Fail(error);
    // As when the book is opened in the program: pages whose source was deleted outside
    // it leave the book.
    if (qm::DropPagesWithMissingSources(model.tree, book).removed > 0 && !model.SaveModel(&error))
        return Fail(QStringLiteral("%1 could not be saved: %2").arg(model.SettingsPath(), error));

    // The options are applied to this copy and not to model.settings, so saving the model during
    // the run does not store them as the program's choice.
    qm::CaptureSettings settings = qm::ReadCaptureSettings(model.settings);
    if (o.processType >= 0) settings.processType = o.processType;
    if (o.colourCode > 0) settings.colourCode = o.colourCode;
    if (o.multi) {
        settings.multiDocument = true;
        // Raises a setting of 0 to 1 and keeps a higher one, so a stronger choice made in the
        // program stays.
        settings.multiDeskewCrop = std::max(1, settings.multiDeskewCrop);
    }
    if (o.resolutionIndex >= 0) settings.resolutionIndex = o.resolutionIndex;

    std::unique_ptr<qm::cli::StillSource> source =
        qm::cli::MakeStillSource(choice, settings.resolutionIndex, settings.dpiX, settings.dpiY);
    if (!source->Open(&error)) return Fail(error);
    // A folder without --turns gets 0, which means no limit, so each photo is taken. A camera has
    // no natural end and stops after one capture.
    const int turns = o.turns > 0 ? o.turns : choice.kind == qm::cli::CameraChoice::Kind::Folder ? 0 : 1;

    stopRequested = false;
    std::signal(SIGINT, OnScanStopSignal);
    std::signal(SIGTERM, OnScanStopSignal);
    int code = ExitDone;
    {
        // The inner block destroys the run before the source is reset below, since the run holds a
        // reference to it.
        ScanRun run(model, book, settings, *source, turns);
        code = run.Run();
    }
    source.reset();
    // Once the run is over nothing polls the flag, so the default action is restored and a signal
    // ends the process again.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return code;
}

// Makes the command known under "scan" before main runs; RunScan then gets the arguments that
// follow this name.
const qm::cli::CommandRegistration registration(
    "scan",
    "scan --book CATEGORY/BOOK [--library FOLDER] [--camera virtual|folder:DIR|/dev/videoN] [--turns N] "
    "[--process double|single|keep] [--colour colour|grey|bw|seal|removebg] [--multi] [--resolution INDEX]",
    RunScan);

}  // namespace
