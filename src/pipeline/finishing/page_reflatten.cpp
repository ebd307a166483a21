/*
 * Clears the old output of one page, runs the engine on its captured photo and then makes a
 * thumbnail for whichever page files exist, so the thumbnails depend on the files found and not on
 * the engine's result.
 */
#include "pipeline/finishing/page_reflatten.h"

#include <QFile>
#include <QFileInfo>

#include "pipeline/finishing/page_thumbnail.h"

namespace qm {

int ReflattenOnePage(const ReflattenPage& page, const ReflattenSetup& setup) {
    for (const QString& out : {page.left, page.right}) {
        QFile::remove(PageThumbnailFilePath(setup.bookFolder, out));
        QFile::remove(out);
    }
    VistrelFlatOptions options = setup.options;
    options.removeFinger = true;  // flattening again always removes fingers
    // A single page carries split = false to the engine; its right file may then be absent, which
    // the file check before each thumbnail allows for.
    options.split = page.split;
    const int result = setup.engine
                           ? setup.engine(page.source, page.left, page.right, options)
                           : Vistrel_AutoFlat(page.source.toStdString(), page.left.toStdString(),
                                              page.right.toStdString(), options);
    // Colour code 1 (colour) and page number -1 (the list's count), as after any flattening.
    for (const QString& out : {page.left, page.right})
        if (QFileInfo(out).isFile()) MakeThumbnail(setup.bookFolder, out, 1, -1, setup.addPageIndex, setup.listRowCount);
    return result;
}

}  // namespace qm
