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
    // A page file could not be made (copied, converted or stamped); the processed files
    // are left as they were (short of a failed rename after another one succeeded).
    Failed,
};

// Gives a page a new colour mode, always starting from its uncoloured source copies:
// the processed left, right and whole-page files are replaced by copies of
// Source/<base>_left, Source/<base>_right and Source/<base>, converted for a code other
// than 1, stamped with the resolution and given new thumbnails. Each new file is made
// beside its target first; the targets are replaced only when every new file is
// complete. Source copies are never changed. A processed file whose source copy is
// missing is kept as it is rather than deleted. After Changed or ThumbnailFailed the
// caller records newCode as the page's ColorMode and shows the pages; failures are
// written to the library log.
ColourChangeResult ChangePageColourMode(const PageColourChange& change);

}  // namespace qm
