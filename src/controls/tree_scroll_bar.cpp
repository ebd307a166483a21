/*
 * Paints a Qt scroll bar from seven skin pictures and leaves values and input to QScrollBar. The
 * thumb and arrow sizes are asked from the style, so the drawn thumb lies where the toolkit reacts
 * to the mouse. paintEvent draws the track and arrows first, then the thumb pieces if DrawsThumb
 * allows them. CScrollBarTree creates one bar for each direction and attaches both to itself.
 */
#include "controls/tree_scroll_bar.h"

#include "controls/common_api.h"
#include "controls/mem_dc.h"
#include "controls/skin_path.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOptionSlider>

namespace qm {
namespace {

constexpr int kThumbMinBar = 45;  // shorter bars show no thumb

// Picture files of the pieces, vertical then horizontal.
constexpr std::array<const char*, CScrollBarEx::PieceCount> kVerticalFiles{
    "v_arrow_up.png", "v_arrow_down.png", "v_track.png", "v_thumb_top.png",
    "v_thumb_middle.png", "v_thumb_bottom.png", "v_grip.png"};
// Both tables are indexed by CScrollBarEx::Piece, so the names must stay in the order of that
// enum.
constexpr std::array<const char*, CScrollBarEx::PieceCount> kHorizontalFiles{
    "h_arrow_left.png", "h_arrow_right.png", "h_track.png", "h_thumb_left.png",
    "h_thumb_middle.png", "h_thumb_right.png", "h_grip.png"};

}  // namespace

CScrollBarEx::CScrollBarEx(int orientation, QWidget* parent)
    : QScrollBar(orientation == 0 ? Qt::Horizontal : Qt::Vertical, parent) {
    for (int piece = 0; piece < PieceCount; ++piece) {
        // The parameter hides the method of the same name, hence this->; the parameter is an int,
        // while PieceFile needs the Qt value.
        m_pieces[size_t(piece)] = FCommonAPI::LoadPicture(SkinPath(PieceFile(this->orientation(), piece)));
    }
}

// at() throws std::out_of_range for a piece outside the table; a negative piece becomes a huge
// index and throws too.
QString CScrollBarEx::PieceFile(Qt::Orientation orientation, int piece) {
    const auto& files = orientation == Qt::Vertical ? kVerticalFiles : kHorizontalFiles;
    return QStringLiteral("TreeScrollBar/") + QLatin1String(files.at(size_t(piece)));
}

void CScrollBarEx::Attach(QAbstractScrollArea* view) {
    if (orientation() == Qt::Vertical) view->setVerticalScrollBar(this);
    else view->setHorizontalScrollBar(this);
}

// Only the thickness follows the track picture; the length stays the style's, as does everything
// when the picture is missing.
QSize CScrollBarEx::sizeHint() const {
    QSize hint = QScrollBar::sizeHint();
    const QPixmap& track = m_pieces[Track];
    if (track.isNull()) return hint;
    if (orientation() == Qt::Vertical) hint.setWidth(track.width());
    else hint.setHeight(track.height());
    return hint;
}

int CScrollBarEx::ArrowLength() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect arrow = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, this);
    const bool vertical = orientation() == Qt::Vertical;
    int length = vertical ? arrow.height() : arrow.width();
    const int barLength = vertical ? height() : width();
    // Keeps at least one pixel of track between the arrows. With arrows of 16 on a bar of 20, 20 <
    // 33 gives (20 - 1) / 2 = 9, leaving 2 pixels of track.
    if (barLength < 2 * length + 1) length = (barLength - 1) / 2;
    return std::max(0, length);
}

// The style option carries the current range, page and position, so the rectangle is computed
// afresh on each call.
QRect CScrollBarEx::ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

bool CScrollBarEx::DrawsThumb() const {
    const int barLength = orientation() == Qt::Vertical ? height() : width();
    // The comparison is strict, so a bar of exactly 45 pixels has no thumb. An empty range has
    // none either, as there is nothing to scroll.
    return barLength > kThumbMinBar && maximum() > minimum() && !ThumbRect().isEmpty();
}

void CScrollBarEx::paintEvent(QPaintEvent*) {
    FMemDC buffer(this, rect());
    QPainter& painter = buffer.painter();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? height() : width();
    const int arrow = ArrowLength();
    // Maps a start and size along the bar to a rectangle across its full thickness, so the drawing
    // below serves both orientations.
    const auto span = [&](int start, int size) {
        return vertical ? QRect(0, start, width(), size) : QRect(start, 0, size, height());
    };
    const auto draw = [&](int piece, const QRect& target) {
        const QPixmap& picture = m_pieces[size_t(piece)];
        // A missing picture or an empty target skips just that piece.
        if (!picture.isNull() && !target.isEmpty()) painter.drawPixmap(target, picture);
    };
    // A plain ground stands in for a missing track, so the other pieces are not drawn on an
    // unpainted buffer.
    if (m_pieces[Track].isNull()) painter.fillRect(rect(), QColor(60, 62, 67));
    draw(Track, span(arrow, length - 2 * arrow));
    draw(FirstArrow, span(0, arrow));
    draw(SecondArrow, span(length - arrow, arrow));
    if (!DrawsThumb()) return;

    const QRect thumb = ThumbRect();
    const int start = vertical ? thumb.top() : thumb.left();
    const int size = vertical ? thumb.height() : thumb.width();
    const QPixmap& startCap = m_pieces[ThumbStart];
    const QPixmap& endCap = m_pieces[ThumbEnd];
    // Each cap is limited to half the thumb so the two never overlap. A thumb of 15 with caps of
    // 10 gives 7 for each cap and 1 for the middle.
    const int startLength = std::min(size / 2, vertical ? startCap.height() : startCap.width());
    const int endLength = std::min(size / 2, vertical ? endCap.height() : endCap.width());
    draw(ThumbStart, span(start, startLength));
    draw(ThumbMiddle, span(start + startLength, size - startLength - endLength));
    draw(ThumbEnd, span(start + size - endLength, endLength));
    const QPixmap& grip = m_pieces[Grip];
    if (!grip.isNull()) {
        QRect placed(QPoint(), grip.deviceIndependentSize().toSize());
        placed.moveCenter(thumb.center());
        // The grip is drawn unscaled and needs 4 spare pixels along the bar: a grip of 12 appears
        // on thumbs of 16 or more.
        if (size >= (vertical ? placed.height() : placed.width()) + 4) painter.drawPixmap(placed, grip);
    }
}

// The bars start without a parent; Attach hands each to the tree, which then owns and deletes it.
CScrollBarTree::CScrollBarTree(QWidget* parent)
    : QTreeWidget(parent), m_vertical(new CScrollBarEx(1)), m_horizontal(new CScrollBarEx(0)) {
    m_vertical->Attach(this);
    m_horizontal->Attach(this);
}

}  // namespace qm
