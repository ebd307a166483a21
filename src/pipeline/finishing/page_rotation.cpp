#include "pipeline/finishing/page_rotation.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/log/qm_log.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/page_thumbnail.h"

namespace qm {
namespace {

constexpr const char* kStep = "RotatePageFiles";

// Turns every file into memory, all at once; false when any file could not be turned.
bool TurnAll(const std::vector<QString>& paths, codec::QuarterTurn turn, std::vector<PendingFile>& files) {
    std::vector<std::string> local;
    for (const QString& path : paths) local.push_back(QFile::encodeName(path).toStdString());
    std::vector<std::vector<std::uint8_t>> turned;
    codec::CodecError error;
    if (!codec::RotateImagesBytes(local, turn, turned, error)) {
        qmWriteInfo(2, "(%s) cannot turn a file of the page: %s", kStep, error.text.c_str());
        return false;
    }
    for (std::size_t i = 0; i < local.size(); ++i) files.push_back({std::move(local[i]), std::move(turned[i])});
    return true;
}

}  // namespace

PageRotationResult RotatePageFiles(const PageRotation& rotation) {
    const QString& book = rotation.bookFolder;
    const QString& page = rotation.pagePath;
    std::vector<QString> processed;
    std::vector<QString> paths;
    for (const PageSide side : {PageSide::Left, PageSide::Right, PageSide::Whole}) {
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
    if (!TurnAll(paths, rotation.turn, files)) return PageRotationResult::Failed;
    std::string reason;
    if (!WriteFilesAtomically(files, &reason)) {
        qmWriteInfo(2, "(%s) %s", kStep, reason.c_str());
        return PageRotationResult::Failed;
    }
    bool thumbnails = true;
    for (const QString& file : processed) {
        if (!MakeThumbnail(book, file, rotation.colourCode, -1, rotation.addPageIndex, rotation.listRowCount)) {
            qmWriteInfo(2, "(%s) cannot write the thumbnail of %s", kStep, file.toUtf8().constData());
            thumbnails = false;
        }
    }
    return thumbnails ? PageRotationResult::Turned : PageRotationResult::ThumbnailFailed;
}

}  // namespace qm
