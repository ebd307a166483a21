/*
 * Works out title, home button text key and indicator positions from the values passed in, without
 * touching a widget.
 */
#include "app/view/main_commands.h"

namespace qm {

QString MainWindowTitle(const TitleParts& parts) {
    if (!parts.assistMode) return parts.caption;
    const QString separator = QStringLiteral("  -  ");
    QString title = parts.caption + separator + parts.assistName;
    // Position 0 shows as 0001; %04d pads but does not cut, so 12345 stays whole.
    if (parts.pagePosition >= 0)
        title += separator + parts.bookName + u' ' + QString::asprintf("%04d", parts.pagePosition + 1);
    return title;
}

const char* HomeLabelKey(bool imageMerge, int mergeStep) {
    if (!imageMerge) return "MainMenu_AppendFile";
    return mergeStep > 0 ? "StartScan_ImageMerge_AppendFile" : "StartScan_ImageMerge";
}

std::array<QRect, 5> ColourIndicatorRects(QSize client, QSize indicator) {
    const int w = indicator.width();
    const int h = indicator.height();
    // Client height 700 and h = 30 give 700 - 120 - 15 + 45 = 610.
    const int top = client.height() - 120 - h / 2 + 45;
    std::array<QRect, 5> rects;
    int x = (client.width() - 5 * w - 20) / 2;
    for (QRect& rect : rects) {
        rect = QRect(x, top, w, h);
        x += w + 10;
    }
    return rects;
}

}  // namespace qm
