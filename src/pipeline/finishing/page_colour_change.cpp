#include "pipeline/finishing/page_colour_change.h"

#include <QFileInfo>

#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/file_replace.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/finishing/resolution_stamp.h"

namespace qm {

bool ChangePageColourMode(const PageColourChange& change) {
    if (change.currentCode == change.newCode) return false;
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
    for (const Pair& pair : pairs) {
        if (!QFileInfo(pair.source).isFile()) continue;
        if (!CopyFileReplacing(pair.source, pair.processed)) continue;
        if (change.newCode != ClrMode_clr) converter.Apply(pair.processed, change.newCode);
    }
    for (const PageSide side : {PageSide::Left, PageSide::Right}) {
        const QString processed = PageProcessedPath(book, page, side);
        ChangeDPI(processed, change.dpiX, change.dpiY);
        MakeThumbnail(book, processed, change.newCode, -1, change.addPageIndex, change.listRowCount);
    }
    return true;
}

}  // namespace qm
