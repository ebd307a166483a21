#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace qm {

// The main window's title: the caption, and in the assist mode its name, then (with a
// page selected) the book's name and the page's 1-based position as four digits.
struct TitleParts {
    QString caption;
    bool assistMode = false;
    QString assistName;
    QString bookName;
    int pagePosition = -1;  // 0-based; -1 without a selected page
};
QString MainWindowTitle(const TitleParts& parts);

// The text beside the home button (a key of section Tooltip): while an image merge waits
// for its stills it says which one to take, and a click cancels the merge; otherwise the
// click goes back to the browse view. mergeStep counts the stills taken (0 or 1).
const char* HomeLabelKey(bool imageMerge, int mergeStep);

// The colour codes of the colour-mode buttons in their order on screen (colour, grey,
// black and white, background removed, white-paper seal).
inline constexpr std::array<int, 5> kColourModeCodes{1, 2, 3, 6, 5};

// The five indicators, all of the first one's size, in one row near the bottom of the
// client area.
std::array<QRect, 5> ColourIndicatorRects(QSize client, QSize indicator);

}  // namespace qm
