#pragma once

#include <QString>

#include <functional>

namespace qm {

// A page is blank when fewer than 0.1 % of its pixels are black in the black-and-white
// rendering with the value 35. A file that cannot be loaded is not blank.
bool IsBlankPage(const QString& file);

// With the setting BlankPaperCheck on (1 or more), tests the page's source copies
// Source/<base>_left and _right: a double page (scanPaperType 0) is blank when both are,
// a single or kept-source page when the left one is. A blank page is handed to
// removePage (the page list's delete). True when the page was removed.
bool CheckBlankPage(int blankPaperCheck, const QString& bookFolder, const QString& pagePath, int scanPaperType,
                    const std::function<void()>& removePage);

}  // namespace qm
