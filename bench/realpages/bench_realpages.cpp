// bench-realpages: flattening on real photographs of book pages. For every photo of the
// folder: the text lines' straightness in the photo (over the part that becomes the
// page) and in the flattened page, and the time from the file to the page written
// against the codec floor of the same photo. Prints "figure: <name> <value> <unit>".
//
//   bench-realpages [FOLDER] [--dump FOLDER] [--only NAME] [--reps N]
//   bench-realpages --measure IMAGE...      (the line measure alone, one row per image)
//
// The folder's SOURCES.md, when present, tells which photos show a whole spread (its
// "kind" column begins with "spread"): those are split into two pages, the rest are
// flattened as single pages.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/engine/flatten.h"
#include "imaging/engine/image_io.h"
#include "imaging/engine/line_measure.h"
#include "core/base/memory_policy.h"

namespace {

namespace fs = std::filesystem;
using namespace qm::engine;

// Below this many lines in the photo a page says little about straightness.
constexpr int kMinLines = 10;
// The measure's noise: a page within these of the photo is as straight as the photo.
constexpr double kResidualNoise = 0.01, kSlopeNoiseDeg = 0.1;
constexpr double kLineCountNoise = 0.05;

void Figure(const std::string& name, double value, const char* unit) {
    std::printf("figure: %s %.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

bool IsPhoto(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".tif" || ext == ".tiff" || ext == ".bmp";
}

// Photos whose row in SOURCES.md names them a whole spread.
std::set<std::string> SpreadsOf(const fs::path& folder) {
    std::set<std::string> spreads;
    std::ifstream in(folder / "SOURCES.md");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        size_t start = 1;
        for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
            std::string cell = line.substr(start, bar - start);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() >= 5 && cells[4].rfind("spread", 0) == 0) spreads.insert(cells[0]);
    }
    return spreads;
}

// The part of the photo a page was taken from: the outline of its map.
cv::Mat FootprintMask(const PageWarp& warp, cv::Size photo) {
    std::vector<cv::Point> poly;
    const int w = warp.mapX.cols, h = warp.mapX.rows;
    auto add = [&](int x, int y) {
        poly.emplace_back(cvRound(warp.mapX.at<float>(y, x)), cvRound(warp.mapY.at<float>(y, x)));
    };
    const int step = 8;
    for (int x = 0; x < w; x += step) add(x, 0);
    for (int y = 0; y < h; y += step) add(w - 1, y);
    for (int x = w - 1; x >= 0; x -= step) add(x, h - 1);
    for (int y = h - 1; y >= 0; y -= step) add(0, y);
    cv::Mat mask = cv::Mat::zeros(photo, CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255));
    return mask;
}

template <typename F>
double TimeMs(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int MeasureOnly(int argc, char** argv) {
    std::printf("image\tlines\tchar_h\tresid\tslope_deg\n");
    for (int i = 2; i < argc; ++i) {
        const auto photo = ReadPageImage(argv[i]);
        if (!photo) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            continue;
        }
        const LineMeasure m = MeasureTextLines(photo->bgr);
        std::printf("%s\t%d\t%.1f\t%.3f\t%.2f\n", fs::path(argv[i]).filename().c_str(), m.lines, m.charHeight,
                    m.residual, m.slopeSpreadDeg);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    if (argc >= 2 && std::string(argv[1]) == "--measure") return MeasureOnly(argc, argv);
    fs::path folder = QM_REAL_PAGES_DIR;
    std::string dump, only;
    int reps = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dump" && i + 1 < argc) dump = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--reps" && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
        else if (!a.empty() && a[0] != '-') folder = a;
        else {
            std::fprintf(stderr, "usage: bench-realpages [FOLDER] [--dump FOLDER] [--only NAME] [--reps N]\n"
                                 "       bench-realpages --measure IMAGE...\n");
            return 2;
        }
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "bench-realpages: no folder '%s'\n", folder.c_str());
        return 1;
    }
    if (!dump.empty()) fs::create_directories(dump);
    std::vector<fs::path> photos;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && IsPhoto(e.path())) photos.push_back(e.path());
    std::sort(photos.begin(), photos.end());
    const std::set<std::string> spreads = SpreadsOf(folder);

    const fs::path tmp = fs::temp_directory_path() / ("qm_bench_realpages_" + std::to_string(::getpid()));
    fs::create_directories(tmp);

    int refused = 0, measurable = 0, straighter = 0, worse = 0, garbled = 0, fewLines = 0, pagesOut = 0;
    std::vector<double> outResidual, outSlope, speedRatio;
    for (const fs::path& path : photos) {
        const std::string name = path.filename().string();
        if (!only.empty() && name.find(only) == std::string::npos) continue;
        VistrelFlatOptions options;
        options.split = spreads.count(name) > 0;
        const auto photo = ReadPageImage(path.string());
        if (!photo) {
            std::fprintf(stderr, "%s: unreadable\n", name.c_str());
            ++refused;
            continue;
        }
        const std::string left = (tmp / "left.jpg").string(), right = (tmp / "right.jpg").string();

        // Speed: the engine from the file to the pages written, against decoding the
        // photo once and writing the same pages once through the same write path.
        std::vector<double> engineMs, floorMs;
        FlatRun run;
        for (int r = 0; r < reps; ++r) {
            engineMs.push_back(TimeMs([&] { run = FlattenFile(path.string(), left, right, options); }));
            if (run.status != FlatStatus::Ok) break;
            std::vector<PageFile> written;
            for (const std::string& out : options.split ? std::vector<std::string>{left, right} : std::vector<std::string>{left})
                if (const auto page = ReadPageImage(out)) written.push_back({(tmp / ("floor_" + fs::path(out).filename().string())).string(), page->bgr});
            floorMs.push_back(TimeMs([&] {
                const auto decoded = ReadPageImage(path.string());
                WritePageImages(written, decoded ? decoded->dpiX : 96, decoded ? decoded->dpiY : 96);
            }));
        }
        if (run.status != FlatStatus::Ok) {
            ++refused;
            std::fprintf(stderr, "%s: refused (status %d)\n", name.c_str(), static_cast<int>(run.status));
            continue;
        }
        const double ratio = Median(engineMs) / std::max(0.1, Median(floorMs));
        speedRatio.push_back(ratio);

        // Straightness: each page against the part of the photo it was taken from.
        const std::vector<FlattenedPage> pages = FlattenBookPhoto(photo->bgr, options);
        for (size_t i = 0; i < pages.size(); ++i) {
            LineMeasureOptions inOptions;
            inOptions.mask = FootprintMask(pages[i].warp, photo->bgr.size());
            const LineMeasure in = MeasureTextLines(photo->bgr, inOptions);
            const LineMeasure out = MeasureTextLines(pages[i].image);
            ++pagesOut;
            const bool few = in.lines < kMinLines;
            // A page cut out by a turn alone counts a line or two more or fewer than the
            // photo: losses within that are the measure's noise.
            const bool lostLines = out.lines < in.lines - std::max(1, int(std::lround(kLineCountNoise * in.lines)));
            if (lostLines) ++garbled;
            std::string verdict;
            if (few) {
                ++fewLines;
                verdict = "few lines";
            } else {
                ++measurable;
                const bool ok = !lostLines && out.residual <= in.residual + kResidualNoise &&
                                out.slopeSpreadDeg <= in.slopeSpreadDeg + kSlopeNoiseDeg;
                if (ok) ++straighter;
                else ++worse;
                verdict = ok ? "straighter" : "WORSE";
            }
            if (out.lines >= kMinLines) {
                outResidual.push_back(out.residual);
                outSlope.push_back(out.slopeSpreadDeg);
            }
            std::fprintf(stderr,
                         "%-55s page %zu %dx%d  photo: lines %3d resid %.3f slope %.2f  page: lines %3d resid %.3f "
                         "slope %.2f  %s%s  [%s] speed %.0f/%.0f ms = %.2fx\n",
                         name.c_str(), i, pages[i].image.cols, pages[i].image.rows, in.lines, in.residual,
                         in.slopeSpreadDeg, out.lines, out.residual, out.slopeSpreadDeg, verdict.c_str(),
                         lostLines ? " GARBLED" : "", pages[i].model.c_str(), Median(engineMs), Median(floorMs), ratio);
            if (!dump.empty())
                cv::imwrite((fs::path(dump) / (path.stem().string() + "_" + std::to_string(i) + ".jpg")).string(),
                            pages[i].image);
        }
    }
    fs::remove_all(tmp, ec);

    Figure("photos", double(photos.size()), "count");
    Figure("refused_pages", refused, "count");
    Figure("pages_out", pagesOut, "count");
    Figure("measurable_pages", measurable, "count");
    Figure("few_line_pages", fewLines, "count");
    Figure("straighter_than_input_pct", measurable ? 100.0 * straighter / measurable : 0, "%");
    Figure("pages_worse_than_input", worse, "count");
    Figure("garbled_pages", garbled, "count");
    Figure("median_line_residual", Median(outResidual), "char_heights");
    Figure("median_line_slope_spread_deg", Median(outSlope), "deg");
    Figure("real_speed_ratio_vs_codec", Median(speedRatio), "x");
    return 0;
}
