#pragma once

#include <QString>

namespace qm {

struct PageColourChange {
    QString bookFolder;     // the folder of the page's book
    QString pagePath;       // the page record's path
    int currentCode = 1;    // the page's ColorMode
    int newCode = 1;
    int thresholdSetting = 51;  // Threshold_FlatToBlackWhite
    int dpiX = 96;              // DPIX, DPIY
    int dpiY = 96;
    int addPageIndex = 0;   // AddPageIndex
    int listRowCount = 0;   // rows of the page list (the page number of the thumbnails)
};

enum class ColourChangeResult {
    Unchanged,  // the page already has the code: nothing done
    Changed,    // every page file and thumbnail was made
    // The page files have the new mode but a thumbnail could not be written.
    ThumbnailFailed,
    // A page file could not be made (read, converted, stamped or written); the processed
    // files are all as they were.
    Failed,
};

// Gives a page a new colour mode, always starting from its uncoloured source copies:
// the processed left, right and whole-page files are made anew from Source/<base>_left,
// Source/<base>_right and Source/<base>, converted for a code other than 1 (code 1 is
// the copy itself), stamped with the resolution and given new thumbnails. The processed
// files are replaced together when every new one is complete, or none is. Source copies
// are never changed. A processed file whose source copy is missing is kept as it is
// rather than deleted. After Changed or ThumbnailFailed the caller records newCode as
// the page's ColorMode and shows the pages. Failures are written to the library log and,
// with `error`, described there (also the thumbnail that failed). Safe to call for
// different pages at the same time.
ColourChangeResult ChangePageColourMode(const PageColourChange& change, QString* error = nullptr);

}  // namespace qm
