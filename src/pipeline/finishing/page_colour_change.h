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

// Gives a page a new colour mode, always starting from its uncoloured source copies:
// the processed left, right and whole-page files are replaced by copies of
// Source/<base>_left, Source/<base>_right and Source/<base>, converted for a code other
// than 1, stamped with the resolution and given new thumbnails. Source copies are never
// changed. A processed file whose source copy is missing is kept as it is rather than
// deleted. False when the page already has the code (nothing done); the caller then
// records newCode as the page's ColorMode and shows the pages.
bool ChangePageColourMode(const PageColourChange& change);

}  // namespace qm
