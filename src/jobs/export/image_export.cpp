/*
 * Writes the processed halves of a book's pages either as numbered single files or as one
 * multi-page TIFF. ExportImagesFromList checks and creates the folder, takes the participating
 * pages and hands them to one of the two writers, which fill the shared ImageExportOutcome. A half
 * that cannot be read or written becomes a line in problems and the export goes on with the next
 * one. Cancelling is checked before each page, so a page's two halves are handled together.
 */
#include "jobs/export/image_export.h"

#include <QDir>
#include <QFileInfo>

#include "jobs/export/output_file.h"
#include "jobs/export/page_file.h"
#include "jobs/export/tiff_writer.h"
#include "jobs/runner/job_context.h"

namespace qm {
namespace {

// Writes one page file as `target` of `kind`.
bool WritePageAs(const PageFile& page, PageFile::Kind kind, const QString& target, int jpegQuality, QString& why) {
    // TIFF output goes through the page writer even when the page is a TIFF already. Commit comes
    // only after Close has succeeded, so an unfinished file is not put in the target's place.
    if (kind == PageFile::Kind::Tiff) {
        OutputFile output(target);
        TiffPageWriter tiff;
        if (!tiff.Open(output.TempPath(), &why) || !tiff.AddPage(page, &why) || !tiff.Close(&why)) return false;
        return output.Commit(&why);
    }
    // Copying the bytes avoids a second lossy JPEG encoding; jpegQuality has no effect on such
    // pages.
    if (page.kind == kind) return WriteWholeFile(target, page.bytes, &why);  // already in that format
    const cv::Mat pixels = page.Decode(&why);
    if (pixels.empty()) return false;
    const QByteArray encoded = EncodePageImage(kind, pixels, page.dpiX, page.dpiY, jpegQuality, &why);
    if (encoded.isEmpty()) return false;
    return WriteWholeFile(target, encoded, &why);
}

void ExportSingleFiles(const ExportBook& book, const std::vector<ExportPage>& pages, const ExportOptions& options,
                       ImageExportOutcome& outcome, JobContext& job) {
    const QString extension = ImageExportExtension(options.imageFormat);
    const PageFile::Kind kind = PageKindFromExtension(extension);
    // Counts halves, while pageNumber counts pages for the progress. Two split pages with all
    // their halves give 001 to 004 but only two progress steps.
    int counter = 1;
    int pageNumber = 0;
    for (const ExportPage& page : pages) {
        if (job.CancelRequested()) {
            // Files written so far stay on disk and in the outcome.
            outcome.cancelled = true;
            return;
        }
        for (PageSide side : {PageSide::Left, PageSide::Right}) {
            // A page that is not split may still have a right half on disk; it is passed over and
            // takes no number.
            if (side == PageSide::Right && !page.split) continue;
            const QString half = book.ProcessedPath(page, side);
            if (!QFileInfo::exists(half)) continue;
            // The number is used up before the half is read, so a failure leaves a gap: if the
            // second of three halves fails, the files are 001 and 003. Past 999 the number simply
            // gets a fourth digit.
            const QString target = outcome.folder + options.imageNamePrefix + QString::asprintf("%03d.", counter++) + extension;
            const PageFile file = PageFile::Read(half);
            QString why = file.error;
            // A problem names the half when reading failed and the target when writing failed.
            if (file.Ok() && WritePageAs(file, kind, target, options.jpegQuality, why)) outcome.written << target;
            else outcome.problems << (file.Ok() ? target : half) + QStringLiteral(": ") + why;
        }
        job.SetCount(++pageNumber, int(pages.size()));
    }
}

// Unlike the single files, this takes a right half whenever it exists, whatever the page's split
// says.
void ExportMultiTiff(const ExportBook& book, const std::vector<ExportPage>& pages, const QString& path,
                     ImageExportOutcome& outcome, JobContext& job) {
    OutputFile output(path);
    TiffPageWriter tiff;
    int pageNumber = 0;
    for (const ExportPage& page : pages) {
        if (job.CancelRequested()) {
            outcome.cancelled = true;
            // Leaves the loop instead of returning, so the pages added so far are still closed and
            // committed. A cancelled export can therefore have both cancelled set and a file in
            // written.
            break;
        }
        for (PageSide side : {PageSide::Left, PageSide::Right}) {
            const QString half = book.ProcessedPath(page, side);
            if (!QFileInfo::exists(half)) continue;
            const PageFile file = PageFile::Read(half);
            QString why = file.error;
            // Opened at the first readable half, so a book without one creates no TIFF. If opening
            // fails no later half could be added either, so the export ends.
            if (file.Ok() && !tiff.IsOpen() && !tiff.Open(output.TempPath(), &why)) {
                outcome.problems << path + QStringLiteral(": ") + why;
                return;
            }
            if (!file.Ok() || !tiff.AddPage(file, &why)) outcome.problems << half + QStringLiteral(": ") + why;
        }
        job.SetCount(++pageNumber, int(pages.size()));
    }
    if (!tiff.IsOpen()) return;  // no half at all: no file
    QString why;
    const int pagesWritten = tiff.Pages();
    if (!tiff.Close(&why) || pagesWritten == 0) {
        // With no page added, each failed half is already listed and a further line for the TIFF
        // would add nothing.
        if (pagesWritten > 0) outcome.problems << path + QStringLiteral(": ") + why;
        return;
    }
    if (!output.Commit(&why)) {
        outcome.problems << path + QStringLiteral(": ") + why;
        return;
    }
    outcome.multiTiffPath = path;
    outcome.written << path;
}

}  // namespace

QString ImageExportFolder(const ExportOptions& options) { return WithSlash(options.exportDirectory); }

// Format 4 would also get "jpg", but ExportImagesFromList sends it to the multi-page writer, which
// does not ask for an extension.
QString ImageExportExtension(int imageFormat) {
    switch (imageFormat) {
    case 1: return QStringLiteral("png");
    case 2: return QStringLiteral("bmp");
    case 3: return QStringLiteral("tif");
    default: return QStringLiteral("jpg");
    }
}

QString MultiTiffPath(const QString& folder, const QDateTime& now) {
    return WithSlash(folder) + QStringLiteral("ExportMultiTiff-") + ExportStamp(now) + QStringLiteral(".tiff");
}

ImageExportOutcome ExportImagesFromList(const ExportBook& book, const ExportOptions& options, bool allPages,
                                        JobContext& job, const QDateTime& now) {
    ImageExportOutcome outcome;
    outcome.folder = ImageExportFolder(options);
    // Must come before mkpath and relies on WithSlash leaving an empty folder empty.
    if (outcome.folder.isEmpty()) {
        outcome.problems << QStringLiteral("no export folder was chosen");
        return outcome;
    }
    if (!QDir().mkpath(outcome.folder)) {
        outcome.problems << outcome.folder + QStringLiteral(": the folder cannot be created");
        return outcome;
    }
    const std::vector<ExportPage> pages = book.TakingPart(allPages);
    // A given multiTiffFile is used as it stands and is not joined to the export folder.
    if (options.imageFormat == 4)
        ExportMultiTiff(book, pages,
                        options.multiTiffFile.isEmpty() ? MultiTiffPath(outcome.folder, now) : options.multiTiffFile,
                        outcome, job);
    else ExportSingleFiles(book, pages, options, outcome, job);
    return outcome;
}

}  // namespace qm
