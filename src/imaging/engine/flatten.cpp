// The flattening entry points: read the photo, find (or take) the outline, build each
// page's surface, resample, clean up, and write all pages or none.

#include "imaging/engine/flatten.h"
#include "imaging/engine/text_lines.h"

#include <chrono>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/image_io.h"
#include "imaging/engine/laser_profile.h"
#include "imaging/engine/page_cleanup.h"

namespace qm::engine {

std::vector<FlattenedPage> FlattenPhoto(const cv::Mat& bgr, const BookOutline& outline, const VistrelFlatOptions& options,
                                   double scale, const LaserProfile* laser) {
    std::vector<FlattenedPage> pages;
    const PageCamera camera = DefaultCamera(bgr.size());
    const std::vector<PagePart> parts =
        outline.Split() ? std::vector<PagePart>{PagePart::Left, PagePart::Right} : std::vector<PagePart>{PagePart::Whole};
    for (PagePart part : parts) {
        auto warp = BuildPageWarp(outline, part, camera, scale, laser);
        if (!warp) return {};
        RefineWithTextLines(bgr, *warp);
        FlattenedPage page;
        page.part = part;
        cv::remap(bgr, page.image, warp->mapX, warp->mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        page.warp = std::move(*warp);
        page.kept = cv::Rect(0, 0, page.image.cols, page.image.rows);
        if (options.removeFinger) RemoveFingers(page.image);
        if (options.removeEdge) {
            const GutterSide gutter = part == PagePart::Left ? GutterSide::Right
                                      : part == PagePart::Right ? GutterSide::Left
                                                                : GutterSide::None;
            page.kept = RemoveEdges(page.image, gutter);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

FlatRun FlattenFile(const std::string& source, const std::string& leftOut, const std::string& rightOut,
                    const VistrelFlatOptions& options, double scale, const CurveDots* manualDots) {
    const auto start = std::chrono::steady_clock::now();
    if (leftOut.empty() || (options.split && (rightOut.empty() || leftOut == rightOut))) return {FlatStatus::BadArguments};
    const auto photo = ReadPageImage(source);
    if (!photo) return {FlatStatus::Unreadable};

    std::optional<BookOutline> outline;
    if (manualDots) {
        CurveDots dots = *manualDots;
        dots.SetSplit(options.split);
        outline = OutlineFromDots(dots);
    } else {
        outline = DetectBookOutline(photo->bgr, options.split, true);
    }
    if (!outline) return {FlatStatus::NoBook};

    // The laser photo of the same pose, where there is a usable one, measures the surface.
    std::optional<LaserProfile> laser;
    if (options.laser)
        laser = LaserProfileFromPhoto(options.laserPhoto.empty() ? LaserPhotoBeside(source) : options.laserPhoto,
                                      photo->bgr, *outline);
    std::vector<FlattenedPage> pages = FlattenPhoto(photo->bgr, *outline, options, scale, laser ? &*laser : nullptr);
    if (pages.empty()) return {FlatStatus::NoBook};
    std::vector<PageFile> files;
    if (pages.size() == 2) {
        const bool reversed = options.pageOrder == 2;
        files.push_back({leftOut, pages[reversed ? 1 : 0].image});
        files.push_back({rightOut, pages[reversed ? 0 : 1].image});
    } else {
        files.push_back({leftOut, pages[0].image});
    }
    if (!WritePageImages(files, photo->dpiX, photo->dpiY)) return {FlatStatus::Unwritable};
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return {FlatStatus::Ok, static_cast<int>(std::max<long long>(0, elapsed.count())), laser.has_value()};
}

}  // namespace qm::engine

namespace {

int ToResult(const qm::engine::FlatRun& run) {
    return run.status == qm::engine::FlatStatus::Ok ? run.elapsedMs : -1;
}

}  // namespace

using namespace qm::engine;

int Vistrel_AutoFlat(int /*view*/, const std::string& source, const std::string& leftOut, const std::string& rightOut,
                     bool removeFinger, int mode, bool flagC, bool split, bool flagD, bool flagE, int bwThreshold,
                     int pageOrder, bool removeEdge, bool laser) {
    VistrelFlatOptions options;
    options.removeFinger = removeFinger;
    options.mode = mode;
    options.flagC = flagC;
    options.split = split;
    options.flagD = flagD;
    options.flagE = flagE;
    options.bwThreshold = bwThreshold;
    options.pageOrder = pageOrder;
    options.removeEdge = removeEdge;
    options.laser = laser;
    return Vistrel_AutoFlat(source, leftOut, rightOut, options);
}

int Vistrel_AutoFlat(const std::string& source, const std::string& leftOut, const std::string& rightOut,
                     const VistrelFlatOptions& options) {
    return GuardEntry("Vistrel_AutoFlat", -1, [&] { return ToResult(FlattenFile(source, leftOut, rightOut, options)); });
}

int Vistrel_AutoFlat_FlatPreview(const std::string& source, const std::string& leftOut, const std::string& rightOut,
                                 const VistrelFlatOptions& options, int scalePercent) {
    return GuardEntry("Vistrel_AutoFlat_FlatPreview", -1, [&] {
        return ToResult(FlattenFile(source, leftOut, rightOut, options, std::clamp(scalePercent, 1, 100) / 100.0));
    });
}

bool Vistrel_SetCurveDotAuto(const cv::Mat& source, bool split, CurveDots& dots) {
    dots.Clear();
    const bool found = GuardEntry("Vistrel_SetCurveDotAuto", false, [&] {
        const auto outline = DetectBookOutline(source, split, true);
        if (!outline) return false;
        dots = DotsFromOutline(*outline);
        return true;
    });
    if (!found) dots.Clear();
    return found;
}

bool Vistrel_SetCurveDotAuto(const std::string& source, bool split, CurveDots& dots) {
    dots.Clear();
    const bool found = GuardEntry("Vistrel_SetCurveDotAuto", false, [&] {
        const auto photo = ReadPageImage(source);
        return photo && Vistrel_SetCurveDotAuto(photo->bgr, split, dots);
    });
    if (!found) dots.Clear();
    return found;
}

int Vistrel_ManualFlat(const CurveDots& dots, const std::string& source, const std::string& leftOut,
                       const std::string& rightOut, const VistrelFlatOptions& options) {
    return GuardEntry("Vistrel_ManualFlat", -1,
                      [&] { return ToResult(FlattenFile(source, leftOut, rightOut, options, 1.0, &dots)); });
}
