#include "pipeline/finishing/page_rotation.h"

#include <QFile>
#include <QFileInfo>
#include <future>
#include <vector>

#include "core/base/atomic_file.h"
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
    for (std::size_t i = 0; i < local.size(); ++i) files.push_back({std::move(local[i]), std::move(turned[i])});
    return true;
}

PageRotationResult Rotate(const PageRotation& rotation, QString& error) {
    const QString& book = rotation.bookFolder;
    const QString& page = rotation.pagePath;
    std::vector<QString> processed;
    std::vector<QString> paths;
    for (const PageSide side : {PageSide::Left, PageSide::Right, PageSide::Whole}) {
        if (side == PageSide::Whole && rotation.halvesOnly) continue;
        const QString target = PageProcessedPath(book, page, side);
        if (!QFileInfo(target).isFile()) continue;
        processed.push_back(target);
        paths.push_back(target);
        const QString colourSource =
            side == PageSide::Whole ? (rotation.keptSource ? PageSourcePath(book, page) : QString())
                                    : PageSourceHalfPath(book, page, side);
        if (!colourSource.isEmpty() && QFileInfo(colourSource).isFile()) paths.push_back(colourSource);
    }
    if (paths.empty()) return PageRotationResult::NoFiles;
    std::vector<PendingFile> files;
    if (!TurnAll(paths, rotation.turn, files, error)) return PageRotationResult::Failed;
    std::string reason;
    if (!WriteFilesAtomically(files, &reason)) {
        error = Logged(QString::fromStdString(reason));
        return PageRotationResult::Failed;
    }
    // The halves' thumbnails are independent: made side by side, as the turns were.
    auto makeThumbnail = [&](const QString& file) {
        return MakeThumbnail(book, file, rotation.colourCode, -1, rotation.addPageIndex, rotation.listRowCount);
    };
    std::vector<std::future<bool>> others;
    for (std::size_t i = 1; i < processed.size(); ++i)
        others.push_back(std::async(std::launch::async, makeThumbnail, processed[i]));
    std::vector<bool> made{makeThumbnail(processed.front())};
    for (auto& other : others) made.push_back(other.get());
    bool thumbnails = true;
    for (std::size_t i = 0; i < processed.size(); ++i) {
        if (made[i]) continue;
        error = Logged(QStringLiteral("cannot write the thumbnail of %1").arg(processed[i]));
        thumbnails = false;
    }
    return thumbnails ? PageRotationResult::Turned : PageRotationResult::ThumbnailFailed;
}

}  // namespace

PageRotationResult RotatePageFiles(const PageRotation& rotation, QString* error) {
    QString reason;
    // The exception boundary: the batch turns pages on worker threads.
    const PageRotationResult result =
        engine::GuardEntry(kStep, PageRotationResult::Failed, [&] { return Rotate(rotation, reason); });
    if (error) *error = result == PageRotationResult::Failed && reason.isEmpty()
                            ? QStringLiteral("%1 could not be turned").arg(rotation.pagePath)
                            : reason;
    return result;
}

}  // namespace qm
