#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QPainter>
#include <QString>

#include <functional>

class QWidget;

namespace qm::gallery {

// A growing sheet laid out in rows of labelled cells under section headings.
class GallerySheet {
public:
    explicit GallerySheet(int width);

    void Section(const QString& title);
    // Starts a new row; `caption` names the row at its left.
    void Row(const QString& caption);
    // One cell: the widget as it paints now, with a caption under it.
    void Widget(QWidget* widget, const QString& caption);
    // One cell: a picture (scaled down to fit `maxSize`), with a caption under it.
    void Picture(const QImage& picture, const QString& caption, QSize maxSize = {150, 110});

    // A titled panel of pictures at their own size (large ones scaled down to
    // `maxSize`), flowing with other groups along the row.
    void Group(const QString& title, const QList<QPair<QImage, QString>>& pictures, QSize maxSize = {170, 120});

    QImage Finish() const;

private:
    void place(QSize size, const QString& caption, const std::function<void(QPainter&, QPoint)>& draw);
    void grow(int bottom);

    int m_width;
    QImage m_image;
    QPainter m_painter;
    int m_x = 0;
    int m_y = 0;
    int m_rowHeight = 0;
    int m_rowLeft = 0;
    int m_bottom = 0;
};

}  // namespace qm::gallery
