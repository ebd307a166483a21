// The browse view's figures, each a ratio against a reference measured in the same run:
//   paint_ratio_10k_vs_100     one screenful of the list (thumbnails cached), a book of
//                              10,000 pages over a book of 100 pages;
//   scroll_rss_growth_mb       resident memory added by scrolling the 10,000-page book
//                              from the first to the last row at thumbnail view;
//   select_to_shown_ratio      selecting a page until both halves (4608 x 3456 JPEGs)
//                              are drawn at screen size in views 1 and 2, over a plain
//                              DCT-scaled decode of the same two files to that size
//                              (median of rounds that time both back to back);
//   barcode_pages_per_s_ratio  the barcode report over 40 ticked pages, pages per
//                              second over a serial decode-and-recognise loop.
// Runs on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "controls/listbox/list_box.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "library_fixture.h"
#include "pipeline/barcode/barcode_report.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"
#include "core/base/memory_policy.h"

using namespace qm;

namespace {

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

// A book folder whose page records all exist, with thumbnails for every page: a few
// distinct thumbnail files, hard-linked under every page's names so that 10,000 pages
// cost no disk.
PageRows MakeBook(const QString& folder, int pages, const std::vector<QString>& thumbnails) {
    PageRows rows;
    QDir().mkpath(folder + "/Processed/PXThumbnail");
    for (int i = 0; i < pages; ++i) {
        auto page = std::make_unique<PageRecord>();
        page->id = i;
        page->path = folder + QString::asprintf("/Source/20240101_%06d_000.jpg", i);
        for (PageSide side : {PageSide::Left, PageSide::Right}) {
            const QString target = PageThumbnailPath(folder, page->path, PageFolderKind::Processed, side);
            const QString& from = thumbnails[size_t(i) % thumbnails.size()];
            if (::link(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) != 0)
                QFile::copy(from, target);
        }
        rows.push_back(std::move(page));
    }
    return rows;
}

// Paints until every visible thumbnail is in the cache.
void Warm(FListBox& list, ThumbnailCache& cache, QImage& canvas) {
    for (int i = 0; i < 400; ++i) {
        const int pending = cache.PendingCount();
        list.render(&canvas);
        Pump();
        if (pending == 0 && cache.PendingCount() == 0 && i > 20) break;
        QThread::msleep(2);
    }
}

double PaintMs(FListBox& list, QImage& canvas, int repeats) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i) list.render(&canvas);
    return double(timer.nsecsElapsed()) / 1e6 / repeats;
}

void ListFigures(const QString& dir) {
    std::vector<QString> thumbnails;
    for (int i = 0; i < 8; ++i) {
        const QString path = dir + QString("/thumb%1.jpg").arg(i);
        DrawFixturePage(QString("Thumb %1").arg(i), i + 1, {200, 283}, {}).scaled(141, 200).save(path, "JPEG", 85);
        thumbnails.push_back(path);
    }
    PageRows small = MakeBook(dir + "/small", 100, thumbnails);
    PageRows large = MakeBook(dir + "/large", 10000, thumbnails);

    ThumbnailCache cache;
    FListBox list;
    list.SetPictures(ListBoxPictures::FromSkin());
    list.SetMargins(1, 1);
    list.SetShowCheckBoxes(true);
    list.resize(290, 860);
    list.SetRowHeight(170);
    list.SetThumbnailCache(&cache);
    QImage canvas(list.size(), QImage::Format_RGB32);

    // One screenful in the middle of each book, thumbnails cached.
    const auto screenful = [&](PageRows& rows, const QString& folder) {
        list.SetItems(&rows, folder);
        list.SetScrollOffset(int(rows.size()) / 2 * 170);
        Warm(list, cache, canvas);
        PaintMs(list, canvas, 20);  // settle
        double best = 1e9;
        for (int round = 0; round < 7; ++round) best = std::min(best, PaintMs(list, canvas, 50));
        return best;
    };
    const double smallMs = screenful(small, dir + "/small");
    const double largeMs = screenful(large, dir + "/large");
    std::printf("paint one screenful: 100 pages %.3f ms, 10,000 pages %.3f ms\n", smallMs, largeMs);
    std::printf("figure: paint_ratio_10k_vs_100 %.3f ratio\n", largeMs / smallMs);

    // Scrolling the long book from the first to the last row.
    list.SetItems(&large, dir + "/large");
    list.ScrollToTop();
    Warm(list, cache, canvas);
    const double before = ResidentMb();
    QElapsedTimer timer;
    timer.start();
    const int maxOffset = list.Geometry().MaxOffset();
    for (int offset = 0; offset <= maxOffset; offset += 85) {
        list.SetScrollOffset(offset);
        list.render(&canvas);
        Pump();
    }
    list.ScrollToEnd();
    Warm(list, cache, canvas);
    const double after = ResidentMb();
    std::printf("scrolled 10,000 rows in %.1f s: resident %.1f MB -> %.1f MB, cache %lld bytes in %d pictures\n",
                double(timer.elapsed()) / 1000.0, before, after, static_cast<long long>(cache.CachedBytes()),
                cache.CachedCount());
    std::printf("figure: scroll_rss_growth_mb %.1f MB\n", std::max(0.0, after - before));
}

void SelectFigure(const QString& dir) {
    // Two pages of 4608 x 3456 halves, drawn with text so they compress like pages.
    QStringList pages[2];
    for (int p = 0; p < 2; ++p) {
        for (int side = 0; side < 2; ++side) {
            const QString path = dir + QString("/half_%1_%2.jpg").arg(p).arg(side);
            DrawFixturePage(QString("Page %1").arg(p), 2 * p + side, {4608, 3456}, {}).save(path, "JPEG", 85);
            pages[p] << path;
        }
    }
    CDlg_ImgPreview preview;
    preview.resize(1100, 760);
    preview.show();
    Pump();
    const int longSide = std::max(preview.View(1)->width(), preview.View(1)->height());

    const auto reference = [&](const QStringList& files) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files) {
            codec::CodecError error;
            codec::DecodeOptions options;
            options.minLongSide = longSide;
            auto image = codec::ReadImageFile(QFile::encodeName(file).toStdString(), error, options);
            if (!image) std::fprintf(stderr, "reference decode failed: %s\n", error.text.c_str());
        }
        return double(timer.nsecsElapsed()) / 1e6;
    };
    const auto shown = [&](const QStringList& files) {
        QImage canvas(preview.size(), QImage::Format_RGB32);
        QElapsedTimer timer;
        timer.start();
        preview.ShowPagePaths(QString(), files[0], files[1]);
        // The interface thread sleeps until an event arrives, as it does in the program;
        // a timer ends the wait should a picture never come.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        giveUp.start(20000);
        while (!(preview.View(1)->HasPicture() && preview.View(2)->HasPicture()) && giveUp.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double pictures = double(timer.nsecsElapsed()) / 1e6;
        preview.render(&canvas);
        const double total = double(timer.nsecsElapsed()) / 1e6;
        if (std::getenv("QM_BENCH_VERBOSE"))  // where the time goes: decoding or drawing
            std::printf("  shown: pictures in %.1f ms, drawn %.1f ms later\n", pictures, total - pictures);
        return total;
    };
    // Each round times the reference and the selection right after each other, so both
    // meet the same load; the figure is the median of the rounds' ratios, which a burst
    // of other work in one round does not move.
    double bestRef = 1e9, bestShown = 1e9;
    std::vector<double> ratios;
    for (int round = 0; round < 12; ++round) {
        const QStringList& files = pages[round % 2];
        const double ref = reference(files);
        const double shownMs = shown(files);
        bestRef = std::min(bestRef, ref);
        bestShown = std::min(bestShown, shownMs);
        if (round >= 2) ratios.push_back(shownMs / ref);  // the first rounds warm the caches up
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("select to shown: best %.1f ms; reference decode of both halves to %d px: best %.1f ms; "
                "round ratios %.2f .. %.2f\n",
                bestShown, longSide, bestRef, ratios.front(), ratios.back());
    std::printf("figure: select_to_shown_ratio %.3f ratio\n", median);
}

void BarcodeFigure(const QString& dir) {
    BookTree tree([dir] { return dir + "/lib"; });
    BookNode* root = tree.CreateNode("Root", NodeRoot, nullptr, "t0");
    BookNode* category = tree.CreateNode("Cat", NodeCategory, root, "t1");
    BookNode* book = tree.CreateNode("Codes", NodeBook, category, "t2");
    for (int i = 0; i < 40; ++i) {
        PageRecord* page = tree.AddImage(QString::asprintf("code%02d.jpg", i), book, "Codes", true, false, false, 0, 1, 0, 0);
        page->ticked = true;
        DrawFixturePage("Codes", i + 1, {1654, 2339}, QString("QM-BENCH-%1").arg(i, 3, 10, QLatin1Char('0')))
            .save(PageSourcePath(tree.NodeFolderPath(book), page->path), "JPEG", 85);
    }
    const BarcodeInput input = CollectBarcodeInput(tree, book);
    // Processor time of the whole process beside the wall time: a serial loop that already
    // keeps more than one core busy leaves the report less to gain.
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    // The serial loop and the report take turns, twice; the best time of each counts, so
    // a burst of other work on the machine weighs on neither figure alone.
    double serialS = 1e9, reportS = 1e9, serialCpu = 0, reportCpu = 0;
    int serialCodes = 0;
    BarcodeOutcome outcome;
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer timer;
        double cpu0 = cpuSeconds();
        timer.start();
        serialCodes = 0;
        for (const QString& path : input.sourcePaths) serialCodes += int(RecogniseBarcodes(path).codes.size());
        if (const double s = double(timer.nsecsElapsed()) / 1e9; s < serialS) {
            serialS = s;
            serialCpu = cpuSeconds() - cpu0;
        }
        cpu0 = cpuSeconds();
        BarcodeRun run;
        run.threads = 2;
        timer.restart();
        outcome = ProcessBarcodeRecognition(input, dir + "/report.xls", run);
        if (const double s = double(timer.nsecsElapsed()) / 1e9; s < reportS) {
            reportS = s;
            reportCpu = cpuSeconds() - cpu0;
        }
    }
    std::printf("barcodes: serial loop %.2f s (cpu %.2f s, %d codes), report %.2f s (cpu %.2f s, %zu rows, result %d)\n",
                serialS, serialCpu, serialCodes, reportS, reportCpu, outcome.rows.size(), outcome.result);
    std::printf("figure: barcode_pages_per_s_ratio %.3f ratio\n", (40.0 / reportS) / (40.0 / serialS));
}

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList args = app.arguments();
    const bool all = args.size() < 2;
    if (all || args.contains("list")) ListFigures(dir.path());
    if (all || args.contains("select")) SelectFigure(dir.path());
    if (all || args.contains("barcode")) BarcodeFigure(dir.path());
    return 0;
}
