/*
 * Paints buttons, icons, backgrounds, scroll bar pieces and a spinner with QPainter and passes
 * each finished image to a SkinSink under a relative path. BuildSkin is the way in: it walks
 * through tables that pair a folder with a glyph, while the helpers before it turn a Look into
 * colours and call DrawGlyph for the line icon. All images are created, cleared and finished by
 * canvas, so a helper supplies just the painting. No state is kept between calls, and the sink
 * alone decides where a picture ends up.
 */
#include "skin_pictures.h"

#include "glyphs.h"
#include "skin_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace qm::skin {
namespace {

using Paint = std::function<void(QPainter&)>;

// Runs `paint` on a cleared image and returns the result. The callback finishes before canvas
// returns, which is why callers may capture their locals by reference.
QImage canvas(QSize size, const Paint& paint, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(size, format);
    // A new QImage holds undefined pixels, so it must be cleared. In an RGB32 image there is no
    // transparency and this gives black, so callers asking for that format cover the whole area
    // themselves.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paint(painter);
    // Ends the painting before the image is returned, so that no painter is still active on it
    // when it leaves the function.
    painter.end();
    return image;
}

// Centres a square of side `glyph` in the picture. A 36 × 36 button with a 22-pixel glyph gives
// the box (7, 7, 22, 22); a 40 × 32 one with 16 pixels gives (12, 8, 16, 16).
QRectF glyphBox(QSize size, qreal glyph) {
    return {(size.width() - glyph) / 2.0, (size.height() - glyph) / 2.0, glyph, glyph};
}

// Fills a rounded rectangle and outlines it when `edge` has any alpha; the transparent default
// means no outline. The painter's state is saved around it, so the caller's pen and brush survive
// the call.
void roundedFill(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& edge = Qt::transparent) {
    p.save();
    p.setPen(edge.alpha() ? QPen(edge, 1) : Qt::NoPen);
    p.setBrush(fill);
    // A one-pixel pen is centred on the path, so the half-pixel inset makes the straight edges
    // cover whole pixels. The rectangle (1, 1, 34, 34) becomes (1.5, 1.5, 33, 33), whose left edge
    // fills exactly the column from 1 to 2. The inset applies without an outline too.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// The size is given in pixels, not points, so the text doesn't change with the resolution that the
// platform plugin reports.
QFont uiFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The state a picture shows. toolButton has a case for each value, while roundButton, listRow and
// pushButton send the values they don't list to their resting look. A new value therefore compiles
// there but changes nothing until it gets a case.
enum class Look { Normal, Hover, Down, Disabled, Selected, SelectedDown, Prominent };

// A flat toolbar button: the glyph alone at rest, a soft plate when hovered, the
// accent plate when pressed, a dimmed glyph when disabled.
QImage toolButton(Glyph glyph, Look look, QSize size = {36, 36}, qreal glyphSize = 22) {
    return canvas(size, [&](QPainter& p) {
        // One transparent pixel stays free around the plate, so neighbouring buttons don't touch
        // when both show one.
        const QRectF plate(1, 1, size.width() - 2, size.height() - 2);
        QColor ink = colour::Glyph;
        QRectF box = glyphBox(size, glyphSize);
        switch (look) {
        case Look::Hover: roundedFill(p, plate, 5, colour::HoverFill, colour::HoverEdge); ink = colour::GlyphStrong; break;
        // A selected button looks the same as an unselected one while it is pressed. The glyph
        // also moves down by 0.6 pixel, which gives the press a slight sinking effect.
        case Look::Down:
        case Look::SelectedDown:
            roundedFill(p, plate, 5, colour::AccentDark);
            ink = colour::GlyphStrong;
            box.translate(0, 0.6);
            break;
        case Look::Disabled: ink = colour::GlyphDisabled; break;
        case Look::Selected: roundedFill(p, plate, 5, colour::AccentTint, colour::Accent); ink = colour::AccentLight; break;
        case Look::Prominent: roundedFill(p, plate, 5, colour::Accent); ink = colour::GlyphStrong; break;
        case Look::Normal: break;
        }
        // Drawn after the switch so that the glyph lies on top of the plate. The default stroke of
        // 1.8 grid units comes out at 1.8 × 22 / 24 = 1.65 pixels for a 22-pixel glyph.
        DrawGlyph(p, glyph, box, ink);
    });
}

// A large round button of the main window (scan, home, view switch).
QImage roundButton(Glyph glyph, Look look, int diameter = 64) {
    const QSize size(diameter, diameter);
    return canvas(size, [&](QPainter& p) {
        // The inset of 2 leaves room for the outline: half of the 1.5-pixel pen, 0.75 pixel, falls
        // outside the disc and would be cut off at the border of the picture otherwise.
        const QRectF disc(2, 2, diameter - 4, diameter - 4);
        QColor fill(62, 62, 62), edge(96, 96, 96), ink = colour::Glyph;
        switch (look) {
        case Look::Hover: fill = QColor(78, 78, 78); edge = colour::AccentLight; ink = colour::GlyphStrong; break;
        case Look::Down: fill = colour::AccentDark; edge = colour::AccentDark; ink = colour::GlyphStrong; break;
        case Look::Disabled: fill = QColor(52, 52, 52); edge = QColor(66, 66, 66); ink = colour::GlyphDisabled; break;
        case Look::Prominent: fill = colour::Accent; edge = colour::AccentLight; ink = colour::GlyphStrong; break;
        default: break;
        }
        p.setPen(QPen(edge, 1.5));
        p.setBrush(fill);
        p.drawEllipse(disc);
        // The glyph takes half the diameter and so grows with the button: 64 gives a 32-pixel box
        // at (16, 16), and 48 gives a 24-pixel box at (12, 12), where one grid unit is exactly one
        // pixel.
        DrawGlyph(p, glyph, glyphBox(size, diameter * 0.5), ink, 1.7);
    });
}

// A button of a title band: close turns red, the others get a soft plate.
QImage captionButton(Glyph glyph, Look look, bool danger, QSize size = {40, 32}) {
    return canvas(size, [&](QPainter& p) {
        QColor ink = colour::Glyph;
        // `danger` matters just for the hovered and pressed plates; at rest and disabled, the
        // close button has the same colours as the others. The plate fills the whole picture with
        // square corners, so adjoining buttons leave no gap in the band.
        if (look == Look::Hover) {
            p.fillRect(QRect(QPoint(), size), danger ? colour::Danger : colour::HoverFill);
            ink = colour::GlyphStrong;
        } else if (look == Look::Down) {
            p.fillRect(QRect(QPoint(), size), danger ? colour::DangerDark : colour::AccentDark);
            ink = colour::GlyphStrong;
        } else if (look == Look::Disabled) {
            ink = colour::GlyphDisabled;
        }
        DrawGlyph(p, glyph, glyphBox(size, 16), ink, 1.6);
    });
}

// Calls `make` once for each state and stores the results under fixed file names inside `folder`.
// The calls happen before it returns, so the lambdas passed in may refer to loop variables.
void addFourStates(SkinSink& sink, const QString& folder, const std::function<QImage(Look)>& make) {
    sink.Add(folder + "/normal.png", make(Look::Normal));
    sink.Add(folder + "/hover.png", make(Look::Hover));
    sink.Add(folder + "/down.png", make(Look::Down));
    sink.Add(folder + "/disabled.png", make(Look::Disabled));
}

void addToolButton(SkinSink& sink, const QString& folder, Glyph glyph, QSize size = {36, 36}, qreal glyphSize = 22) {
    // The lambda fixes the glyph and the sizes, leaving the state as the one argument that
    // addFourStates varies.
    addFourStates(sink, folder, [&](Look look) { return toolButton(glyph, look, size, glyphSize); });
}

// Check box of 16 pixels (dialog check boxes) or larger (page rows).
QImage checkIndicator(bool checked, Look look, int side, bool round) {
    return canvas({side, side}, [&](QPainter& p) {
        const QRectF box(1, 1, side - 2, side - 2);
        QColor fill(36, 36, 36), edge(140, 140, 140), mark = colour::GlyphStrong;
        if (look == Look::Hover) edge = colour::AccentLight;
        if (checked) {
            fill = look == Look::Hover ? colour::AccentLight : (look == Look::Down ? colour::AccentDark : colour::Accent);
            // The outline takes the fill's colour, so a ticked box reads as one solid shape. This
            // replaces the hover edge set before, and hovering then shows through the lighter fill
            // instead.
            edge = fill;
        }
        // Comes last so that grey wins over the accent colours of a ticked box. A ticked and
        // disabled box still gets its mark, in the dimmed glyph colour.
        if (look == Look::Disabled) {
            fill = QColor(44, 44, 44);
            edge = QColor(80, 80, 80);
            mark = colour::GlyphDisabled;
        }
        p.setPen(QPen(edge, 1.2));
        p.setBrush(fill);
        if (round) {
            p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            if (checked) {
                p.setPen(Qt::NoPen);
                p.setBrush(mark);
                // The dot's radius is a fifth of the side, so a 16-pixel radio button gets a
                // radius of 3.2 pixels.
                p.drawEllipse(box.center(), side * 0.2, side * 0.2);
            }
        } else {
            // The corner radius follows the side as well: 2.88 pixels for the 16-pixel box and
            // 3.96 for the 22-pixel one, so both sizes keep the same shape.
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), side * 0.18, side * 0.18);
            if (checked) DrawGlyph(p, Glyph::Check, box, mark, 2.6);
        }
    });
}

// The dialog background, drawn in nine parts with margins 1, 33, 1, 31: a border, a
// dark title band with a separator, and the body.
QImage dialogBackground(QSize size, int titleBand) {
    return canvas(size, [&](QPainter& p) {
        // Everything here lies on whole pixels. With antialiasing left on, the one-pixel border
        // would be spread over two pixel columns and look blurred.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(QPoint(), size), colour::Body);
        QLinearGradient band(0, 0, 0, titleBand);
        band.setColorAt(0, QColor(40, 40, 40));
        band.setColorAt(1, colour::TitleBand);
        p.fillRect(QRect(0, 0, size.width(), titleBand), band);
        // The separator takes the last row of the band. With a band of 33 that is row 32, still
        // inside the top margin of 33, so the nine-part drawing doesn't stretch it.
        p.fillRect(QRect(0, titleBand - 1, size.width(), 1), colour::Separator);
        p.setPen(colour::Border);
        p.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen reaches one pixel further than the rectangle's
        // size, hence the minus one: for a width of 96 it covers columns 0 to 95. It is drawn last
        // so that it also frames the title band.
        p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    });
}

QImage bulbIcon(int side) {
    return canvas({side, side}, [&](QPainter& p) {
        // The coordinates below are on a 32-unit grid, and the scale fits them to any side. Pen
        // widths are scaled with them.
        p.scale(side / 32.0, side / 32.0);
        // The glow reaches zero alpha at radius 14, the same radius as the circle it fills, so it
        // fades out without a visible rim.
        QRadialGradient glow(16, 13, 14);
        glow.setColorAt(0, QColor(255, 214, 102, 110));
        glow.setColorAt(1, QColor(255, 214, 102, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(16, 13), 14, 14);
        QPainterPath bulb;
        bulb.moveTo(12, 21);
        bulb.cubicTo(12, 17.5, 7.5, 16, 7.5, 11.5);
        // The arc starts at 180 degrees, the point (7.5, 11.5) where the curve before it ended,
        // and a sweep of -180 runs clockwise over the top to (24.5, 11.5). The next curve starts
        // there, so changing the rectangle means changing both curves.
        bulb.arcTo(QRectF(7.5, 3, 17, 17), 180, -180);
        bulb.cubicTo(24.5, 16, 20, 17.5, 20, 21);
        bulb.closeSubpath();
        p.setBrush(colour::Warm);
        p.setPen(QPen(QColor(200, 140, 30), 1.2));
        p.drawPath(bulb);
        p.setPen(QPen(QColor(190, 190, 190), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.5, 24), QPointF(19.5, 24));
        p.drawLine(QPointF(13.5, 27.5), QPointF(18.5, 27.5));
        p.setPen(QPen(QColor(255, 250, 225), 1.4, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, hence the factor 16. The highlight starts at
        // 100 degrees and spans 70 counter-clockwise, which puts it on the upper left of the
        // glass.
        p.drawArc(QRectF(11, 7, 10, 10), 100 * 16, 70 * 16);
    });
}

QImage warningIcon(int side) {
    return canvas({side, side}, [&](QPainter& p) {
        p.scale(side / 32.0, side / 32.0);
        QPainterPath triangle;
        triangle.moveTo(16, 3);
        triangle.lineTo(30, 28);
        triangle.lineTo(2, 28);
        triangle.closeSubpath();
        // The outline has the fill's colour and round joins, so it serves to round the corners. It
        // also makes the triangle 1.25 units larger on each side, which still fits the 32-unit
        // grid.
        p.setPen(QPen(colour::Warning, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour::Warning);
        p.drawPath(triangle);
        p.setPen(QPen(QColor(40, 30, 10), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        // With a round cap, a point is drawn as a disc as wide as the pen, so this gives the
        // 3-unit dot of the exclamation mark.
        p.drawPoint(QPointF(16, 24));
    });
}

// The program's mark: an open book under the lens of a camera, on the accent tile.
void drawLogo(QPainter& p, const QRectF& r) {
    p.save();
    // The translation comes before the scale so that the offset counts in the caller's units.
    // Width and height are scaled separately, so a box that isn't square stretches the mark. The
    // save and restore around the function let splash go on drawing in its own coordinates.
    p.translate(r.topLeft());
    p.scale(r.width() / 32.0, r.height() / 32.0);
    QLinearGradient tile(0, 0, 0, 32);
    tile.setColorAt(0, colour::AccentLight);
    tile.setColorAt(1, colour::AccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QPainterPath left, right;
    left.moveTo(16, 14);
    left.quadTo(11, 11.5, 5.5, 12.5);
    left.lineTo(5.5, 25);
    left.quadTo(11, 24, 16, 26.5);
    left.closeSubpath();
    // Mirrors the left page with x' = 32 - x: the outer edge at 5.5 moves to 26.5, and the fold at
    // 16 stays where it is, so the two halves meet without a gap.
    right = QTransform(-1, 0, 0, 1, 32, 0).map(left);
    p.setBrush(QColor(255, 255, 255, 240));
    p.drawPath(left);
    p.setBrush(QColor(225, 236, 252));
    p.drawPath(right);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QPointF(16, 7.5), 3.4, 3.4);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::DashLine));
    p.drawLine(QPointF(16, 11.5), QPointF(16, 13.5));
    p.restore();
}

// A light page with an icon in its middle: the stand-in pictures of flattening.
QImage placeholderPage(bool failed) {
    return canvas({600, 800}, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, 600, 800), QColor(58, 58, 58));
        QRectF sheet(60, 60, 480, 680);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        // The shadow is the sheet's own shape moved 4 right and 6 down. It has to be drawn first,
        // so that the sheet hides all but the strip along the right and bottom edges.
        p.drawRoundedRect(sheet.translated(4, 6), 6, 6);
        p.setBrush(colour::Paper);
        p.drawRoundedRect(sheet, 6, 6);
        p.setPen(QPen(QColor(205, 202, 195), 6, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 5; ++i) p.drawLine(QPointF(130, 140 + i * 34), QPointF(i == 4 ? 330 : 470, 140 + i * 34));
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(130, 560 + i * 34), QPointF(i == 3 ? 300 : 470, 560 + i * 34));
        const QRectF badge(220, 320, 160, 160);
        p.setPen(Qt::NoPen);
        p.setBrush(failed ? QColor(204, 52, 40) : colour::Accent);
        p.drawEllipse(badge);
        if (failed) {
            DrawGlyph(p, Glyph::Cross, badge.adjusted(30, 30, -30, -30), Qt::white, 3.2);
            // Leaves just the lambda; canvas still ends the painter and returns the picture.
            return;
        }
        // An hourglass: the page is still being worked on.
        p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath glass;
        // The outline passes through the waist (300, 400) twice and so forms two triangles that
        // meet there. That point is also the centre of the badge, so moving one means moving the
        // other.
        glass.moveTo(262, 355);
        glass.lineTo(338, 355);
        glass.lineTo(300, 400);
        glass.lineTo(338, 445);
        glass.lineTo(262, 445);
        glass.lineTo(300, 400);
        glass.closeSubpath();
        p.drawPath(glass);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath sand;
        sand.moveTo(280, 437);
        sand.lineTo(300, 414);
        sand.lineTo(320, 437);
        sand.closeSubpath();
        p.drawPath(sand);
    });
}

QImage splash() {
    // The picture is opaque, as a JPEG must be, so the background gradient covers all of it before
    // anything else is drawn.
    return canvas({640, 400}, [&](QPainter& p) {
        QLinearGradient ground(0, 0, 640, 400);
        ground.setColorAt(0, QColor(44, 46, 50));
        ground.setColorAt(1, QColor(26, 27, 30));
        p.fillRect(QRect(0, 0, 640, 400), ground);
        // The scene: a camera on its stand above an open book.
        p.setPen(QPen(QColor(120, 124, 130), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(560, 330), QPointF(560, 120));
        p.drawLine(QPointF(560, 120), QPointF(480, 120));
        p.drawLine(QPointF(536, 334), QPointF(584, 334));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 154, 160));
        p.drawRoundedRect(QRectF(440, 108, 56, 26), 5, 5);
        p.setBrush(colour::AccentLight);
        p.drawEllipse(QPointF(468, 138), 7, 7);
        // The light's alpha falls to zero at y = 300, exactly where the cone ends, so its lower
        // edge can't be seen. The pages are drawn after it and cover whatever falls on them.
        QLinearGradient beam(468, 145, 468, 300);
        beam.setColorAt(0, QColor(96, 164, 246, 90));
        beam.setColorAt(1, QColor(96, 164, 246, 0));
        QPainterPath cone;
        cone.moveTo(462, 145);
        cone.lineTo(474, 145);
        cone.lineTo(560, 300);
        cone.lineTo(376, 300);
        cone.closeSubpath();
        p.setBrush(beam);
        p.drawPath(cone);
        QPainterPath leftPage, rightPage;
        leftPage.moveTo(468, 300);
        leftPage.quadTo(420, 282, 372, 292);
        leftPage.lineTo(366, 340);
        leftPage.quadTo(418, 330, 468, 348);
        leftPage.closeSubpath();
        // Mirrors the page about the fold at x = 468 with x' = 936 - x, so 372 becomes 564. The
        // constant is twice the fold's x and must change if the book is moved.
        rightPage = QTransform(-1, 0, 0, 1, 936, 0).map(leftPage);
        p.setBrush(colour::Paper);
        p.drawPath(leftPage);
        p.setBrush(QColor(222, 220, 214));
        p.drawPath(rightPage);
        p.setPen(QPen(QColor(170, 168, 160), 2));
        // Each pass draws one line on both pages. The right one is the mirror of the left: 936 -
        // 384 = 552 and 936 - 454 = 482. Both drop towards the fold by 6 pixels, following the
        // bend of the paper.
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(384, 302 + i * 9), QPointF(454, 308 + i * 9));
            p.drawLine(QPointF(482, 308 + i * 9), QPointF(552, 302 + i * 9));
        }
        // The mark and the name.
        drawLogo(p, QRectF(56, 120, 72, 72));
        p.setPen(Qt::white);
        p.setFont(uiFont(34, true));
        p.drawText(QRectF(56, 210, 380, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmere"));
        p.setPen(QColor(200, 204, 210));
        p.setFont(uiFont(20));
        p.drawText(QRectF(56, 254, 380, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Book Scanner"));
        // A bar along the last four rows, 396 to 399, of the 400-pixel picture.
        p.fillRect(QRectF(0, 396, 640, 4), colour::Accent);
    }, QImage::Format_RGB32);
}

// Draws `count` dots in a ring, once for each of `count` frames. The bright head moves on by one
// dot per frame, so the last frame leads back into the first without a jump. A count of zero gives
// an empty list.
QList<QImage> spinnerFrames(int side, int count) {
    QList<QImage> frames;
    for (int frame = 0; frame < count; ++frame) {
        frames.append(canvas({side, side}, [&](QPainter& p) {
            // Drawn over the job window's grey so the edges blend with it.
            p.fillRect(QRect(0, 0, side, side), QColor(70, 70, 70));
            const QPointF c(side / 2.0, side / 2.0);
            for (int i = 0; i < count; ++i) {
                // How many steps the head is past dot i. Adding `count` keeps the remainder from
                // going negative: with 12 dots, frame 2 and dot 11 give (2 - 11 + 12) % 12 = 3.
                const int age = (frame - i + count) % count;  // 0 is the head
                // Subtracting a quarter turn puts dot 0 at the top. As y grows downwards, rising
                // numbers go clockwise.
                const qreal a = 2 * M_PI * i / count - M_PI / 2;
                const qreal fade = 1.0 - age / qreal(count);
                QColor dotColour = age == 0 ? colour::AccentLight : QColor(255, 255, 255);
                // Squaring the fade makes the tail die away quickly at first and slowly later.
                // With 12 dots, the one just behind the head gets 0.15 + 0.6 × (11/12)² ≈ 0.65,
                // and the oldest about 0.15, so the ring never vanishes completely.
                dotColour.setAlphaF(age == 0 ? 1.0 : 0.15 + 0.6 * fade * fade);
                p.setPen(Qt::NoPen);
                p.setBrush(dotColour);
                const qreal radius = side * (age == 0 ? 0.075 : 0.06);
                // For a side of 64, the ring has a radius of 23.04 and the head one of 4.8.
                // Together they reach 27.84 from the centre, inside the 32 available.
                p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * side * 0.36, radius, radius);
            }
        }, QImage::Format_RGB32));
    }
    return frames;
}

// The page list's scroll bar: 5 columns (up arrow, down arrow, thumb, track, grip)
// by 4 rows (normal, hovered, pressed, spare) of 13-pixel cells. White is the grip's
// transparent colour, so it appears nowhere else.
QImage pageListScrollSkin() {
    const int cell = 13;
    return canvas({5 * cell, 4 * cell}, [&](QPainter& p) {
        const QColor track(62, 62, 62);
        for (int row = 0; row < 4; ++row) {
            // The spare row repeats the normal state, so its cells hold a usable picture as well.
            const int state = row == 3 ? 0 : row;
            const QColor plate = state == 0 ? track : (state == 1 ? QColor(86, 86, 86) : colour::AccentDark);
            // The bright ink stops at 250, just short of pure white, so that the arrows can't
            // contain the transparent colour.
            const QColor ink = state == 0 ? QColor(170, 170, 170) : QColor(250, 250, 250);
            const QColor thumb = state == 0 ? QColor(122, 122, 122) : (state == 1 ? QColor(150, 150, 150) : colour::Accent);
            const int y = row * cell;
            for (int column : {0, 1}) {
                const QRect r(column * cell, y, cell, cell);
                p.fillRect(r, plate);
                DrawGlyph(p, column == 0 ? Glyph::TriangleUp : Glyph::TriangleDown, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), ink);
            }
            p.fillRect(QRect(2 * cell, y, cell, cell), track);
            p.setPen(Qt::NoPen);
            p.setBrush(thumb);
            // The thumb is 8 pixels wide and centred in its 13-pixel cell, with the track's colour
            // showing on both sides. The track has to be filled first because the rounded corners
            // blend with it.
            p.drawRoundedRect(QRectF(2 * cell + 2.5, y + 0.5, cell - 5, cell - 1), 3.5, 3.5);
            p.fillRect(QRect(3 * cell, y, cell, cell), track);
            p.fillRect(QRect(4 * cell, y, cell, cell), Qt::white);
            const QColor grip = state == 2 ? QColor(210, 226, 250) : QColor(78, 78, 78);
            // Three one-pixel lines at rows 4, 6 and 8 of the cell, around its middle row 6. They
            // lie on whole pixels, so no edge blends with the white around them; a blended pixel
            // would no longer match the transparent colour.
            for (int line : {-2, 0, 2}) p.fillRect(QRect(4 * cell + 4, y + 6 + line, 5, 1), grip);
        }
    }, QImage::Format_RGB32);
}

// Pieces of the tree's scroll bars, 12 pixels thick.
void addTreeScrollPieces(SkinSink& sink) {
    const int t = 12;
    const QColor track(66, 66, 66), thumb(120, 120, 120), ink(175, 175, 175);
    const auto arrowPiece = [&](Glyph glyph) {
        return canvas({t, t}, [&](QPainter& p) {
            p.fillRect(QRect(0, 0, t, t), track);
            DrawGlyph(p, glyph, QRectF(0, 0, t, t), ink);
        });
    };
    const auto trackPiece = [&](QSize size) { return canvas(size, [&](QPainter& p) { p.fillRect(QRect(QPoint(), size), track); }); };
    // Thumb caps are half of a rounded pill; the middle is its straight part.
    const auto thumbPiece = [&](QSize size, QRectF pill) {
        // The pill is larger than the picture, and the picture's border cuts it. Its position
        // alone decides whether a rounded end or the straight part shows.
        return canvas(size, [&](QPainter& p) {
            p.fillRect(QRect(QPoint(), size), track);
            p.setPen(Qt::NoPen);
            p.setBrush(thumb);
            p.drawRoundedRect(pill, 3.5, 3.5);
        });
    };
    const auto gripPiece = [&](bool vertical) {
        const QSize size = vertical ? QSize(6, 5) : QSize(5, 6);
        return canvas(size, [&](QPainter& p) {
            // Lines at 0, 2 and 4, with transparent gaps between them, so the thumb shows through
            // when the grip is laid over it.
            for (int i : {0, 2, 4}) p.fillRect(vertical ? QRect(0, i, 6, 1) : QRect(i, 0, 1, 6), QColor(84, 84, 84));
        });
    };
    sink.Add("TreeScrollBar/v_arrow_up.png", arrowPiece(Glyph::TriangleUp));
    sink.Add("TreeScrollBar/v_arrow_down.png", arrowPiece(Glyph::TriangleDown));
    sink.Add("TreeScrollBar/v_track.png", trackPiece({t, t}));
    // The pill runs from 0.5 to 12.5, and with a radius of 3.5 its upper curve ends at y = 4,
    // exactly the height of the picture. The cap holds the whole curve, and the middle piece can
    // join it at full width.
    sink.Add("TreeScrollBar/v_thumb_top.png", thumbPiece({t, 4}, QRectF(2.5, 0.5, t - 5, 12)));
    // From -6 to 10 the curves lie above -2.5 and below 6.5, outside the four rows shown. These
    // rows are all alike, so the piece can be repeated or stretched to any length.
    sink.Add("TreeScrollBar/v_thumb_middle.png", thumbPiece({t, 4}, QRectF(2.5, -6, t - 5, 16)));
    // The reverse of the top cap: the pill ends at 3.5 and its lower curve starts at y = 0.
    sink.Add("TreeScrollBar/v_thumb_bottom.png", thumbPiece({t, 4}, QRectF(2.5, -8.5, t - 5, 12)));
    sink.Add("TreeScrollBar/v_grip.png", gripPiece(true));
    sink.Add("TreeScrollBar/h_arrow_left.png", arrowPiece(Glyph::TriangleLeft));
    sink.Add("TreeScrollBar/h_arrow_right.png", arrowPiece(Glyph::TriangleRight));
    sink.Add("TreeScrollBar/h_track.png", trackPiece({t, t}));
    sink.Add("TreeScrollBar/h_thumb_left.png", thumbPiece({4, t}, QRectF(0.5, 2.5, 12, t - 5)));
    sink.Add("TreeScrollBar/h_thumb_middle.png", thumbPiece({4, t}, QRectF(-6, 2.5, 16, t - 5)));
    sink.Add("TreeScrollBar/h_thumb_right.png", thumbPiece({4, t}, QRectF(-8.5, 2.5, 12, t - 5)));
    sink.Add("TreeScrollBar/h_grip.png", gripPiece(false));
}

QImage listRow(Look look) {
    return canvas({240, 170}, [&](QPainter& p) {
        const QRectF card(2, 2, 236, 166);
        switch (look) {
        case Look::Selected:
            // The fill is translucent, so what lies behind the row still shows. The two-pixel
            // outline is inset by 1, which puts its outer edge exactly on the card's edge at 2.
            roundedFill(p, card, 6, QColor(47, 128, 237, 60));
            p.setPen(QPen(colour::Accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 5, 5);
            break;
        case Look::Hover: roundedFill(p, card, 6, QColor(255, 255, 255, 22), QColor(255, 255, 255, 50)); break;
        default: roundedFill(p, card, 6, QColor(0, 0, 0, 22)); break;
        }
    });
}

// A disc with a cross. The tests change the resting colours set first, and the looks not tested
// here keep those.
QImage deleteIcon(Look look) {
    return canvas({20, 20}, [&](QPainter& p) {
        QColor fill(0, 0, 0, 110), ink(220, 220, 220);
        if (look == Look::Hover) { fill = colour::Danger; ink = Qt::white; }
        if (look == Look::Down) { fill = colour::DangerDark; ink = Qt::white; }
        if (look == Look::Disabled) { fill = QColor(0, 0, 0, 60); ink = QColor(120, 120, 120); }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(1, 1, 18, 18));
        DrawGlyph(p, Glyph::Cross, QRectF(3, 3, 14, 14), ink, 2.6);
    });
}

QImage pushButton(Look look) {
    return canvas({88, 28}, [&](QPainter& p) {
        // The rectangle covers the whole picture; the half-pixel inset in roundedFill keeps the
        // outline inside it. The pressed look gives the outline the fill's colour, so the edge
        // disappears.
        const QRectF r(0, 0, 88, 28);
        switch (look) {
        case Look::Hover: roundedFill(p, r, 4, QColor(86, 86, 86), QColor(120, 120, 120)); break;
        case Look::Down: roundedFill(p, r, 4, colour::AccentDark, colour::AccentDark); break;
        case Look::Disabled: roundedFill(p, r, 4, QColor(58, 58, 58), QColor(66, 66, 66)); break;
        default: roundedFill(p, r, 4, colour::ButtonFace, QColor(98, 98, 98)); break;
        }
    });
}

QImage operatorPanel() {
    return canvas({720, 96}, [&](QPainter& p) {
        QPainterPath plate;
        // The plate is 120 high in a picture of 96, so its lower corners and bottom edge are cut
        // off. Only the top is rounded, and the panel ends straight at the bottom.
        plate.addRoundedRect(QRectF(0.5, 0.5, 719, 120), 14, 14);
        QLinearGradient fill(0, 0, 0, 96);
        fill.setColorAt(0, QColor(40, 40, 40, 235));
        fill.setColorAt(1, QColor(28, 28, 28, 235));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.setBrush(fill);
        p.drawPath(plate);
        // A short bar centred at x = 360, half of the panel's width of 720.
        p.fillRect(QRectF(310, 8, 100, 3), QColor(255, 255, 255, 50));
    });
}

QImage batchPicture() {
    return canvas({240, 160}, [&](QPainter& p) {
        // Counts down so that the rear sheets are painted first and the front one covers them. The
        // rear sheet starts at (82, 42), the front one at (50, 22), and only the front one has the
        // paper colour.
        for (int i = 2; i >= 0; --i) {
            const QRectF sheet(50 + i * 16, 22 + i * 10, 92, 116);
            p.setPen(QPen(QColor(150, 150, 150), 1));
            p.setBrush(i == 0 ? colour::Paper : QColor(205, 203, 198));
            p.drawRoundedRect(sheet, 3, 3);
        }
        p.setPen(QPen(QColor(190, 188, 182), 4, Qt::SolidLine, Qt::RoundCap));
        for (int line = 0; line < 6; ++line) p.drawLine(QPointF(64, 44 + line * 14), QPointF(line == 5 ? 100 : 128, 44 + line * 14));
        p.setPen(Qt::NoPen);
        p.setBrush(colour::Accent);
        p.drawEllipse(QPointF(168, 112), 30, 30);
        // The gear's box has its centre at (168, 112), the same as the disc's, so the two must be
        // moved together.
        DrawGlyph(p, Glyph::Gear, QRectF(146, 90, 44, 44), Qt::white, 1.8);
    });
}

}  // namespace

// Draws the complete skin and hands it to the sink picture by picture. It returns nothing and
// doesn't learn of a failed write; the sink has to keep track of that. The paths are relative, and
// the suffix in them tells the sink which file format is wanted.
void BuildSkin(SkinSink& sink) {
    // Title-band buttons of the main window and the dialogs.
    const struct { const char* folder; Glyph glyph; bool danger; } caption[] = {
        {"SystemButton/close", Glyph::Close, true},     {"SystemButton/min", Glyph::Minimise, false},
        {"SystemButton/option", Glyph::Gear, false},    {"SystemButton/max", Glyph::Maximise, false},
        {"SystemButton/restore", Glyph::Restore, false}};
    for (const auto& c : caption) {
        addFourStates(sink, c.folder, [&](Look look) { return captionButton(c.glyph, look, c.danger); });
    }
    // The same three drawings as in the folder SystemButton/close, stored again under flat names.
    // Both sets come from captionButton, so they can't drift apart.
    sink.Add("SystemButton/close_normal.png", captionButton(Glyph::Close, Look::Normal, true));
    sink.Add("SystemButton/close_hover.png", captionButton(Glyph::Close, Look::Hover, true));
    sink.Add("SystemButton/close_down.png", captionButton(Glyph::Close, Look::Down, true));
    // The job window's Esc button is shown at half the picture's size.
    const auto escButton = [](Look look) {
        // Because of the halving, sizes here are doubled: a stroke of 2.4 gives 2.4 × 32 / 24 =
        // 3.2 pixels in the picture and 1.6 on the screen. A look other than Normal and Hover gets
        // the pressed colours.
        return canvas({48, 48}, [&](QPainter& p) {
            QColor ink = colour::Glyph;
            if (look != Look::Normal) {
                p.setPen(Qt::NoPen);
                p.setBrush(look == Look::Hover ? colour::Danger : colour::DangerDark);
                p.drawEllipse(QRectF(4, 4, 40, 40));
                ink = Qt::white;
            }
            DrawGlyph(p, Glyph::Close, QRectF(8, 8, 32, 32), ink, 2.4);
        });
    };
    sink.Add("SystemButton/close_normal_2.png", escButton(Look::Normal));
    sink.Add("SystemButton/close_hover_2.png", escButton(Look::Hover));
    sink.Add("SystemButton/close_down_2.png", escButton(Look::Down));

    // The main window's large buttons.
    const struct { const char* folder; Glyph glyph; bool scanForm; } big[] = {
        {"StartScan", Glyph::Camera, true}, {"MainHome", Glyph::Home, true}, {"SwitchBrownAndCamera", Glyph::SwitchViews, false}};
    for (const auto& b : big) {
        addFourStates(sink, b.folder, [&](Look look) { return roundButton(b.glyph, look); });
        // An extra resting picture in the accent colour, for the rows marked `scanForm`; the view
        // switch gets none.
        if (b.scanForm) sink.Add(QString(b.folder) + "/normalScan.png", roundButton(b.glyph, Look::Prominent));
    }

    // The tree switch.
    sink.Add("Switch/show.png", toolButton(Glyph::PanelShow, Look::Normal, {24, 24}, 18));
    sink.Add("Switch/hide.png", toolButton(Glyph::PanelHide, Look::Normal, {24, 24}, 18));
    sink.Add("Switch/hover_show.png", toolButton(Glyph::PanelShow, Look::Hover, {24, 24}, 18));
    sink.Add("Switch/hover_hide.png", toolButton(Glyph::PanelHide, Look::Hover, {24, 24}, 18));

    // The main toolbar.
    const struct { const char* folder; Glyph glyph; } tools[] = {
        {"FrontAfterImage/FrontImage", Glyph::PagePrevious}, {"FrontAfterImage/AfterImage", Glyph::PageNext},
        {"Zoom/ZoomIn", Glyph::ZoomIn},                      {"Zoom/ZoomOut", Glyph::ZoomOut},
        {"FitFrame", Glyph::Fit},                            {"SourceImageSize", Glyph::ActualSize},
        {"rotate/left", Glyph::RotateLeft},                  {"rotate/right", Glyph::RotateRight},
        {"rotate/ex", Glyph::RotateFree},                    {"SourceImage", Glyph::SourceImage},
        {"curve/new", Glyph::Curve},                         {"pen", Glyph::Pen},
        {"crop", Glyph::Crop},                               {"AssistFunction/AdjustAfterFlat", Glyph::Sliders},
        {"AssistFunction/Manual", Glyph::MoveArrows},        {"AutoFlat", Glyph::Flatten},
        {"AssistFunction/AssistMode", Glyph::Wand},          {"redo", Glyph::Redo},
        {"undo", Glyph::Undo},                               {"ocr", Glyph::Ocr},
        {"print", Glyph::Print}};
    for (const auto& t : tools) addToolButton(sink, t.folder, t.glyph);
    // std::pair turns the string literals into plain pointers. That gives both entries the same
    // type in spite of their different lengths, which the loop's list needs.
    for (const auto& [folder, glyph] : {std::pair{"showmode/left", Glyph::BookLeft}, std::pair{"showmode/right", Glyph::BookRight}}) {
        addToolButton(sink, folder, glyph);
        sink.Add(QString(folder) + "/normal_sel.png", toolButton(glyph, Look::Selected));
        sink.Add(QString(folder) + "/down_sel.png", toolButton(glyph, Look::SelectedDown));
    }

    // The page list's buttons.
    const QSize small(30, 30);
    const auto checkAll = [&](bool ticked, Look look) {
        return canvas(small, [&](QPainter& p) {
            QRectF box = glyphBox(small, 20);
            QColor ink = look == Look::Disabled ? colour::GlyphDisabled : colour::Glyph;
            if (look == Look::Hover) roundedFill(p, QRectF(1, 1, 28, 28), 5, colour::HoverFill, colour::HoverEdge);
            if (ticked) {
                // The 20-pixel box at (5, 5) shrinks to (7.5, 7.5, 15, 15), and roundedFill takes
                // off another half pixel, which gives (8, 8, 14, 14) on whole pixels. The tick
                // below uses the same square.
                roundedFill(p, box.adjusted(2.5, 2.5, -2.5, -2.5), 3,
                            look == Look::Disabled ? QColor(70, 70, 70) : (look == Look::Hover ? colour::AccentLight : colour::Accent));
                DrawGlyph(p, Glyph::Check, box.adjusted(3, 3, -3, -3), look == Look::Disabled ? colour::GlyphDisabled : Qt::white, 2.6);
            } else {
                DrawGlyph(p, Glyph::CheckAll, box, look == Look::Hover ? colour::GlyphStrong : ink);
            }
        });
    };
    sink.Add("CheckAll/normal.png", checkAll(false, Look::Normal));
    sink.Add("CheckAll/hover.png", checkAll(false, Look::Hover));
    sink.Add("CheckAll/disabled.png", checkAll(false, Look::Disabled));
    sink.Add("CheckAll/normal_sel.png", checkAll(true, Look::Normal));
    sink.Add("CheckAll/hover_sel.png", checkAll(true, Look::Hover));
    sink.Add("CheckAll/disabled_sel.png", checkAll(true, Look::Disabled));
    // The view buttons come in three pictures, at rest, hovered and selected, so addFourStates
    // doesn't fit them.
    for (const auto& [folder, glyph] : {std::pair{"ListBoxView/ListView", Glyph::ListView}, std::pair{"ListBoxView/ThumbnailView", Glyph::GridView}}) {
        sink.Add(QString(folder) + "/normal.png", toolButton(glyph, Look::Normal, small, 18));
        sink.Add(QString(folder) + "/hover.png", toolButton(glyph, Look::Hover, small, 18));
        sink.Add(QString(folder) + "/sel.png", toolButton(glyph, Look::Selected, small, 18));
    }
    const struct { const char* folder; Glyph glyph; } listTools[] = {
        {"Move/toTop", Glyph::ToTop},   {"Move/up", Glyph::Up},           {"Move/down", Glyph::Down},
        {"Move/toBottom", Glyph::ToBottom}, {"LoadFiles", Glyph::AddFiles}, {"Remove", Glyph::Trash},
        {"export", Glyph::Export},      {"export/exportAll", Glyph::ExportAll}, {"export/exportPart", Glyph::ExportPart}};
    for (const auto& t : listTools) addToolButton(sink, t.folder, t.glyph, small, 19);

    // The page list's rows.
    sink.Add("ListBox/ItemNormal.png", listRow(Look::Normal));
    sink.Add("ListBox/ItemHover.png", listRow(Look::Hover));
    sink.Add("ListBox/ItemSelect.png", listRow(Look::Selected));
    sink.Add("ListBox/back.png", canvas({64, 64}, [](QPainter& p) { p.fillRect(QRect(0, 0, 64, 64), QColor(80, 80, 80)); }));
    // The row boxes are 22 pixels wide, and their set isn't symmetrical: hover exists for the
    // unticked box, pressed for the ticked one.
    sink.Add("CheckBox-Big/Normal.png", checkIndicator(false, Look::Normal, 22, false));
    sink.Add("CheckBox-Big/hover.png", checkIndicator(false, Look::Hover, 22, false));
    sink.Add("CheckBox-Big/Normal_selected.png", checkIndicator(true, Look::Normal, 22, false));
    sink.Add("CheckBox-Big/Down_selected.png", checkIndicator(true, Look::Down, 22, false));
    sink.Add("deleteItem/delete_normal.png", deleteIcon(Look::Normal));
    sink.Add("deleteItem/delete_hover.png", deleteIcon(Look::Hover));
    sink.Add("deleteItem/delete_down.png", deleteIcon(Look::Down));
    sink.Add("deleteItem/delete_disabled.png", deleteIcon(Look::Disabled));
    sink.Add("ScrollBar/Vscroll.bmp", pageListScrollSkin());
    addTreeScrollPieces(sink);

    // Check boxes, radio buttons and push buttons of the dialogs.
    for (const auto& [folder, round] : {std::pair{"CheckBox", false}, std::pair{"RadioButton", true}}) {
        sink.Add(QString(folder) + "/unchecked.png", checkIndicator(false, Look::Normal, 16, round));
        sink.Add(QString(folder) + "/checked.png", checkIndicator(true, Look::Normal, 16, round));
        sink.Add(QString(folder) + "/unchecked_hover.png", checkIndicator(false, Look::Hover, 16, round));
        sink.Add(QString(folder) + "/checked_hover.png", checkIndicator(true, Look::Hover, 16, round));
        sink.Add(QString(folder) + "/disabled.png", checkIndicator(false, Look::Disabled, 16, round));
    }
    // pushButton takes the look alone, so it can be passed directly. A helper with further
    // parameters, even defaulted ones, needs a lambda, because a function pointer doesn't carry
    // the defaults.
    addFourStates(sink, "Button", pushButton);

    // Dialog pictures.
    sink.Add("bg/bg_small.png", dialogBackground({96, 96}, 33));
    sink.Add("bg/bg.png", dialogBackground({256, 256}, 56));
    sink.Add("tooltip/light.png", bulbIcon(32));
    sink.Add("tooltip/warning.png", warningIcon(32));
    sink.Add("logo.ico", canvas({32, 32}, [](QPainter& p) { drawLogo(p, QRectF(0, 0, 32, 32)); }));

    // Scan view panels.
    const struct { const char* folder; Glyph glyph; bool prominent; } operatorButtons[] = {
        {"ScanOperator/TakePicture", Glyph::Camera, true}, {"ScanOperator/Exit", Glyph::Exit, false},
        {"ScanOperator/Rotate", Glyph::RotateRight, false}, {"ScanOperator/Refocus", Glyph::Focus, false},
        {"ScanOperator/ProcessPreview", Glyph::Eye, false}, {"ScanOperator/PageTurn", Glyph::PageTurn, false},
        {"ScanOperator/ImageMerge", Glyph::DoublePage, false}, {"ScanOperator/Record", Glyph::RecordDot, false},
        {"ScanOperator/StopRecord", Glyph::Stop, false}};
    for (const auto& b : operatorButtons) {
        addFourStates(sink, b.folder, [&](Look look) {
            // A prominent button takes the accent look just at rest; hovered, pressed and disabled
            // pass through unchanged. TakePicture therefore rests in the accent colour at 64
            // pixels, while Exit rests in grey at 48.
            return roundButton(b.glyph, b.prominent && look == Look::Normal ? Look::Prominent : look, b.prominent ? 64 : 48);
        });
    }
    const struct { const char* folder; Glyph glyph; } processTypes[] = {
        {"CameraSetting/DoublePage", Glyph::DoublePage}, {"CameraSetting/SinglePage", Glyph::SinglePage},
        {"CameraSetting/DeskewCrop", Glyph::Deskew}};
    for (const auto& t : processTypes) {
        addToolButton(sink, t.folder, t.glyph, {44, 44}, 28);
        // The selected picture repeats the size and glyph size of the four states, 44 and 28, so
        // the icon doesn't jump when the selection changes.
        sink.Add(QString(t.folder) + "/normal_sel.png", toolButton(t.glyph, Look::Selected, {44, 44}, 28));
    }
    const struct { const char* folder; Glyph glyph; } assist[] = {
        {"Assist/AIFill", Glyph::Sparkle}, {"Assist/Crop", Glyph::Crop}, {"Assist/Rotate", Glyph::RotateFree},
        {"Assist/Pen", Glyph::Pen}, {"Assist/Curve", Glyph::Curve}, {"Assist/Saturation", Glyph::Drop},
        {"Assist/Watermark", Glyph::Watermark}, {"Assist/FillHole", Glyph::FillHole}, {"Assist/Close", Glyph::Close}};
    for (const auto& a : assist) addToolButton(sink, a.folder, a.glyph);

    // Large pictures.
    sink.Add("OperatorPanel/OperatorPanel.png", operatorPanel());
    sink.Add("BatchProcess/BatchProcess.png", batchPicture());
    sink.Add("startup/Startup.jpg", splash());
    sink.Add("Flat/Loading.jpg", placeholderPage(false));
    sink.Add("Flat/Fail.jpg", placeholderPage(true));
    // Twelve frames of 8 hundredths of a second make one turn in 0.96 seconds. The count also sets
    // the number of dots, so changing it alters both the ring and the speed.
    sink.AddAnimation("loading/loading.gif", spinnerFrames(64, 12), 8);
}

}  // namespace qm::skin
