/*
 * Turns one source photo into the files of its page or pages: source copies, processed pages and
 * thumbnails. FinishPage runs the work under a guard. The photo, from memory or disk, is flattened
 * or kept as it is, then each resulting page is coloured, numbered and given a thumbnail.
 * Everything is encoded in memory before the first page file is replaced, and the processed left
 * page goes last because its presence marks the page as finished. The flattener is a replaceable
 * function, working on the detected outline or along given dots.
 */
#include "pipeline/flow/page_finishing.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <optional>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/engine/entry_guard.h"
#include "imaging/engine/flatten.h"
#include "imaging/engine/image_io.h"
#include "imaging/engine/laser_profile.h"
#include "imaging/log/qm_log.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/page_number.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/flow/flat_placeholders.h"

namespace qm {

namespace {

constexpr int kPageJpegQuality = 92;  // the engine's page quality

// One picture waiting to be encoded; the flag sends it to the thumbnail batch, which is written
// after the pages and under looser rules.
struct OutFile {
    QString path;
    cv::Mat image;
    bool thumbnail = false;
};

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

cv::Mat Numbered(const cv::Mat& page, int number, int addPageIndex) {
    if (addPageIndex < 1 || page.cols <= 100 || page.rows <= 100) return page;
    qmImageObject image;
    // A cv::Mat copy shares its pixels, and the same page is already queued as the source copy;
    // without the clone the number would be drawn into that copy too.
    image.mat = page.clone();
    DrawIndexToImage(&image, QString(), number, addPageIndex, 0);
    return image.mat;
}

// Kept-source pages are brought to the camera model's nominal still size (the width and
// height exchanged for a quarter turn). The still was already turned by the camera.
cv::Mat KeptSourceImage(const cv::Mat& still, const CaptureSettings& s) {
    if (s.imageMerge || s.nominalSize.width <= 0 || s.nominalSize.height <= 0) return still;
    cv::Size target = s.nominalSize;
    // A rotation of 90 or 270 leaves 90 here, so a nominal 4000 x 3000 becomes 3000 x 4000; 0 and
    // 180 leave it alone.
    if (s.rotation % 180 == 90) std::swap(target.width, target.height);
    if (target == still.size()) return still;
    cv::Mat resized;
    cv::resize(still, resized, target, 0, 0,
               target.area() < still.size().area() ? cv::INTER_AREA : cv::INTER_LINEAR);
    return resized;
}

bool EncodeAll(const std::vector<OutFile>& files, int dpiX, int dpiY, std::vector<PendingFile>& pages,
               std::vector<PendingFile>& thumbnails, QString& error) {
    std::vector<std::vector<std::uint8_t>> encoded(files.size());
    // Ints rather than bools: std::vector<bool> packs its flags into shared words, and the
    // parallel writes below would race on them.
    std::vector<int> ok(files.size(), 0);
    // The page files are encoded side by side: they are independent and the encoder is
    // the larger part of the finishing.
    cv::parallel_for_(cv::Range(0, int(files.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            codec::CodecError e;
            ok[size_t(i)] = codec::EncodeImage(codec::ImageFileType::Jpeg, files[size_t(i)].image, dpiX, dpiY,
                                               kPageJpegQuality, encoded[size_t(i)], e);
        }
    });
    // Collected in order after the parallel part, so both lists keep the order of the input and
    // the error names the first file that failed.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!ok[i]) {
            error = QStringLiteral("cannot encode %1").arg(files[i].path);
            return false;
        }
        (files[i].thumbnail ? thumbnails : pages).push_back({Local(files[i].path), std::move(encoded[i])});
    }
    return true;
}

PageOutcome Finish(const PageFinishing& job, const cv::Mat* photoInMemory) {
    PageOutcome outcome;
    const CaptureSettings& s = job.settings;
    const QString& book = job.bookFolder;
    const QString processedLeft = ProcessedLeftPath(book, job.sourcePath);
    const QString processedRight = ProcessedRightPath(book, job.sourcePath);
    const QString sourceLeft = PageSourceHalfPath(book, job.sourcePath, PageSide::Left);
    const QString sourceRight = PageSourceHalfPath(book, job.sourcePath, PageSide::Right);

    cv::Mat photo;
    // A photo in memory is stamped with these values. One read from disk at 300 dpi is stamped 400
    // under settings of 400, but stays at 300 when both settings are 96.
    int dpiX = s.dpiX, dpiY = s.dpiY;
    if (photoInMemory && !photoInMemory->empty()) {
        photo = *photoInMemory;
    } else {
        std::string why;
        auto read = engine::ReadPageImage(Local(job.sourcePath), &why);
        if (!read) {
            outcome.result = -1;
            outcome.error = QString::fromStdString(why);
            return outcome;
        }
        photo = read->bgr;
        // A page of another resolution keeps its own unless the settings stamp one.
        if (s.dpiX == 96 && s.dpiY == 96) {
            dpiX = read->dpiX;
            dpiY = read->dpiY;
        }
    }

    // The pages before colour and number: what the source copies keep.
    std::vector<cv::Mat> pages;
    bool rewriteSource = false;
    const bool flatten = job.processType == 0 || job.processType == 1;
    if (flatten) {
        VistrelFlatOptions options;
        options.removeFinger = s.removeFinger;
        options.split = job.processType == 0;
        options.bwThreshold = s.bwThreshold;
        options.pageOrder = s.pageOrder;
        options.removeEdge = s.removeEdge;
        options.laser = s.laser;
        const std::string laserPhoto = s.laser ? engine::LaserPhotoBeside(Local(job.sourcePath)) : std::string();
        qmWriteInfo(4, "(%s) Vistrel_AutoFlat start", "CallFlatEngine");
        const PageFlattener flattener = job.flattener ? job.flattener : EnginePageFlattener();
        const bool found = flattener(photo, options, laserPhoto, pages) && !pages.empty();
        qmWriteInfo(4, "(%s) Vistrel_AutoFlat end   RetValue:%d", "CallFlatEngine", found ? 0 : -1);
        if (!found && job.keepPageOnFailure) {
            // Returns before any file or folder is touched, so the page from the earlier run stays
            // whole.
            outcome.result = -1;
            outcome.error = QStringLiteral("no page along these curves");
            return outcome;
        }
        if (!found) {
            // The photo stands in for the page, the failure picture for the right half.
            outcome.engineFailed = true;
            pages.assign(1, photo);
            if (options.split) {
                std::vector<std::uint8_t> fail(FlatPlaceholderBytes(FlatPlaceholder::Fail).begin(),
                                               FlatPlaceholderBytes(FlatPlaceholder::Fail).end());
                codec::CodecError e;
                auto decoded = codec::DecodeImage(fail, codec::ImageFileType::Jpeg, "Fail.jpg", e);
                pages.push_back(decoded ? decoded->pixels : cv::Mat(600, 800, CV_8UC3, cv::Scalar(215, 215, 245)));
            }
        } else if (pages.size() == 2 && s.pageOrder == 2) {
            // The index decides the side and the number: pages {A, B} become {B, A}, so B is
            // stored as the left page and gets the lower number. The failure branch does not swap,
            // which keeps the photo on the left.
            std::swap(pages[0], pages[1]);
        }
        if (!options.split) pages.resize(1);
    } else {
        // Kept as photographed (process type 2, or any other type: the source as it is).
        pages.assign(1, job.processType == 2 && !job.keepSourceAsIs ? KeptSourceImage(photo, s) : photo);
        // Only a resize changes the size, so the source file is rewritten just when the kept
        // picture no longer matches it.
        rewriteSource = pages[0].size() != photo.size();
    }

    std::vector<OutFile> files;
    const QString processed[2] = {processedLeft, processedRight};
    const QString sourceHalves[2] = {sourceLeft, sourceRight};
    ColourModeConverter threshold;
    threshold.SetThreshold(s.bwThreshold);
    for (size_t i = 0; i < pages.size() && i < 2; ++i) {
        // Queued before colour and number are applied, so the source copy keeps the plain page.
        // The steps below must put their result in a new matrix, as this entry shares the pixels.
        files.push_back({sourceHalves[i], pages[i]});
        cv::Mat page = pages[i];
        if (job.colourCode != ClrMode_clr) {
            cv::Mat converted;
            // When the conversion reports an error the page goes on in its unconverted colours.
            if (ConvertColourImage(page, job.colourCode, threshold.Threshold(), converted) == 0) page = converted;
        }
        // A double page numbered 7 gets 7 on the left and 8 on the right, the same step of two
        // that NumberAfterPages counts.
        const int number = job.pageNumber + int(i);
        page = Numbered(page, number, s.addPageIndex);
        files.push_back({processed[i],  page});
        files.push_back({PageThumbnailFilePath(book, processed[i]),
                         PageThumbnailImage(page, job.colourCode, number, s.addPageIndex, 0), true});
    }
    if (rewriteSource) files.push_back({job.sourcePath, pages[0]});

    std::vector<PendingFile> pageBytes, thumbnailBytes;
    // The conditions run in order and encoding comes last, so a failure in any of them leaves the
    // existing page files unchanged.
    if (!QDir().mkpath(QFileInfo(processedLeft).absolutePath()) ||
        !QDir().mkpath(QFileInfo(PageThumbnailFilePath(book, processedLeft)).absolutePath()) ||
        !EncodeAll(files, dpiX, dpiY, pageBytes, thumbnailBytes, outcome.error)) {
        outcome.result = -2;
        return outcome;
    }
    // The processed left page is renamed last: until it replaces the loading picture the
    // page counts as interrupted, so a crash between two renames is finished again.
    const std::string leftTarget = Local(processedLeft);
    // The other files keep their order: source left, processed left, source right, processed right
    // becomes source left, source right, processed right, processed left. A rewritten source file
    // also lands before the processed left page.
    std::stable_partition(pageBytes.begin(), pageBytes.end(), [&](const PendingFile& f) { return f.path != leftTarget; });
    // A single page leaves no right half of an earlier run behind.
    if (pages.size() < 2)
        for (const QString& stale : {processedRight, sourceRight, PageThumbnailFilePath(book, processedRight)})
            QFile::remove(stale);
    std::string why;
    if (!WriteFilesAtomically(pageBytes, &why)) {
        outcome.result = -2;
        outcome.error = QString::fromStdString(why);
        return outcome;
    }
    // Thumbnails can always be made again: no flush to disk for them.
    if (!WriteFilesAtomically(thumbnailBytes, &why, AtomicWriteOptions{false}))
        qmWriteInfo(2, "(%s) thumbnail not written: %s", "FinishPage", why.c_str());
    // A failed thumbnail is only logged and does not change the result; engineFailed may still be
    // set here.
    return outcome;
}

}  // namespace

// The engine on the detected outline, or along the given dots.
static PageFlattener Flattener(std::optional<CurveDots> dots) {
    // The dots are held by value inside the function, so it can outlive the caller's copy, and the
    // pointer passed to the engine stays valid throughout the call.
    return [dots = std::move(dots)](const cv::Mat& photo, const VistrelFlatOptions& options,
                                    const std::string& laserPhoto, std::vector<cv::Mat>& pages) {
        auto flattened = engine::FlattenBookPhoto(photo, options, 1.0, dots ? &*dots : nullptr, laserPhoto);
        // Pages left over from the caller are dropped first, so the return value speaks for this
        // run alone.
        pages.clear();
        for (auto& page : flattened) pages.push_back(page.image);
        return !pages.empty();
    };
}

PageFlattener EnginePageFlattener() { return Flattener(std::nullopt); }

PageFlattener ManualPageFlattener(const CurveDots& dots) { return Flattener(dots); }

QString ProcessedLeftPath(const QString& bookFolder, const QString& sourcePath) {
    return PageProcessedPath(bookFolder, sourcePath, PageSide::Left);
}

QString ProcessedRightPath(const QString& bookFolder, const QString& sourcePath) {
    return PageProcessedPath(bookFolder, sourcePath, PageSide::Right);
}

PageOutcome FinishPage(const PageFinishing& page, const cv::Mat* photo) {
    // The fallback outcome is built beforehand and handed to the guard; its -2 is the code Finish
    // uses for failed writes.
    PageOutcome failed;
    failed.result = -2;
    failed.error = QStringLiteral("the page could not be finished");
    return engine::GuardEntry("FinishPage", failed, [&] { return Finish(page, photo); });
}

// Gives the number for the page after those listed: flags {true, false, true} give 1 + 2 + 1 + 2 =
// 6, and an empty list gives 1.
int NumberAfterPages(const std::vector<bool>& splitFlags) {
    int number = 1;
    for (bool split : splitFlags) number += split ? 2 : 1;
    return number;
}

}  // namespace qm
