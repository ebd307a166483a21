/*
 * Judges a page blank by the share of dark pixels in its black-and-white rendering, then hands it
 * to the caller's callback. CheckBlankPage picks which source halves to test, and IsBlankPage
 * wraps the measuring in BlankPage so that an exception counts as not blank.
 */
#include "pipeline/finishing/blank_page.h"

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/engine/vistrel.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

static bool BlankPage(const QString& file) {
    QmImagePtr image(qmLoadImage(file));
    if (!image || image->mat.empty()) return false;
    cv::Mat colour = image->mat;
    if (colour.channels() == 1) cv::cvtColor(colour, colour, cv::COLOR_GRAY2BGR);
    cv::Mat bw;
    if (Vistrel_bw(colour, bw, 35) != 0 || bw.empty()) return false;
    cv::Mat dark;
    cv::compare(bw, 128, dark, cv::CMP_LT);
    const double ratio = static_cast<double>(cv::countNonZero(dark)) / static_cast<double>(bw.total());
    // A 1000 x 1000 page is blank with 999 dark pixels but not with 1000.
    return ratio < 0.001;
}

bool CheckBlankPage(int blankPaperCheck, const QString& bookFolder, const QString& pagePath, int scanPaperType,
                    const std::function<void()>& removePage) {
    if (blankPaperCheck < 1 || pagePath.isEmpty()) return false;
    const bool left_blank = IsBlankPage(PageSourceHalfPath(bookFolder, pagePath, PageSide::Left));
    // The right half is loaded only after the left one proves blank, because && stops at the first
    // false.
    const bool blank = scanPaperType == 0
                           ? left_blank && IsBlankPage(PageSourceHalfPath(bookFolder, pagePath, PageSide::Right))
                           : left_blank;
    if (!blank) return false;
    if (removePage) removePage();
    return true;
}

// The exception boundary: a page that cannot be judged is kept.
bool IsBlankPage(const QString& file) {
    return engine::GuardEntry("IsBlankPage", false, [&] { return BlankPage(file); });
}

}  // namespace qm
