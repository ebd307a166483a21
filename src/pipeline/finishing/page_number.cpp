/*
 * Draws a page number near the bottom centre of a page and works out the number the next page
 * should get. DrawIndexToImage guards DrawPageNumber, which works on the caller's image or on one
 * loaded from the file, and saves when a file is named. NextPageNumber is a separate calculation
 * over the book's split flags.
 */
#include "pipeline/finishing/page_number.h"

#include <QByteArray>

#include <string>

#include "imaging/engine/entry_guard.h"
#include "imaging/fonts/font_families.h"
#include "imaging/log/qm_log.h"
#include "pipeline/finishing/qm_image_ptr.h"

namespace qm {

namespace {

constexpr const char* kStep = "CVelloraDlg::DrawIndexToImage";

// The windows ask for "微软雅黑"; the program's stand-in table names the installed face.
const std::string& PageNumberFamily() {
    // The lookup runs once, on first use. The static string also keeps the c_str pointer given to
    // the font valid.
    static const std::string family = [] {
        for (const FontStandIn& standIn : FontStandIns())
            if (standIn.requested == QStringLiteral("微软雅黑") && !standIn.candidates.isEmpty())
                return standIn.candidates.front().toStdString();
        return std::string();
    }();
    return family;
}

}  // namespace

static bool DrawPageNumber(QMIMAGE image, const QString& file, int pageNumber, int addPageIndex, int listRowCount) {
    if (addPageIndex < 1) return false;
    if (image == nullptr && file.isEmpty()) return false;
    // Owns just an image loaded here. One passed in is drawn on directly and stays the caller's to
    // free.
    QmImagePtr loaded;
    if (image == nullptr) {
        loaded.reset(qmLoadImage(file));
        if (!loaded) {
            qmWriteInfo(2, "(%s) Loading image failed, image path:%s", kStep, file.toUtf8().constData());
            return false;
        }
        image = loaded.get();
    }
    const int width = qmGetImageProperty(image, QM_IMAGE_WIDTH);
    const int height = qmGetImageProperty(image, QM_IMAGE_HEIGHT);
    qmWriteInfo(2, "(%s) DrawIndexToImage image nWidth:%d nHeight:%d", kStep, width, height);
    // Both sides above 100 keep the text position inside the image: 101 x 101 gives (0, 21).
    if (width <= 100 || height <= 100) return false;

    qmFont font;
    font.family = PageNumberFamily().empty() ? nullptr : PageNumberFamily().c_str();
    font.pixelSize = 80;
    // A negative number stands for the row count of the list.
    const QByteArray text = QByteArray::number(pageNumber < 0 ? listRowCount : pageNumber);
    const qmPoint at{width / 2 - 50, height - 80};
    if (qmDrawText(image, &font, &at, text.constData(), 0x0000FF) != QM_OK) return false;
    // A failed save returns false although the image in memory already carries the number.
    if (!file.isEmpty() && qmSaveImage(image, file) != QM_OK) return false;
    return true;
}

int NextPageNumber(bool bookSelected, const std::vector<bool>& bookSplitFlags, int listRowCount, bool countOneMore) {
    if (!bookSelected || listRowCount <= 0) return 1;
    const int c = listRowCount + (countOneMore ? 1 : 0);
    if (c <= 1) return 1;
    int number = 1;
    // A split page takes two numbers. With flags true, false, true and 3 rows, the two earlier
    // rows give 1 + 2 + 1 = 4; with countOneMore the third row counts too, giving 6. Rows without
    // a flag add nothing.
    for (size_t i = 0; i < static_cast<size_t>(c - 1) && i < bookSplitFlags.size(); ++i) number += bookSplitFlags[i] ? 2 : 1;
    return number;
}

// The exception boundary: pages are finished on worker threads.
bool DrawIndexToImage(QMIMAGE image, const QString& file, int pageNumber, int addPageIndex, int listRowCount) {
    return engine::GuardEntry(kStep, false,
                              [&] { return DrawPageNumber(image, file, pageNumber, addPageIndex, listRowCount); });
}

}  // namespace qm
