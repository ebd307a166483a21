#include "pipeline/finishing/page_colour_change.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/file_replace.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/finishing/resolution_stamp.h"

namespace qm {
namespace {

constexpr const char* kStep = "ChangePageColourMode";

// A new page file made beside its target, removed unless it is renamed into place.
struct PendingFile {
    QString target;
    QString made;
    ~PendingFile() {
        if (!made.isEmpty()) QFile::remove(made);
    }
};

// "<folder>/.<base>.colour.<ext>": the same extension, so the codec picks the same type.
QString MadeBeside(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + "/." + info.completeBaseName() + ".colour." + info.suffix();
}

// Copies source beside target and converts and stamps the copy. False on any failure.
bool MakePageFile(const QString& source, PendingFile& file, const ColourModeConverter& converter,
                  const PageColourChange& change) {
    file.made = MadeBeside(file.target);
    if (!CopyFileReplacing(source, file.made)) {
        qmWriteInfo(2, "(%s) cannot copy %s", kStep, source.toUtf8().constData());
        return false;
    }
    if (change.newCode != ClrMode_clr && converter.Apply(file.made, change.newCode) != 0) {
        qmWriteInfo(2, "(%s) cannot convert %s to colour code %d", kStep, source.toUtf8().constData(), change.newCode);
        return false;
    }
    // 96 x 96 is left to the file; every other resolution must be stamped.
    if (!(change.dpiX == 96 && change.dpiY == 96) && !ChangeDPI(file.made, change.dpiX, change.dpiY)) {
        qmWriteInfo(2, "(%s) cannot stamp the resolution into %s", kStep, file.target.toUtf8().constData());
        return false;
    }
    return true;
}

ColourChangeResult ChangeColourMode(const PageColourChange& change) {
    if (change.currentCode == change.newCode) return ColourChangeResult::Unchanged;
    const QString& book = change.bookFolder;
    const QString& page = change.pagePath;
    struct Pair {
        QString source;
        QString processed;
    };
    const Pair pairs[] = {
        {PageSourceHalfPath(book, page, PageSide::Left), PageProcessedPath(book, page, PageSide::Left)},
        {PageSourceHalfPath(book, page, PageSide::Right), PageProcessedPath(book, page, PageSide::Right)},
        {PageSourcePath(book, page), PageProcessedPath(book, page, PageSide::Whole)},
    };
    ColourModeConverter converter;
    if (change.newCode == ClrMode_bw) converter.SetThreshold(BlackWhiteThresholdFromSetting(change.thresholdSetting));
    std::vector<PendingFile> files;
    files.reserve(std::size(pairs));
    for (const Pair& pair : pairs) {
        if (!QFileInfo(pair.source).isFile()) continue;
        files.push_back({pair.processed, QString()});
        if (!MakePageFile(pair.source, files.back(), converter, change)) return ColourChangeResult::Failed;
    }
    for (PendingFile& file : files) {
        // rename(2) replaces the target in one step.
        if (std::rename(QFile::encodeName(file.made).constData(), QFile::encodeName(file.target).constData()) != 0) {
            qmWriteInfo(2, "(%s) cannot replace %s", kStep, file.target.toUtf8().constData());
            return ColourChangeResult::Failed;
        }
        file.made.clear();
    }
    bool thumbnails = true;
    for (const PageSide side : {PageSide::Left, PageSide::Right}) {
        const QString processed = PageProcessedPath(book, page, side);
        if (!QFileInfo(processed).isFile()) continue;  // a single page has no halves
        if (!MakeThumbnail(book, processed, change.newCode, -1, change.addPageIndex, change.listRowCount)) {
            qmWriteInfo(2, "(%s) cannot write the thumbnail of %s", kStep, processed.toUtf8().constData());
            thumbnails = false;
        }
    }
    return thumbnails ? ColourChangeResult::Changed : ColourChangeResult::ThumbnailFailed;
}

}  // namespace

ColourChangeResult ChangePageColourMode(const PageColourChange& change) {
    return engine::GuardEntry(kStep, ColourChangeResult::Failed, [&] { return ChangeColourMode(change); });
}

}  // namespace qm
