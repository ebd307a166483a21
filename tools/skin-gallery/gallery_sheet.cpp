/*
 * Draws labelled cells onto one image that gets taller on demand, and hands back the used part.
 * Section and Row set where the next cell goes; place and Group draw at that spot, wrap when the
 * width is used up and move it on. m_x and m_y are the next cell's top left corner, m_rowLeft is
 * where wrapped lines start, and m_bottom is the lowest edge used, from which the next row or
 * section follows. Drawing has to come after grow, because grow may replace the image under the
 * shared painter.
 */
#include "gallery_sheet.h"

#include <QWidget>

#include <functional>

namespace qm::gallery {
namespace {

constexpr int kMargin = 24;
constexpr int kGap = 18;
constexpr int kCaptionHeight = 16;
// Column kept free at the left of a row that has a caption; the text uses 10 pixels less, which
// separates it from the first cell.
constexpr int kRowCaptionWidth = 190;
const QColor kSheet(38, 38, 38);
const QColor kTile(70, 70, 70);

// Sizes are in pixels, so the layout does not depend on the screen's resolution.
QFont font(int pixels, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

}  // namespace

// The painter stays open on m_image for the sheet's whole life, except while grow swaps the image.
// m_x is still 0 here, so a Section or Row should come before the first cell.
GallerySheet::GallerySheet(int width) : m_width(width), m_image(width, 4000, QImage::Format_ARGB32_Premultiplied) {
    m_image.fill(kSheet);
    m_painter.begin(&m_image);
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_y = kMargin;
    m_bottom = m_y;
}

// Makes room down to `bottom` plus the margin. With 4000 rows and a bottom of 3990, 4014 are
// needed and the new height is max(5990, 8000) = 8000; doubling keeps the number of copies low.
void GallerySheet::grow(int bottom) {
    if (bottom + kMargin <= m_image.height()) return;
    // The painter has to let go of the image before it is replaced.
    m_painter.end();
    QImage bigger(m_width, std::max(bottom + 2000, m_image.height() * 2), QImage::Format_ARGB32_Premultiplied);
    bigger.fill(kSheet);
    QPainter copy(&bigger);
    copy.drawImage(0, 0, m_image);
    copy.end();
    m_image = bigger;
    m_painter.begin(&m_image);
    // A new begin resets the painter, so the hints are set again. Pen and font are lost too, which
    // is why callers set them after grow.
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

void GallerySheet::Section(const QString& title) {
    // The 30 pixels of space are left out for a section at the very top, where m_bottom still
    // equals the margin.
    m_y = m_bottom + (m_bottom > kMargin ? 30 : 0);
    grow(m_y + 40);
    m_painter.setPen(QColor(240, 240, 240));
    m_painter.setFont(font(20, true));
    m_painter.drawText(QRect(kMargin, m_y, m_width - 2 * kMargin, 28), Qt::AlignLeft | Qt::AlignVCenter, title);
    m_painter.fillRect(QRect(kMargin, m_y + 32, m_width - 2 * kMargin, 1), QColor(90, 90, 90));
    m_y += 44;
    m_bottom = m_y;
    m_x = kMargin;
    m_rowLeft = kMargin;
    m_rowHeight = 0;
}

void GallerySheet::Row(const QString& caption) {
    // m_rowHeight is 0 right after a Section, so its first row follows without an extra gap.
    m_y = m_bottom + (m_rowHeight > 0 ? kGap : 0);
    m_rowHeight = 0;
    grow(m_y + 20);
    m_painter.setPen(QColor(180, 180, 180));
    m_painter.setFont(font(12, true));
    m_painter.drawText(QRect(kMargin, m_y, kRowCaptionWidth - 10, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, caption);
    m_rowLeft = caption.isEmpty() ? kMargin : kMargin + kRowCaptionWidth;
    m_x = m_rowLeft;
}

void GallerySheet::place(QSize size, const QString& caption, const std::function<void(QPainter&, QPoint)>& draw) {
    QFontMetrics metrics(font(10));
    // A caption may widen a narrow cell, up to 170 pixels: a 38-pixel tile with a 90-pixel caption
    // gets a 94-pixel cell.
    const int cellWidth = std::max(size.width(), std::min(170, metrics.horizontalAdvance(caption) + 4));
    // The second condition keeps a cell wider than the sheet at the row's start, where wrapping
    // would gain nothing.
    if (m_x + cellWidth > m_width - kMargin && m_x > m_rowLeft) {
        m_y = m_bottom + kGap;
        m_x = m_rowLeft;
        m_rowHeight = 0;
    }
    const int cellHeight = size.height() + kCaptionHeight + 4;
    grow(m_y + cellHeight);
    const QPoint origin(m_x + (cellWidth - size.width()) / 2, m_y);
    draw(m_painter, origin);
    m_painter.setPen(QColor(165, 165, 165));
    m_painter.setFont(font(10));
    // Captions of up to 166 pixels fit whole; longer ones lose their middle, so both ends stay
    // readable.
    const QString shown = metrics.elidedText(caption, Qt::ElideMiddle, std::max(cellWidth, 170));
    m_painter.drawText(QRect(m_x - 10, m_y + size.height() + 4, cellWidth + 20, kCaptionHeight), Qt::AlignHCenter | Qt::AlignTop, shown);
    m_x += cellWidth + kGap;
    m_rowHeight = std::max(m_rowHeight, cellHeight);
    m_bottom = std::max(m_bottom, m_y + cellHeight);
}

void GallerySheet::Widget(QWidget* widget, const QString& caption) {
    // Controls sit on the program's panel grey, as in its windows.
    const QSize tile = widget->size() + QSize(16, 16);
    place(tile, caption, [&](QPainter& painter, QPoint origin) {
        painter.fillRect(QRect(origin, tile), kTile);
        QImage shot(widget->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // The window background is drawn only for a top-level widget that declares opaque
        // painting. For others the unpainted parts stay transparent and show the tile's grey.
        const bool window = widget->isWindow() && widget->testAttribute(Qt::WA_OpaquePaintEvent);
        widget->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren | (window ? QWidget::DrawWindowBackground : QWidget::RenderFlags()));
        painter.drawImage(origin + QPoint(8, 8), shot);
    });
}

void GallerySheet::Picture(const QImage& picture, const QString& caption, QSize maxSize) {
    QSize size = picture.size();
    // Only shrinks: 300 x 100 under the default limit becomes 150 x 50, while a small icon keeps
    // its size.
    if (size.width() > maxSize.width() || size.height() > maxSize.height()) size.scale(maxSize, Qt::KeepAspectRatio);
    const QSize tile = size + QSize(12, 12);
    place(tile, caption, [&](QPainter& painter, QPoint origin) {
        painter.fillRect(QRect(origin, tile), kTile);
        painter.drawImage(QRect(origin + QPoint(6, 6), size), picture);
    });
}

// Runs in two passes: the first measures all pictures, because the panel's size decides about
// wrapping and is drawn beneath them; the second draws them.
void GallerySheet::Group(const QString& title, const QList<QPair<QImage, QString>>& pictures, QSize maxSize) {
    const QFontMetrics captionMetrics(font(10));
    const QFontMetrics titleMetrics(font(11, true));
    QList<QSize> sizes;
    QList<int> widths;
    int inner = 0, tallest = 0;
    for (const auto& [image, caption] : pictures) {
        QSize size = image.size();
        if (size.width() > maxSize.width() || size.height() > maxSize.height()) size.scale(maxSize, Qt::KeepAspectRatio);
        sizes.append(size);
        const int width = std::max(size.width(), std::min(120, captionMetrics.horizontalAdvance(caption) + 4));
        widths.append(width);
        inner += width + 10;
        tallest = std::max(tallest, size.height());
    }
    // `inner` holds 10 pixels after each picture, and the 10 added here is the left edge. Cells of
    // 40 and 60 give 50 + 70 + 10 = 130, unless the title needs more.
    const int groupWidth = std::max(inner + 10, titleMetrics.horizontalAdvance(title) + 20);
    const int groupHeight = 24 + tallest + kCaptionHeight + 12;
    if (m_x + groupWidth > m_width - kMargin && m_x > m_rowLeft) {
        m_y = m_bottom + 12;
        m_x = m_rowLeft;
    }
    grow(m_y + groupHeight);
    const QRect panel(m_x, m_y, groupWidth, groupHeight);
    m_painter.setPen(QColor(90, 90, 90));
    m_painter.setBrush(kTile);
    // The half-pixel inset puts the one-pixel outline on whole pixels; with antialiasing it would
    // otherwise blur over two.
    m_painter.drawRoundedRect(QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    m_painter.setPen(QColor(225, 225, 225));
    m_painter.setFont(font(11, true));
    m_painter.drawText(QRect(panel.left() + 10, panel.top() + 4, groupWidth - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, title);
    int x = panel.left() + 10;
    for (int i = 0; i < pictures.size(); ++i) {
        const QSize size = sizes[i];
        // Each picture is centred in its own column and in the height of the tallest one, so the
        // captions share one line.
        const QPoint at(x + (widths[i] - size.width()) / 2, panel.top() + 26 + (tallest - size.height()) / 2);
        m_painter.drawImage(QRect(at, size), pictures[i].first);
        m_painter.setPen(QColor(175, 175, 175));
        m_painter.setFont(font(10));
        m_painter.drawText(QRect(x - 4, panel.top() + 28 + tallest, widths[i] + 8, kCaptionHeight), Qt::AlignHCenter | Qt::AlignTop,
                           captionMetrics.elidedText(pictures[i].second, Qt::ElideMiddle, widths[i] + 8));
        x += widths[i] + 10;
    }
    m_x += groupWidth + 12;
    m_bottom = std::max(m_bottom, m_y + groupHeight);
}

// The copy is a separate image, so the painter may stay open and the sheet can still be added to.
QImage GallerySheet::Finish() const { return m_image.copy(0, 0, m_width, m_bottom + kMargin); }

}  // namespace qm::gallery
