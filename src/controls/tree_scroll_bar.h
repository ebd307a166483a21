#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>

#include <array>

class QAbstractScrollArea;

namespace qm {

// A skinned scroll bar for a scrolling view. The toolkit's scroll bar keeps all of
// its behaviour (mouse, keys, wheel); only its painting is replaced by the skin's
// pictures, found in "TreeScrollBar/" of the skin. Arrows use the style's arrow size,
// shrunk to (length − 1) / 2 on a bar shorter than two arrows plus one; the thumb is
// drawn as caps, a stretched middle and a centred grip on bars longer than 45 pixels.
class CScrollBarEx : public QScrollBar {
    Q_OBJECT
public:
    enum Piece : int { FirstArrow = 0, SecondArrow, Track, ThumbStart, ThumbMiddle, ThumbEnd, Grip, PieceCount };

    // Orientation 0 horizontal, 1 vertical.
    explicit CScrollBarEx(int orientation, QWidget* parent = nullptr);

    // Puts this bar in place of `view`'s scroll bar of the same orientation; the view
    // takes ownership.
    void Attach(QAbstractScrollArea* view);

    // Skin file of a piece, e.g. "TreeScrollBar/v_arrow_up.png".
    static QString PieceFile(Qt::Orientation orientation, int piece);
    const QPixmap& PiecePicture(int piece) const { return m_pieces.at(size_t(piece)); }

    // Where the pieces go, in the bar's coordinates.
    int ArrowLength() const;
    QRect ThumbRect() const;
    bool DrawsThumb() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QPixmap, PieceCount> m_pieces;
};

// A tree view whose scroll bars carry the skin.
class CScrollBarTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CScrollBarTree(QWidget* parent = nullptr);
    CScrollBarEx* VerticalCover() const { return m_vertical; }
    CScrollBarEx* HorizontalCover() const { return m_horizontal; }

private:
    CScrollBarEx* m_vertical;
    CScrollBarEx* m_horizontal;
};

}  // namespace qm
