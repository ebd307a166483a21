/*
 * Turns the files of one page as a unit. Rotate lists the processed files with their colour
 * sources, TurnAll turns them all in memory, and a parallel step then writes the whole batch while
 * the thumbnails are encoded from the same turned bytes. Thumbnails reach the disk only after that
 * batch was written, so a failed write leaves the old ones in place. RotatePageFiles wraps the
 * work in an exception guard and hands the reason to the caller.
 */
#include "pipeline/finishing/page_rotation.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/parallel_work.h"
#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/page_thumbnail.h"

namespace qm {
namespace {

constexpr const char* kStep = "RotatePageFiles";

QString Logged(const QString& reason) {
    qmWriteInfo(2, "(%s) %s", kStep, reason.toUtf8().constData());
    return reason;
}

// Turns every file into memory, all at once; false, with the reason, when any file could
// not be turned.
bool TurnAll(const std::vector<QString>& paths, codec::ImageTurn turn, std::vector<PendingFile>& files, QString& error) {
    std::vector<std::string> local;
    for (const QString& path : paths) local.push_back(QFile::encodeName(path).toStdString());
    std::vector<std::vector<std::uint8_t>> turned;
    codec::CodecError failure;
    if (!codec::RotateImagesBytes(local, turn, turned, failure)) {
        error = Logged(QStringLiteral("cannot turn a file of the page: %1").arg(QString::fromStdString(failure.text)));
        return false;
    }
    // Keeps the order of `paths` and stores the encoded local name, which is the key Rotate later
    // searches by to find a file's turned bytes.
    for (std::size_t i = 0; i < local.size(); ++i) files.push_back({std::move(local[i]), std::move(turned[i])});
    return true;
}

PageRotationResult Rotate(const PageRotation& rotation, QString& error) {
    const QString& book = rotation.bookFolder;
    const QString& page = rotation.pagePath;
    // The processed files get thumbnails; `paths` holds these and also the colour sources, which
    // are turned without one.
    std::vector<QString> processed;
    std::vector<QString> paths;
    for (const PageSide side : {PageSide::Left, PageSide::Right, PageSide::Whole}) {
        if (side == PageSide::Whole && rotation.halvesOnly) continue;
        const QString target = PageProcessedPath(book, page, side);
        if (!QFileInfo(target).isFile()) continue;
        processed.push_back(target);
        paths.push_back(target);
        // An empty path means nothing is turned along with the file, as for an unsplit page whose
        // source was not kept.
        const QString colourSource =
            side == PageSide::Whole ? (rotation.keptSource ? PageSourcePath(book, page) : QString())
                                    : PageSourceHalfPath(book, page, side);
        if (!colourSource.isEmpty() && QFileInfo(colourSource).isFile()) paths.push_back(colourSource);
    }
    if (paths.empty()) return PageRotationResult::NoFiles;
    std::vector<PendingFile> files;
    if (!TurnAll(paths, rotation.turn, files, error)) return PageRotationResult::Failed;
    // The thumbnails are made from the turned content while the files are being written
    // and synced, each half on a thread of its own; they are written only once the page is.
    std::vector<std::optional<std::vector<std::uint8_t>>> thumbnails(processed.size());
    std::string reason;
    bool written = false;
    // Task 0 writes the batch and task n encodes the thumbnail of processed[n - 1], so a page with
    // two halves runs three tasks. The tasks share `files` for reading only and fill separate
    // results. The code after the call reads those results without a lock, so it relies on all
    // tasks being over.
    ForEachIndex(processed.size() + 1, processed.size() + 1, [&](std::size_t task) {
        if (task == 0) {
            written = WriteFilesAtomically(files, &reason);
            return;
        }
        const QString& file = processed[task - 1];
        const std::string local = QFile::encodeName(file).toStdString();
        // The search finds an entry because the processed paths were all put into `paths` and
        // encoded the same way; the result is used without a test for the end.
        const auto turned = std::find_if(files.begin(), files.end(), [&](const PendingFile& f) { return f.path == local; });
        // An exception while encoding becomes an empty thumbnail, so it ends as ThumbnailFailed
        // and does not undo the turned page.
        thumbnails[task - 1] = engine::GuardEntry("MakeThumbnail", std::optional<std::vector<std::uint8_t>>(), [&] {
            return EncodePageThumbnail(turned->bytes, file, rotation.colourCode, -1, rotation.addPageIndex,
                                       rotation.listRowCount);
        });
    });
    bool allThumbnails = true;
    for (std::size_t i = 0; i < processed.size(); ++i) {
        if (!written) continue;
        if (thumbnails[i] && WritePageThumbnail(book, processed[i], *thumbnails[i])) continue;
        // A failed thumbnail does not stop the others; with two failures `error` names the later
        // file, while the log has both.
        error = Logged(QStringLiteral("cannot write the thumbnail of %1").arg(processed[i]));
        allThumbnails = false;
    }
    if (!written) {
        error = Logged(QString::fromStdString(reason));
        return PageRotationResult::Failed;
    }
    return allThumbnails ? PageRotationResult::Turned : PageRotationResult::ThumbnailFailed;
}

}  // namespace

PageRotationResult RotatePageFiles(const PageRotation& rotation, QString* error) {
    QString reason;
    // The exception boundary: the batch turns pages on worker threads.
    const PageRotationResult result =
        engine::GuardEntry(kStep, PageRotationResult::Failed, [&] { return Rotate(rotation, reason); });
    // An exception can leave the reason empty, so a general text naming the page stands in. When
    // nothing went wrong the caller's string is cleared.
    if (error) *error = result == PageRotationResult::Failed && reason.isEmpty()
                            ? QStringLiteral("%1 could not be turned").arg(rotation.pagePath)
                            : reason;
    return result;
}

}  // namespace qm
