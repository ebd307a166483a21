/*
 * Runs the scan command as a child process against a temporary library, and measures either its
 * page rate or what survives when it is killed part-way. The child's printed lines are collected
 * while it runs, and they supply both the page times and the list of pages it claimed to have
 * finished. For the kill measurement, the library is read back from Config.xml and the disk after
 * a run and compared with the state before it. Runs of one measurement share a program folder, so
 * a later run picks up the library an earlier one left.
 */
#include "scan_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/settings/app_settings.h"
#include "core/settings/config_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/scene/scene.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "pipeline/flow/flat_placeholders.h"
#include "pipeline/flow/page_finishing.h"

namespace qm::bench {
namespace {

// Both names go into the --book argument and are looked up again by ReadLibrary, so the two uses
// must stay the same.
const QString kCategory = QStringLiteral("Bench");
const QString kBook = QStringLiteral("Book");

// A scan command in its own program folder.
struct ScanProcess {
    QProcess process;
    QStringList finished;        // processed files of the pages printed as finished
    QStringList finishedAgain;   // the same for pages a crash had cut short
    // Runs parallel to finished: entry i is when the line for finished[i] was read, in ms since
    // just before the process started.
    std::vector<qint64> finishedAtMs;
    QElapsedTimer clock;
    // Output after the last newline, kept until the rest of that line arrives.
    QString pending;

    ScanProcess(const QString& cli, const QString& programDir, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLMERE_PROGRAM_DIR"), programDir);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Appending keeps the messages of earlier runs when several runs share one program folder.
        process.setStandardErrorFile(programDir + QStringLiteral("/scan-stderr.txt"), QIODevice::Append);
        // The handler captures this, so the object must stay where it was built while the process
        // runs.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { Read(); });
        clock.start();
        process.start(cli, QStringList{QStringLiteral("scan")} + arguments);
    }

    // Takes whole lines only and ignores those with neither prefix. "page 3: /a.jpg" has its first
    // ": " at 6, so the path starts at 8.
    void Read() {
        pending += QString::fromLocal8Bit(process.readAllStandardOutput());
        for (int end = int(pending.indexOf(QLatin1Char('\n'))); end >= 0; end = int(pending.indexOf(QLatin1Char('\n')))) {
            const QString line = pending.left(end);
            pending.remove(0, end + 1);
            const int colon = int(line.indexOf(QStringLiteral(": ")));
            if (line.startsWith(QStringLiteral("page ")) && colon > 0) {
                finished << line.mid(colon + 2);
                finishedAtMs.push_back(clock.elapsed());
            } else if (line.startsWith(QStringLiteral("finished again: page ")) && colon > 0) {
                // This line holds ": " twice, and the path follows the second. In "finished again:
                // page 3: /a.jpg" the first is at 14, the search resumes at 16 and finds the
                // second at 22, so the path starts at 24.
                finishedAgain << line.mid(line.indexOf(QStringLiteral(": "), colon + 2) + 2);
            }
        }
    }

    // Returns false when the time runs out with the process still running. QProcess signals new
    // output during the wait, so lines are timed without an event loop; the last Read takes what
    // is left.
    bool Wait(int ms) {
        const bool done = process.waitForFinished(ms);
        Read();
        return done;
    }
};

QStringList Arguments(const QString& library, const QStringList& extra) {
    return QStringList{QStringLiteral("--book"), kCategory + QLatin1Char('/') + kBook, QStringLiteral("--library"), library} +
           extra;
}

// What a killed run left: Config.xml, the book's records and its files.
struct LibraryState {
    bool parses = false;
    QSet<QString> recordSources;    // source files of the records
    QSet<QString> recordProcessed;  // processed files the records stand for
    int recordsWithoutSource = 0;
    int unfinished = 0;             // records without their processed files, or with the loading picture
    QSet<QString> orphanSources;    // capture files in Source that no record names
};

// Rebuilds the book from the saved configuration, then checks its records against the disk. A file
// that does not load leaves parses false; one that loads but lacks the book gives parses true with
// empty sets.
LibraryState ReadLibrary(const QString& programDir) {
    LibraryState state;
    const QString configPath = programDir + QStringLiteral("/Config.xml");
    pugi::xml_document document;
    if (LoadConfigDocument(configPath, document) != ConfigLoadStatus::Ok) return state;
    state.parses = true;
    AppSettings settings;
    settings.ReadFrom(document);
    BookTree tree([&] { return settings.OutputDir; });
    tree.LoadTreeFrom(document, configPath);
    BookNode* book = nullptr;
    if (tree.Root())
        for (const auto& category : tree.Root()->children)
            if (category->name == kCategory)
                for (const auto& child : category->children)
                    if (child->name == kBook) book = child.get();
    if (!book) return state;
    const QString folder = tree.NodeFolderPath(book);
    for (const auto& page : book->pages) {
        const QString source = PageSourcePath(folder, page->path);
        state.recordSources << source;
        if (!QFileInfo::exists(source)) ++state.recordsWithoutSource;
        QStringList processed{ProcessedLeftPath(folder, page->path)};
        if (page->PaperType) processed << ProcessedRightPath(folder, page->path);
        for (const QString& file : processed) {
            state.recordProcessed << file;
            // Counted per file, so a double page with neither half finished adds 2.
            if (!QFileInfo::exists(file) || HoldsLoadingPicture(file)) ++state.unfinished;
        }
    }
    const QDir sources(folder + QStringLiteral("Source"));
    for (const QString& name : sources.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        const QString base = QFileInfo(name).completeBaseName();
        // Files with these endings are not counted as captures, so they cannot become orphans.
        if (base.endsWith(QStringLiteral("_left")) || base.endsWith(QStringLiteral("_right"))) continue;
        // Paths are compared as text, so this spelling must match the one PageSourcePath gives.
        if (!state.recordSources.contains(sources.filePath(name))) state.orphanSources << sources.filePath(name);
    }
    return state;
}

// Double-page photos of books on a desk, one capture each.
bool WritePhotos(const QString& folder, int count, cv::Size size) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        scene::BookSceneParams params;
        params.outputSize = size;
        params.doublePage = true;
        params.seed = 100 + std::uint64_t(i);
        // Two pages a photo: photo 0 starts at page 2, photo 3 at page 8, so the numbers run on
        // without overlap.
        params.firstPageNumber = 2 * i + 2;
        const cv::Mat image = scene::renderBookScene(params).image;
        codec::CodecError error;
        if (!codec::WriteImageFile(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                                   image, 300, 300, 90, error))
            return false;
    }
    return true;
}

}  // namespace

ScanRate MeasureScanRate(const QString& cli, int turns) {
    ScanRate rate;
    QTemporaryDir dir;
    const QString program = dir.path() + QStringLiteral("/program");
    QDir().mkpath(program);
    ScanProcess scan(cli, program,
                     Arguments(dir.path() + QStringLiteral("/library"), {QStringLiteral("--turns"), QString::number(turns)}));
    // One minute a turn plus three minutes: 20 turns may take 23 minutes.
    if (!scan.Wait(turns * 60000 + 180000) || scan.process.exitCode() != 0) {
        std::fprintf(stderr, "scan rate: the scan command failed (exit %d); see %s/scan-stderr.txt\n",
                     scan.process.exitCode(), qPrintable(program));
        scan.process.kill();
        scan.process.waitForFinished();
        // Keeps the temporary folder, so the log named in the message can still be read.
        dir.setAutoRemove(false);
        return rate;
    }
    const double totalMin = scan.clock.elapsed() / 60000.0;
    rate.pages = int(scan.finished.size());
    rate.pagesPerMinute = rate.pages / totalMin;
    // Two pages a capture: the first capture's pages end the warm-up.
    if (scan.finishedAtMs.size() > 2) {
        // Entry 1 is the first capture's second page. With 40 pages, entry 1 at 10 s and the last
        // at 200 s, 38 pages in 190 s give 12 pages a minute.
        const double spanMin = double(scan.finishedAtMs.back() - scan.finishedAtMs[1]) / 60000.0;
        rate.steadyPagesPerMinute = spanMin > 0 ? double(scan.finishedAtMs.size() - 2) / spanMin : 0;
    }
    std::fprintf(stderr, "scan rate: %d pages in %.1f s (steady %.2f pages/min)\n", rate.pages, totalMin * 60,
                 rate.steadyPagesPerMinute);
    return rate;
}

KillOutcome KillScanRuns(const QString& cli, int kills) {
    KillOutcome outcome;
    QTemporaryDir dir;
    const QString program = dir.path() + QStringLiteral("/program");
    const QString library = dir.path() + QStringLiteral("/library");
    const QString photos = dir.path() + QStringLiteral("/photos");
    QDir().mkpath(program);
    if (!WritePhotos(photos, 4, {2048, 1536})) {
        std::fprintf(stderr, "kill: the photos could not be written\n");
        return outcome;
    }
    const QStringList arguments = Arguments(library, {QStringLiteral("--camera"), QStringLiteral("folder:") + photos});

    // A whole run first: how long one takes sets the range of the kill moments.
    QElapsedTimer whole;
    whole.start();
    {
        ScanProcess first(cli, program, arguments);
        if (!first.Wait(600000) || first.process.exitCode() != 0) {
            std::fprintf(stderr, "kill: the first scan failed; see %s/scan-stderr.txt\n", qPrintable(program));
            dir.setAutoRemove(false);
            return outcome;
        }
    }
    // A whole run of 20 s gives kill moments from 400 ms to 20 s. The lower bound of 500 ms keeps
    // the range usable when the run is very short.
    const qint64 runMs = std::max<qint64>(whole.elapsed(), 500);
    // The fixed seed repeats the random sequence, though the moments still scale with the measured
    // run time.
    std::mt19937 random(15);
    std::uniform_int_distribution<qint64> moment(runMs / 50, runMs);

    LibraryState before = ReadLibrary(program);
    for (int k = 0; k < kills; ++k) {
        ScanProcess scan(cli, program, arguments);
        const qint64 at = moment(random);
        // A run that ends before its moment is checked and counted like the others.
        if (!scan.Wait(int(at))) {
            scan.process.kill();  // SIGKILL
            // Waits for the process to be gone before the library is read, and collects the lines
            // it printed before the kill.
            scan.Wait(30000);
        }
        ++outcome.kills;
        outcome.pagesFinishedAgain += int(scan.finishedAgain.size());
        const LibraryState after = ReadLibrary(program);
        int lost = 0;
        if (!after.parses) {
            // With no readable records, everything recorded before and everything printed as
            // finished counts as lost.
            lost = int(before.recordProcessed.size()) + int(scan.finished.size());
        } else {
            lost += after.recordsWithoutSource;
            // Pages recorded before this run and pages it printed as finished stay recorded.
            for (const QString& source : before.recordSources)
                if (!after.recordSources.contains(source)) ++lost;
            for (const QString& file : scan.finished)
                if (!after.recordProcessed.contains(file)) ++lost;
            // The capture in flight may have left its source without a record; any more
            // such files are captures lost.
            int newOrphans = 0;
            for (const QString& file : after.orphanSources)
                if (!before.orphanSources.contains(file)) ++newOrphans;
            // Three new orphans count as 2 lost; one or none counts as 0.
            lost += std::max(0, newOrphans - 1);
        }
        std::fprintf(stderr, "kill %d at %lld ms: %lld pages finished again, %lld finished, %d page records, %d lost%s\n",
                     k + 1, static_cast<long long>(at), static_cast<long long>(scan.finishedAgain.size()),
                     static_cast<long long>(scan.finished.size()),
                     int(after.recordSources.size()), lost, after.parses ? "" : " (Config.xml does not parse)");
        outcome.pagesLostMax = std::max(outcome.pagesLostMax, lost);
        // The next kill is judged against this state, so records missing now are not charged
        // again.
        before = after;
    }

    // A last whole run finishes what the kills cut short.
    ScanProcess last(cli, program, arguments);
    if (!last.Wait(600000) || last.process.exitCode() != 0)
        std::fprintf(stderr, "kill: the last scan failed; see %s/scan-stderr.txt\n", qPrintable(program));
    // A run repairs what the run before it left, so the last kill's repairs show up here.
    outcome.pagesFinishedAgain += int(last.finishedAgain.size());
    outcome.unfinishedAtEnd = ReadLibrary(program).unfinished;
    return outcome;
}

}  // namespace qm::bench
