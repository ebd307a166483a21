#pragma once

#include <QString>

#include "imaging/codec/image_rotate.h"

namespace qm {

struct PageRotation {
    QString bookFolder;  // the folder of the page's book
    QString pagePath;    // the page record's path
    codec::ImageTurn turn = codec::ImageTurn::Left90;
    int colourCode = 1;       // the page's ColorMode (the thumbnails are made with it)
    bool keptSource = false;  // ScanPaperType 2: the source itself is the page
    bool halvesOnly = false;  // the batch turns the halves alone, not the whole processed page
    int addPageIndex = 0;     // AddPageIndex
    int listRowCount = 0;     // rows of the page list
};

enum class PageRotationResult {
    NoFiles,          // the page has no processed file: nothing turned
    Turned,           // every file and thumbnail was made
    ThumbnailFailed,  // the files are turned, a thumbnail could not be written
    Failed,           // a file could not be read or written: every file is as it was
};

// Turns or flips a page: each processed file (left, right, and unless halvesOnly the
// unsplit page) together with the uncoloured copy in Source that a later colour change
// starts from, so that a colour change never turns the page back. A kept-source page's
// source is turned with its processed page. All files are replaced together or none is;
// the thumbnails of the processed files are made again afterwards. Failures are written
// to the library log and, with `error`, described there. Safe to call for different
// pages at the same time.
PageRotationResult RotatePageFiles(const PageRotation& rotation, QString* error = nullptr);

}  // namespace qm
