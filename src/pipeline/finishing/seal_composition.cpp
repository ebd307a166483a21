/*
 * Prints the seal chosen in the live preview onto a saved page. SealPlacement converts the seal
 * box from preview coordinates to page pixels, and BlendSeal mixes the resized seal into the page
 * there. ComposeSeal first checks the panel state, then loads, blends and saves the same file, and
 * ImageSealComposition guards it against exceptions.
 */
#include "pipeline/finishing/seal_composition.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

namespace {

constexpr const char* kStep = "CDlg_FileList::ImageSealComposition";

}  // namespace

bool SealPlacement(const SealPlacementInput& input, int pageWidth, int pageHeight, cv::Rect* where) {
    qmRect box = input.sealBox;
    if (pageHeight > pageWidth && !input.trackerShown) {
        // An upright page without the tracker: the box is taken 455 pixels further left.
        box.left -= 455;
        box.right -= 455;
        if (box.left < 0) {
            // A box pushed past the left edge restarts at 0 and takes its height as its width. For
            // example, a box from 400 to 550 with height 150 moves to -55 and becomes 0 to 150.
            box.left = 0;
            box.right = box.bottom - box.top;
        }
    } else if (input.trackerShown) {
        box.top -= 50;
        box.bottom -= 50;
    }

    // The reference is the area that the page corresponds to on screen: the tracker rectangle when
    // shown, else the preview picture. A page 4000 pixels wide over a reference of 1000 gives a
    // horizontal factor of 4.
    const double ref_w = input.trackerShown ? input.trackerRect.right - input.trackerRect.left : input.previewWidth;
    const double ref_h = input.trackerShown ? input.trackerRect.bottom - input.trackerRect.top : input.previewHeight;
    if (ref_w <= 0 || ref_h <= 0) return false;
    const double sx = pageWidth / ref_w;
    const double sy = pageHeight / ref_h;

    int x, y, right, bottom;
    if (input.trackerShown) {
        // The seal counts as square in the preview, so its width serves for both directions; at a
        // factor of 4 on both axes a width of 150 covers 600 x 600 page pixels.
        const int bw = box.right - box.left;
        const int left = std::max(0, box.left - input.trackerRect.left);
        // Adding 50 cancels the shift made above, so the offset is the original top less the
        // tracker's top: 180 becomes 130, and with the tracker at 60 the result is 120.
        const int top = std::max(0, box.top - input.trackerRect.top + 50);
        x = static_cast<int>(left * sx);
        y = static_cast<int>(top * sy);
        right = static_cast<int>(x + sx * bw);
        bottom = static_cast<int>(y + sy * bw);
    } else {
        x = static_cast<int>(box.left * sx);
        y = static_cast<int>(box.top * sy);
        right = static_cast<int>(box.right * sx);
        bottom = static_cast<int>(box.bottom * sy);
    }
    // The rectangle may still reach beyond the page; BlendSeal does the clipping. `where` is
    // written only on success.
    if (right <= x || bottom <= y) return false;
    *where = cv::Rect(x, y, right - x, bottom - y);
    return true;
}

// Changes the page in place. It expects 8-bit pixels and a page of one or three channels, the two
// layouts the seal colour is converted to.
void BlendSeal(cv::Mat& page, const cv::Mat& seal, cv::Point at) {
    // Clipping moves the start inside the seal as well: a 100 x 100 seal at (-20, 10) covers 80
    // columns from page column 0, read from seal column 20.
    const cv::Rect on_page = cv::Rect(at, seal.size()) & cv::Rect(0, 0, page.cols, page.rows);
    if (on_page.empty()) return;
    const cv::Rect in_seal(on_page.tl() - at, on_page.size());
    const int pc = page.channels();

    cv::Mat colour;  // seal colour with the page's channel count
    cv::Mat alpha;   // 8-bit opacity, empty for an ink seal
    const cv::Mat part = seal(in_seal);
    if (part.channels() == 4) {
        cv::extractChannel(part, alpha, 3);
        cv::cvtColor(part, colour, pc == 1 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGRA2BGR);
    } else if (part.channels() == 3) {
        colour = pc == 1 ? cv::Mat() : part;
        if (pc == 1) cv::cvtColor(part, colour, cv::COLOR_BGR2GRAY);
    } else {
        colour = part;
        if (pc == 3) cv::cvtColor(part, colour, cv::COLOR_GRAY2BGR);
    }

    cv::Mat target = page(on_page);
    for (int y = 0; y < target.rows; ++y) {
        uchar* p = target.ptr<uchar>(y);
        const uchar* s = colour.ptr<uchar>(y);
        const uchar* a = alpha.empty() ? nullptr : alpha.ptr<uchar>(y);
        for (int x = 0; x < target.cols; ++x) {
            for (int c = 0; c < pc; ++c) {
                const int i = x * pc + c;
                if (a != nullptr) {
                    if (a[x] == 0) continue;
                    // Adding 127 before dividing by 255 rounds to the nearest value. Page 200,
                    // seal 50 and alpha 128 give (25400 + 6400 + 127) / 255 = 125, where plain
                    // division would give 124.
                    p[i] = static_cast<uchar>((p[i] * (255 - a[x]) + s[i] * a[x] + 127) / 255);
                } else {
                    // Page 200 under seal 128 gives (25600 + 127) / 255 = 100, while a seal value
                    // of 255 returns the page value exactly.
                    p[i] = static_cast<uchar>((p[i] * s[i] + 127) / 255);
                }
            }
        }
    }
}

static bool ComposeSeal(const QString& file, const SealCompositionState& state) {
    qmWriteInfo(2, "(%s) ---ImageSealComposition start----", kStep);
    if (state.imageMergeFlag || !state.sealEnabled || state.viewMode != 1) return false;

    bool written = false;
    QmImagePtr page(qmLoadImage(file));
    if (page && !state.seal.empty() && state.sealShown) {
        const int w = qmGetImageProperty(page.get(), QM_IMAGE_WIDTH);
        const int h = qmGetImageProperty(page.get(), QM_IMAGE_HEIGHT);
        cv::Rect where;
        if (w > 10 && h > 10 && SealPlacement(state.placement, w, h, &where)) {
            // The seal is resized in memory: no shared temporary file between captures.
            cv::Mat seal;
            // The seal is stretched to the rectangle, so the box and the page scale decide its
            // proportions, not the picture's own. SealPlacement has already ruled out an empty
            // size.
            cv::resize(state.seal, seal, where.size(), 0, 0, cv::INTER_AREA);
            BlendSeal(page->mat, seal, where.tl());
            written = qmSaveImage(page.get(), file, state.jpegQuality) == QM_OK;
        }
    }
    qmWriteInfo(2, "(%s) ---ImageSealComposition end----", kStep);
    return written;
}

// The exception boundary: captures are finished on worker threads.
bool ImageSealComposition(const QString& file, const SealCompositionState& state) {
    return engine::GuardEntry("ImageSealComposition", false, [&] { return ComposeSeal(file, state); });
}

}  // namespace qm
