// The capture-to-page pipeline: a full-size double-page still to its finished pages
// against the codec floor of the same run, the scan command's page rate on the virtual
// camera, and pages lost when the scan command is killed at random moments.
// Prints "figure: <name> <value> <unit>" lines.
//   bench-pipeline [--runs N] [--turns N] [--kills N] [--no-scan] [--no-kills]

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/codec/image_codec.h"
#include "imaging/scene/gui_support.h"
#include "imaging/scene/scene.h"
#include "library/actions/node_actions.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "pipeline/capture/page_turn_scanner.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/page_finishing.h"
#include "pipeline/flow/page_pipeline.h"
#include "scan_runs.h"
#include "core/base/memory_policy.h"

namespace {

using Clock = std::chrono::steady_clock;

void Figure(const char* name, double value, const char* unit) {
    std::printf("figure: %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// The still handed to the pipeline in memory, as the camera posts it, until both pages,
// their source copies and thumbnails are written and recorded; against encoding the
// still once, decoding it once and encoding the two half pages once, with the same
// quality and atomic writes. Pipeline and floor alternate after a warm-up.
void MeasureCaptureToPages(int runs) {
    qm::scene::BookSceneParams params;
    params.outputSize = {4608, 3456};
    params.doublePage = true;
    params.seed = 7;
    const cv::Mat still = qm::scene::renderBookScene(params).image;

    QTemporaryDir dir;
    qm::BookTree tree([&] { return dir.path() + QStringLiteral("/library/"); });
    const QDateTime now = QDateTime::currentDateTime();
    qm::CreateRootNode(tree, QStringLiteral("Books"), now);
    qm::BookNode* book = qm::CreateCategoryAndBook(tree, QStringLiteral("Bench"), QStringLiteral("Book"), now).book;
    if (!book) {
        std::fprintf(stderr, "capture_to_pages: no book could be made in %s\n", qPrintable(dir.path()));
        return;
    }
    qm::PagePipeline pipeline;
    QEventLoop loop;
    bool allWritten = true;
    qm::CaptureFlowHooks hooks;
    hooks.captureEnded = [&](qm::BookNode*, qm::PageRecord*) { loop.quit(); };
    hooks.failed = [&](const QString& why) {
        std::fprintf(stderr, "capture_to_pages: %s\n", qPrintable(why));
        allWritten = false;
    };
    qm::CaptureFlow flow(tree, pipeline, hooks);
    qm::CaptureSettings settings;  // double page, colour, JPEG quality 60, 400 dpi

    const std::string floorDir = (dir.path() + QStringLiteral("/floor/")).toStdString();
    QDir().mkpath(QString::fromStdString(floorDir));
    const int half = still.cols / 2;
    auto codecFloor = [&] {
        qm::codec::CodecError error;
        qm::codec::WriteImageFile(floorDir + "still.jpg", still, settings.dpiX, settings.dpiY, settings.jpegQuality, error);
        const auto decoded = qm::codec::ReadImageFile(floorDir + "still.jpg", error);
        if (!decoded) return;
        qm::codec::WriteImageFile(floorDir + "left.jpg", decoded->pixels(cv::Rect(0, 0, half, still.rows)), settings.dpiX,
                                  settings.dpiY, settings.jpegQuality, error);
        qm::codec::WriteImageFile(floorDir + "right.jpg", decoded->pixels(cv::Rect(half, 0, still.cols - half, still.rows)),
                                  settings.dpiX, settings.dpiY, settings.jpegQuality, error);
    };
    auto capture = [&] {
        qm::StillArrival arrival;
        arrival.still = still.clone();
        arrival.dpiX = settings.dpiX;
        arrival.dpiY = settings.dpiY;
        arrival.book = book;
        arrival.settings = settings;
        const auto t0 = Clock::now();
        if (!flow.Start(std::move(arrival))) return -1.0;
        loop.exec();
        return Ms(t0);
    };
    // The flattening engine alone on the still in memory: what of the pipeline's time is
    // the engine's.
    const qm::PageFlattener engine = qm::EnginePageFlattener();
    auto flattenOnly = [&] {
        VistrelFlatOptions options;
        options.split = true;
        std::vector<cv::Mat> pages;
        const auto t0 = Clock::now();
        engine(still, options, std::string(), pages);
        return Ms(t0);
    };
    std::vector<double> pipelineMs, floorMs, engineMs;
    for (int i = 0; i <= runs; ++i) {
        const double p = capture();
        const auto t0 = Clock::now();
        codecFloor();
        const double f = Ms(t0);
        const double e = flattenOnly();
        if (i == 0) continue;  // warm-up
        pipelineMs.push_back(p);
        floorMs.push_back(f);
        engineMs.push_back(e);
    }
    // Every capture gave a recorded double page with both processed halves on disk.
    const QString folder = tree.NodeFolderPath(book);
    for (const auto& page : book->pages)
        for (qm::PageSide side : {qm::PageSide::Left, qm::PageSide::Right})
            if (!QFileInfo::exists(qm::PageProcessedPath(folder, page->path, side)) ||
                !QFileInfo::exists(qm::PageThumbnailPath(folder, page->path, qm::PageFolderKind::Processed, side)))
                allWritten = false;
    if (!allWritten || int(book->pages.size()) != runs + 1) {
        std::fprintf(stderr, "capture_to_pages: the pages were not all written (%zu records)\n", book->pages.size());
        return;
    }
    const double pipelineMedian = Median(pipelineMs), floorMedian = Median(floorMs);
    Figure("capture_codec_floor_ms", floorMedian, "ms");
    Figure("capture_to_pages_ms", pipelineMedian, "ms");
    Figure("capture_engine_only_ms", Median(engineMs), "ms");
    Figure("capture_to_pages_ratio", pipelineMedian / floorMedian, "x");
}

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    int runs = 5, turns = 20, kills = 20;
    bool scan = true, killing = true;
    for (int i = 1; i < argc; ++i) {
        const auto number = [&](int& target) {
            if (i + 1 < argc) target = std::max(1, std::atoi(argv[++i]));
        };
        if (!std::strcmp(argv[i], "--runs")) number(runs);
        else if (!std::strcmp(argv[i], "--turns")) number(turns);
        else if (!std::strcmp(argv[i], "--kills")) number(kills);
        else if (!std::strcmp(argv[i], "--no-scan")) scan = false;
        else if (!std::strcmp(argv[i], "--no-kills")) killing = false;
        else {
            std::fprintf(stderr, "usage: bench-pipeline [--runs N] [--turns N] [--kills N] [--no-scan] [--no-kills]\n");
            return 2;
        }
    }
    // The scene renderer draws text through Qt: it makes the (offscreen) GUI application.
    if (!qm::scene::ensureGuiApplication()) {
        std::fprintf(stderr, "bench-pipeline: no GUI application for the scene renderer\n");
        return 1;
    }
    MeasureCaptureToPages(runs);
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/quillmere-cli");
    if (scan) {
        const qm::bench::ScanRate rate = qm::bench::MeasureScanRate(cli, turns);
        if (rate.pages > 0) {
            Figure("scan_pages_per_min", rate.pagesPerMinute, "pages/min");
            Figure("scan_pages_per_min_steady", rate.steadyPagesPerMinute, "pages/min");
            // The page-turn panel's own pace: its countdown and its rest after each capture,
            // two pages a capture.
            const qm::capture::PageTurnTimings timings;
            const double secondsPerCapture = (3 * timings.countdownMs + timings.restMs) / 1000.0;
            Figure("scan_pages_per_min_timing_limit", 2 * 60.0 / secondsPerCapture, "pages/min");
        }
    }
    if (killing) {
        const qm::bench::KillOutcome outcome = qm::bench::KillScanRuns(cli, kills);
        Figure("kill9_kills", outcome.kills, "kills");
        Figure("kill9_pages_lost_max", outcome.pagesLostMax, "pages");
        Figure("kill9_pages_finished_again", outcome.pagesFinishedAgain, "pages");
        Figure("kill9_pages_unfinished_at_end", outcome.unfinishedAtEnd, "pages");
    }
    return 0;
}
