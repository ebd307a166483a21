/*
 * Draws one flat page of paper with Qt from a PageSpec and a seed, and records what was printed
 * and where, in pixels of that page. renderPage sets up the canvas, margins and a Typesetter,
 * branches on the page kind, then converts the canvas to a BGR cv::Mat and adds paper texture and,
 * if asked, uneven light. Text set through the Typesetter is both painted and appended to the
 * page's line list, so the recorded text follows the drawing order. A single Random is handed down
 * through the drawing helpers; adding or removing a draw changes whatever is drawn after it.
 * Painting has to be finished before the canvas pixels are read into OpenCV.
 */
#include "imaging/scene/page_content.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <opencv2/imgproc.hpp>

#include "imaging/scene/gui_support.h"
#include "imaging/scene/text_corpus.h"

namespace qm::scene {

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. The final
// return covers values outside the enumeration. The strings are literals, so callers may keep the
// pointer.
const char* pageKindName(PageKind kind) {
    switch (kind) {
    case PageKind::LatinText: return "latin";
    case PageKind::ChineseText: return "chinese";
    case PageKind::Grid: return "grid";
    case PageKind::Picture: return "picture";
    case PageKind::Sealed: return "sealed";
    case PageKind::IdCard: return "idcard";
    }
    return "unknown";
}

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 10 mm is about 28.3 points. It turns lengths
// measured on the paper into font sizes.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Maps raw engine output to numbers itself, because the results of the standard distributions
// differ between library implementations. Each call of uniform or integer takes exactly one engine
// value, whatever the range, so changing a range does not shift later draws.
class Random {
public:
    // Multiplying by an odd constant modulo 2^64 is reversible, so two different seeds cannot end
    // up as the same engine seed, and neighbouring seeds are spread far apart.
    explicit Random(std::uint64_t seed) : engine_(seed * 0x9E3779B97F4A7C15ull + 0x5DEECE66Dull) {}
    double uniform(double lo = 0.0, double hi = 1.0) {
        // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is
        // 2^-53, so the fraction lies in 0 up to but not including 1. Casting uniform(238, 250) to
        // int therefore gives 238 to 249.
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
    }
    int integer(int lo, int hiInclusive) {
        // Both ends can occur: integer(2, 9) takes the value modulo 8, giving 0..7, and adds 2.
        // hiInclusive must not be below lo, or the modulus becomes zero or wraps.
        return lo + static_cast<int>(engine_() % static_cast<std::uint64_t>(hiInclusive - lo + 1));
    }

private:
    std::mt19937_64 engine_;
};

// Takes a UTF-32 code point. chineseParagraph uses it to let such a mark run past the right edge
// instead of opening the next line.
bool isChinesePunctuationThatCannotStartALine(uint c) {
    static const std::u32string closing = U"，。、；：？！）」』”’》…";
    return closing.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

// Lays out text into the type area line by line, justified, and remembers every line.
class Typesetter {
public:
    // Keeps references to the painter and the page, so both must outlive it. A font has to be set
    // before any text is measured or drawn, since every height and width comes from font_.
    Typesetter(QPainter& painter, FlatPage& page, QRectF area)
        : painter_(painter), page_(page), area_(area), y_(area.top()) {}

    // The font goes to both the member used for measuring and the painter used for drawing.
    // Setting it on the painter alone would make the computed word positions disagree with the
    // glyphs drawn.
    void setFont(const QFont& font) {
        font_ = font;
        painter_.setFont(font);
    }
    double lineHeight() const {
        // Measured against the painter's device, because the canvas resolution decides how many
        // pixels a point size becomes. The factor adds leading: a font 30 px high advances 39.6 px
        // per line.
        return QFontMetricsF(font_, painter_.device()).height() * 1.32;
    }
    double y() const { return y_; }
    void skip(double dy) { y_ += dy; }
    // Tests for a whole line step including leading; a line that ends exactly on the bottom edge
    // still fits. An area with no height, or a negative one, counts as full at once.
    bool full() const { return y_ + lineHeight() > area_.bottom(); }
    // Restarts at the top of the new area. The font and the lines already recorded stay as they
    // are.
    void setArea(QRectF area) {
        area_ = area;
        y_ = area.top();
    }

    // One centred line (heads, captions, page numbers). Returns false when it does not fit.
    bool centred(const QString& text) {
        // Only the height is checked. Text wider than the area is still drawn and sticks out
        // equally on both sides.
        if (full()) return false;
        QFontMetricsF metrics(font_, painter_.device());
        const double width = metrics.horizontalAdvance(text);
        drawLine({text}, {area_.center().x() - width / 2}, text);
        return true;
    }

    // A paragraph of space-separated words. Returns false when the page filled up.
    bool latinParagraph(const QString& text, bool indent) {
        // Breaks greedily: each line takes words until the next would pass the right edge. When
        // the area fills up midway, the lines set so far stay drawn and recorded and the remaining
        // words are dropped. Text without words returns true and leaves the cursor where it was.
        QFontMetricsF metrics(font_, painter_.device());
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double space = metrics.horizontalAdvance(QLatin1Char(' '));
        const double indentWidth = indent ? metrics.height() * 1.5 : 0.0;
        qsizetype next = 0;
        bool first = true;
        while (next < words.size()) {
            if (full()) return false;
            const double left = area_.left() + (first ? indentWidth : 0.0);
            const double width = area_.right() - left;
            // The first word is taken without a width test, so each pass uses at least one word
            // and the loop ends even if a word is wider than the line.
            QStringList line{words[next]};
            double natural = metrics.horizontalAdvance(words[next]);
            qsizetype end = next + 1;
            while (end < words.size()) {
                const double w = metrics.horizontalAdvance(words[end]);
                if (natural + space + w > width) break;
                natural += space + w;
                line << words[end];
                ++end;
            }
            const bool last = end >= words.size();
            // natural already includes one normal space per gap, so only the remainder is shared
            // out. With a width of 500, five words measuring 460 and a space of 10, each gap
            // becomes 10 + 40 / 4 = 20. The last line of a paragraph and a line of one word keep
            // the normal space.
            const double gap = (last || line.size() < 2)
                                   ? space
                                   : space + (width - natural) / static_cast<double>(line.size() - 1);
            std::vector<double> xs;
            double x = left;
            for (const QString& word : line) {
                xs.push_back(x);
                x += metrics.horizontalAdvance(word) + gap;
            }
            // The recorded text has single spaces, however wide the justified gaps are on the
            // page.
            drawLine(line, xs, line.join(QLatin1Char(' ')));
            next = end;
            first = false;
        }
        return true;
    }

    // A paragraph of Chinese: breaks between any two characters, keeps closing
    // punctuation on the line before, justifies by spacing the characters.
    bool chineseParagraph(const QString& text, bool indent) {
        QFontMetricsF metrics(font_, painter_.device());
        // Split into code points rather than QChars, so a character outside the basic plane is not
        // cut into two surrogate halves.
        const QList<uint> chars = text.toUcs4();
        // The width of one full-width character, used for the customary first-line indent of two
        // characters.
        const double em = metrics.horizontalAdvance(QString::fromUtf8("中"));
        qsizetype next = 0;
        bool first = true;
        while (next < chars.size()) {
            if (full()) return false;
            const double left = area_.left() + (first && indent ? 2 * em : 0.0);
            const double width = area_.right() - left;
            std::vector<QString> glyphs;
            std::vector<double> advances;
            double natural = 0;
            qsizetype end = next;
            while (end < chars.size()) {
                const QString glyph = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[end]), 1);
                const double w = metrics.horizontalAdvance(glyph);
                const bool hangs = isChinesePunctuationThatCannotStartALine(chars[end]);
                // A closing mark is accepted even beyond the width, and so are further marks right
                // after it. The test for an empty line lets the first glyph through in a very
                // narrow area, which keeps the loop moving.
                if (natural + w > width && !hangs && !glyphs.empty()) break;
                glyphs.push_back(glyph);
                advances.push_back(w);
                natural += w;
                ++end;
            }
            const bool last = end >= chars.size();
            // With a width of 390 and glyphs of 20, nineteen fit (380) and the remaining 10 is
            // split over 18 gaps, about 0.56 each. If the twentieth is a hanging comma, natural
            // becomes 400 and the difference is negative; the max then keeps normal spacing
            // instead of squeezing the glyphs.
            const double extra = (last || glyphs.size() < 2)
                                     ? 0.0
                                     : std::max(0.0, (width - natural) / static_cast<double>(glyphs.size() - 1));
            std::vector<double> xs;
            QStringList parts;
            QString full;
            double x = left;
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                xs.push_back(x);
                parts << glyphs[i];
                full += glyphs[i];
                x += advances[i] + extra;
            }
            drawLine(parts, xs, full);
            next = end;
            first = false;
        }
        return true;
    }

private:
    // The one place where the Typesetter paints, records a line and moves the cursor. parts and xs
    // must have the same length and hold at least one entry, since xs.front() is read without a
    // check.
    void drawLine(const QStringList& parts, const std::vector<double>& xs, const QString& text) {
        QFontMetricsF metrics(font_, painter_.device());
        // y_ is the top of the line, but drawText takes a baseline, hence the ascent.
        const double baseline = y_ + metrics.ascent();
        double right = xs.front();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            painter_.drawText(QPointF(xs[static_cast<std::size_t>(i)], baseline), parts[i]);
            right = std::max(right, xs[static_cast<std::size_t>(i)] + metrics.horizontalAdvance(parts[i]));
        }
        // The box spans from the first part to the furthest right edge and is as high as the font
        // without leading, so boxes of successive lines do not touch. The text is stored as UTF-8.
        page_.lines.push_back({text.toStdString(),
                               cv::Rect2f(static_cast<float>(xs.front()), static_cast<float>(y_),
                                          static_cast<float>(right - xs.front()),
                                          static_cast<float>(metrics.height()))});
        y_ += lineHeight();
    }

    QPainter& painter_;
    FlatPage& page_;
    QRectF area_;
    QFont font_;
    double y_;
};

QFont pageFont(const char* family, double points, bool italic = false, bool bold = false) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setItalic(italic);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont latinBody(double scale = 1.0) { return pageFont("DejaVu Serif", 10.5 * scale); }
QFont chineseBody(double scale = 1.0) { return pageFont("WenQuanYi Micro Hei", 10.5 * scale); }

// Fills the rest of the type area with prose from the corpus, starting at a place
// chosen by the seed.
void flowProse(Typesetter& setter, bool chinese, Random& random, bool firstIndented = true) {
    const auto& passages = chinese ? chinesePassages() : latinPassages();
    // Both ranges end at size minus one, so the corpus must have at least one passage, and each
    // passage at least one paragraph.
    std::size_t p = static_cast<std::size_t>(random.integer(0, static_cast<int>(passages.size()) - 1));
    std::size_t q = static_cast<std::size_t>(random.integer(0, static_cast<int>(passages[p].paragraphs.size()) - 1));
    bool indent = firstIndented;
    // The counter bounds the loop even when paragraphs take no room: an empty one reports success
    // without moving the cursor, so full() alone might never end it.
    for (int guard = 0; guard < 200 && !setter.full(); ++guard) {
        const QString text = QString::fromStdString(passages[p].paragraphs[q]);
        const bool fitted = chinese ? setter.chineseParagraph(text, indent) : setter.latinParagraph(text, indent);
        if (!fitted) break;
        indent = true;
        // Goes on to the next passage after the last paragraph and wraps to the first passage, so
        // a large page repeats text rather than staying half empty.
        if (++q == passages[p].paragraphs.size()) {
            q = 0;
            p = (p + 1) % passages.size();
        }
    }
}

// Takes one draw from the generator. renderPage calls it for every kind, including those that
// print no running head.
const Passage& runningHeadPassage(bool chinese, Random& random) {
    const auto& passages = chinese ? chinesePassages() : latinPassages();
    return passages[static_cast<std::size_t>(random.integer(0, static_cast<int>(passages.size()) - 1))];
}

// Paints a landscape back to front: sky, sun, three ridges, trees, then a frame. It leaves the
// frame's pen and an empty brush on the painter, so the caller has to set its text colour again.
void drawPicture(QPainter& painter, QRectF rect, Random& random) {
    painter.save();
    painter.setClipRect(rect);
    QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
    const int hue = random.integer(190, 230);
    sky.setColorAt(0.0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(0.6, QColor::fromHsv(hue, 50, 250));
    painter.fillRect(rect, sky);
    const QPointF sun(rect.left() + rect.width() * random.uniform(0.15, 0.85), rect.top() + rect.height() * 0.25);
    QRadialGradient glow(sun, rect.height() * 0.18);
    glow.setColorAt(0, QColor(255, 240, 190));
    glow.setColorAt(0.45, QColor(255, 220, 140));
    glow.setColorAt(1, QColor(255, 220, 140, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(sun, rect.height() * 0.18, rect.height() * 0.18);
    // Later ridges start lower, vary less and are darker, which gives depth. The base lines lie at
    // 0.45, 0.58 and 0.71 of the height, and the peaks rise at most 0.16, 0.12 and 0.08 above
    // them.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        const double base = rect.top() + rect.height() * (0.45 + 0.13 * layer);
        hills.moveTo(rect.left(), rect.bottom());
        const int steps = 12;
        for (int i = 0; i <= steps; ++i) {
            const double x = rect.left() + rect.width() * i / steps;
            hills.lineTo(x, base - rect.height() * random.uniform(0.0, 0.16 - 0.04 * layer));
        }
        hills.lineTo(rect.right(), rect.bottom());
        hills.closeSubpath();
        painter.setBrush(QColor::fromHsv(random.integer(80, 140), 90 + 40 * layer, 170 - 45 * layer));
        painter.drawPath(hills);
    }
    painter.setBrush(QColor(70, 55, 40));
    for (int i = 0; i < 6; ++i) {
        const double x = rect.left() + rect.width() * random.uniform(0.05, 0.95);
        const double h = rect.height() * random.uniform(0.12, 0.25);
        const double y = rect.bottom() - rect.height() * random.uniform(0.02, 0.12);
        painter.setBrush(QColor::fromHsv(random.integer(90, 130), 160, random.integer(60, 110)));
        QPolygonF tree;
        tree << QPointF(x, y - h) << QPointF(x - h * 0.3, y) << QPointF(x + h * 0.3, y);
        painter.drawPolygon(tree);
    }
    // The clip is removed before the frame is drawn; otherwise the outer half of its stroke, which
    // lies outside rect, would be cut off.
    painter.restore();
    painter.setPen(QPen(QColor(40, 40, 40), rect.width() * 0.004));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

// Seal ink is drawn into a coverage layer first, so the mask is exact and the ink can be
// laid over the print like a real stamp (darkening, never lightening).
QImage coverageLayer(QSize size, double pxPerMm) {
    // One byte per pixel, 0 for no ink and 255 for full ink. The resolution matches the page
    // canvas, so a font size in points gives the same pixel size on both.
    QImage layer(size, QImage::Format_Grayscale8);
    layer.setDotsPerMeterX(static_cast<int>(std::lround(pxPerMm * 1000)));
    layer.setDotsPerMeterY(static_cast<int>(std::lround(pxPerMm * 1000)));
    layer.fill(0);
    return layer;
}

// Draws ring, star and curved text in white on a coverage layer; the colour comes later from
// layInk. The origin is moved to the centre and turned first, so the remaining coordinates are
// relative to the seal.
void drawRoundSeal(QImage& layer, QPointF centre, double radius, const QString& text, double pxPerMm,
                   double rotationDeg) {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    p.rotate(rotationDeg);
    p.setPen(QPen(Qt::white, radius * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), radius * 0.95, radius * 0.95);
    // five-pointed star
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners at steps of 36 degrees, starting straight up, alternate between the tips at
        // 0.304 of the radius and the notches at about 0.12.
        const double r = (i % 2 ? 0.38 : 0.95) * radius * 0.32;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(r * std::cos(a), r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(star);
    // The radius goes from pixels to millimetres to points, so the lettering keeps its proportion
    // at any resolution: a 20 mm radius gives about 12.5 points.
    QFont font = pageFont("WenQuanYi Micro Hei", radius / pxPerMm * kPointsPerMm * 0.22, false, true);
    p.setFont(font);
    p.setPen(Qt::white);
    const QList<uint> chars = text.toUcs4();
    const double span = 250.0;  // degrees of the arc the text covers
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // Each character sits in the middle of an equal share of the arc, so the text is symmetric
        // about the top. With 11 characters a share is about 22.7 degrees, and the sixth lands at
        // exactly -90, upright above the star.
        const double a = -90.0 - span / 2 + span * (static_cast<double>(i) + 0.5) / static_cast<double>(chars.size());
        p.save();
        p.rotate(a + 90.0);
        const QString glyph = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), 1);
        QFontMetricsF m(font, &layer);
        p.drawText(QPointF(-m.horizontalAdvance(glyph) / 2, -radius * 0.62), glyph);
        p.restore();
    }
}

// centre and size are in pixels, while border widths and corner radii are given in millimetres and
// scaled by pxPerMm. The painter starts without a brush, so both rectangles are outlines.
void drawBoxStamp(QImage& layer, QPointF centre, QSizeF size, const QStringList& rows, double pxPerMm,
                  double rotationDeg) {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    p.rotate(rotationDeg);
    const QRectF outer(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    p.setPen(QPen(Qt::white, 0.6 * pxPerMm));
    p.drawRoundedRect(outer, 1.5 * pxPerMm, 1.5 * pxPerMm);
    p.setPen(QPen(Qt::white, 0.25 * pxPerMm));
    p.drawRoundedRect(outer.adjusted(1.2 * pxPerMm, 1.2 * pxPerMm, -1.2 * pxPerMm, -1.2 * pxPerMm), pxPerMm, pxPerMm);
    QFont font = pageFont("DejaVu Sans", size.height() / pxPerMm * kPointsPerMm * 0.24, false, true);
    p.setFont(font);
    QFontMetricsF m(font, &layer);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Each row is centred in an equal band of the box: two rows sit at one quarter and three
        // quarters of the height. The ascent and descent terms below turn that middle into a
        // baseline.
        const double y = outer.top() + outer.height() * (static_cast<double>(i) + 0.5) / static_cast<double>(rows.size());
        p.drawText(QPointF(-m.horizontalAdvance(rows[i]) / 2, y + m.ascent() / 2 - m.descent() / 2), rows[i]);
    }
}

// Handwriting-like strokes: letters of uneven height joined by curves, an occasional
// loop, and an underline flourish.
void drawSignature(QImage& layer, QRectF box, Random& random) {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, std::max(1.5, box.height() * 0.04), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double base = box.top() + box.height() * 0.62;
    const double unit = box.height() * 0.5;
    QPainterPath path;
    double x = box.left();
    path.moveTo(x, base);
    const int letters = random.integer(6, 10);
    // Letters are planned over 85% of the box because each width varies by up to 30% either way. A
    // run of wide letters can still pass the right edge, so the flourish limits its end with min.
    const double advance = box.width() * 0.85 / letters;
    for (int i = 0; i < letters; ++i) {
        const double tall = random.uniform() < 0.3 ? random.uniform(0.9, 1.4) : random.uniform(0.35, 0.7);
        const double w = advance * random.uniform(0.7, 1.3);
        const QPointF top(x + w * random.uniform(0.3, 0.6), base - unit * tall);
        if (random.uniform() < 0.35) {  // a loop: up, back over itself, down
            path.cubicTo(QPointF(x + w * 0.9, base - unit * tall * 0.4), QPointF(x + w * 0.9, base - unit * tall), top);
            path.cubicTo(QPointF(top.x() - w * 0.5, top.y()), QPointF(x + w * 0.2, base), QPointF(x + w, base));
        } else {
            path.cubicTo(QPointF(x + w * 0.1, base - unit * tall * 0.6), QPointF(top.x() - w * 0.15, top.y()), top);
            path.cubicTo(QPointF(top.x() + w * 0.15, top.y()), QPointF(x + w * 0.8, base + unit * 0.1), QPointF(x + w, base));
        }
        x += w;
    }
    // moveTo begins a separate stroke; without it the last letter would be joined to the
    // underline.
    path.moveTo(box.left() + box.width() * random.uniform(0.0, 0.2), base + unit * 0.35);
    path.cubicTo(QPointF(box.left() + box.width() * 0.4, base + unit * random.uniform(0.1, 0.5)),
                 QPointF(box.left() + box.width() * 0.7, base + unit * random.uniform(0.2, 0.6)),
                 QPointF(std::min(x, box.right()) + unit * 0.3, base + unit * random.uniform(-0.1, 0.3)));
    p.drawPath(path);
}

cv::Mat layerToMat(const QImage& layer) {
    cv::Mat view(layer.height(), layer.width(), CV_8UC1, const_cast<uchar*>(layer.constBits()),
                 static_cast<std::size_t>(layer.bytesPerLine()));
    // The view only borrows the QImage's pixels, so the clone is what lets the result outlive the
    // layer. The row stride is passed above because QImage pads its rows to four bytes.
    return view.clone();
}

// Lays ink of `colour` (BGR) with coverage `alpha` over the page, unevenly like a stamp.
void layInk(cv::Mat& page, const cv::Mat& alpha, cv::Scalar colour, Random& random, double strength) {
    cv::Mat blotches(alpha.rows / 8 + 1, alpha.cols / 8 + 1, CV_32F);
    cv::RNG rng(static_cast<std::uint64_t>(random.uniform() * 1e9) + 1);
    rng.fill(blotches, cv::RNG::UNIFORM, 0.55, 1.0);
    // Noise at one eighth of the size is enlarged smoothly, giving soft patches of strong and weak
    // ink instead of speckle. Cubic interpolation can overshoot the 0.55 to 1.0 range, which is
    // one reason cover is clamped.
    cv::resize(blotches, blotches, alpha.size(), 0, 0, cv::INTER_CUBIC);
    for (int y = 0; y < page.rows; ++y) {
        auto* row = page.ptr<cv::Vec3b>(y);
        const auto* a = alpha.ptr<uchar>(y);
        const auto* b = blotches.ptr<float>(y);
        for (int x = 0; x < page.cols; ++x) {
            if (!a[x]) continue;
            const double cover = std::clamp(a[x] / 255.0 * b[x] * strength, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                const double ink = colour[c] / 255.0;
                // The ink multiplies the paper, and the factor is at most 1. On a paper value of
                // 240, an ink channel of 40 at full cover gives 38, and one of 215 at half cover
                // gives 221.
                row[x][c] = cv::saturate_cast<uchar>(row[x][c] * (1.0 - cover * (1.0 - ink)));
            }
        }
    }
}

cv::Mat maskOf(const cv::Mat& alpha) {
    cv::Mat mask;
    // Coverage above 100 becomes 255 and the rest 0, which drops the faint antialiased rim. The
    // input is the coverage before blotches and strength, so a pale patch of ink still belongs to
    // the mask.
    cv::threshold(alpha, mask, 100, 255, cv::THRESH_BINARY);
    return mask;
}

void addPaperTexture(cv::Mat& page, Random& random) {
    cv::Mat fibres(page.rows / 4 + 1, page.cols / 4 + 1, CV_32F);
    cv::RNG rng(static_cast<std::uint64_t>(random.uniform() * 1e9) + 7);
    rng.fill(fibres, cv::RNG::NORMAL, 0.0, 1.0);
    cv::GaussianBlur(fibres, fibres, cv::Size(0, 0), 1.2);
    cv::resize(fibres, fibres, page.size(), 0, 0, cv::INTER_LINEAR);
    for (int y = 0; y < page.rows; ++y) {
        auto* row = page.ptr<cv::Vec3b>(y);
        const auto* f = fibres.ptr<float>(y);
        for (int x = 0; x < page.cols; ++x) {
            // One factor for all three channels changes brightness but keeps the tint. A fibre
            // value of 1 turns 240 into 243, and black print stays black.
            const double k = 1.0 + 0.012 * f[x];
            for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * k);
        }
    }
}

// The index ranges in drawIdCard are written out as 0..7 for this list and 0..5 for the Chinese
// one. Shortening a list without changing them would read past its end.
const char* const kNames[] = {"Margaret Ellis", "Tobias Renner", "Ana Lucia Prado", "Henrik Dahl", "Wei Zhang",
                               "Fiona McAllister", "Jonas Becker", "Clara Moreau"};
const char* const kChineseNames[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊"};

// An identity card: pastel security background, photo on the left, fields on the right.
void drawIdCard(QPainter& painter, Typesetter& setter, QRect canvas, double ppm, bool chinese, Random& random) {
    const QRectF card(canvas);
    QLinearGradient background(card.topLeft(), card.bottomRight());
    const int hue = random.integer(0, 359);
    background.setColorAt(0, QColor::fromHsv(hue, 40, 245));
    // The second hue wraps around the colour circle, since fromHsv accepts 0 to 359: 330 becomes
    // 10.
    background.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 230));
    painter.fillRect(card, background);
    painter.setPen(QPen(QColor::fromHsv(hue, 70, 215), std::max(1.0, 0.15 * ppm)));
    for (int i = 0; i < 14; ++i) {  // guilloche-like waves
        QPainterPath wave;
        const double y0 = card.top() + card.height() * (i + 0.5) / 14;
        wave.moveTo(card.left(), y0);
        for (int k = 1; k <= 24; ++k) {
            const double x = card.left() + card.width() * k / 24;
            wave.lineTo(x, y0 + card.height() * 0.03 * std::sin(k * 0.8 + i));
        }
        painter.drawPath(wave);
    }
    const QRectF photo(card.left() + card.width() * 0.06, card.top() + card.height() * 0.26, card.width() * 0.27,
                       card.height() * 0.62);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 205, 212));
    painter.drawRect(photo);
    painter.setBrush(QColor(150, 120, 100));
    painter.drawEllipse(QPointF(photo.center().x(), photo.top() + photo.height() * 0.4), photo.width() * 0.22, photo.height() * 0.2);
    painter.setBrush(QColor(60, 60, 72));
    painter.drawEllipse(QPointF(photo.center().x(), photo.bottom()), photo.width() * 0.42, photo.height() * 0.3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(28, 26, 30));
    const double points = card.height() / ppm * 0.055 * kPointsPerMm;  // about 3 mm type on a 54 mm card
    const char* family = chinese ? "WenQuanYi Micro Hei" : "DejaVu Sans";
    setter.setArea(QRectF(card.left() + card.width() * 0.06, card.top() + card.height() * 0.06, card.width() * 0.88,
                          card.height() * 0.2));
    setter.setFont(pageFont(family, points * 1.1, false, true));
    setter.centred(chinese ? QStringLiteral("居民身份证") : QStringLiteral("IDENTITY CARD"));
    setter.setArea(QRectF(photo.right() + card.width() * 0.05, photo.top(), card.right() - photo.right() - card.width() * 0.09,
                          card.bottom() - photo.top()));
    setter.setFont(pageFont(family, points));
    const QString name = chinese ? QString::fromUtf8(kChineseNames[random.integer(0, 5)]) : QString::fromLatin1(kNames[random.integer(0, 7)]);
    // Days stop at 28, so the date exists in any month.
    const QString born = QStringLiteral("%1.%2.%3").arg(random.integer(1, 28), 2, 10, QLatin1Char('0')).arg(random.integer(1, 12), 2, 10, QLatin1Char('0')).arg(random.integer(1950, 2005));
    const QString number = QStringLiteral("%1%2").arg(QChar(u'A' + random.integer(0, 25))).arg(random.integer(1000000, 9999999));
    const QStringList fields = chinese ? QStringList{QStringLiteral("姓名 ") + name, QStringLiteral("出生 ") + born, QStringLiteral("号码 ") + number}
                                       : QStringList{QStringLiteral("Name ") + name, QStringLiteral("Born ") + born, QStringLiteral("No. ") + number};
    // The Chinese fields also go through latinParagraph, because label and value are separated by
    // a space. The result is ignored: a field that does not fit in the column is left out.
    for (const QString& field : fields) setter.latinParagraph(field, false);
}

}  // namespace

// Multiplies two effects in place: a linear falloff in a random direction and a shadow along the
// binding edge. Its own generator, seeded from the argument, makes the result independent of what
// was drawn earlier. strength should stay within 0 to 1 so that the factors do not become
// negative.
void applyUnevenLight(cv::Mat& bgr, std::uint64_t seed, double strength, bool gutterOnLeft) {
    CV_Assert(bgr.type() == CV_8UC3);
    Random random(seed ^ 0xA5A5A5A5ull);
    const double angle = random.uniform(0, 2 * M_PI);
    const double gx = std::cos(angle), gy = std::sin(angle);
    const double w = bgr.cols, h = bgr.rows;
    const double shadowWidth = w * random.uniform(0.08, 0.16);
    std::vector<double> shadow(static_cast<std::size_t>(bgr.cols));
    for (int x = 0; x < bgr.cols; ++x) {
        const double d = gutterOnLeft ? x : (w - 1 - x);
        // Depends only on the column, so it is computed once for all rows. With a strength of 0.35
        // the factor is 0.65 at the binding edge and about 0.87 one shadowWidth away from it.
        shadow[static_cast<std::size_t>(x)] = 1.0 - strength * std::exp(-d / shadowWidth);
    }
    for (int y = 0; y < bgr.rows; ++y) {
        auto* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            const double t = ((x / w - 0.5) * gx + (y / h - 0.5) * gy) + 0.5;  // 0..1 across
            // For a diagonal direction t leaves 0..1 near the corners, hence the clamp. With a
            // strength of 0.35 this part falls from 1 to 0.825.
            const double light = (1.0 - 0.5 * strength * std::clamp(t, 0.0, 1.0)) * shadow[static_cast<std::size_t>(x)];
            for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * light);
        }
    }
}

FlatPage renderPage(const PageSpec& spec) {
    // The limits are checked before any image is allocated. Both this and the missing application
    // below are reported as std::runtime_error.
    if (spec.sizeMm.width < 20 || spec.sizeMm.height < 20 || spec.pxPerMm < 1 || spec.pxPerMm > 40)
        throw std::runtime_error("renderPage: page size or resolution out of range");
    if (!ensureGuiApplication())
        throw std::runtime_error("renderPage: text drawing needs a QGuiApplication, found a QCoreApplication");

    FlatPage page;
    page.spec = spec;
    // The kind is part of the seed, so pages of different kinds with the same seed do not share
    // one random sequence.
    Random random(spec.seed * 7919 + static_cast<std::uint64_t>(spec.kind));
    const double ppm = spec.pxPerMm;
    const QSize size(static_cast<int>(std::lround(spec.sizeMm.width * ppm)),
                     static_cast<int>(std::lround(spec.sizeMm.height * ppm)));

    QImage canvas(size, QImage::Format_RGB888);
    // Qt works out font pixel sizes from this resolution. Without it, point sizes would ignore
    // pxPerMm and the type would not match the margins.
    canvas.setDotsPerMeterX(static_cast<int>(std::lround(ppm * 1000)));
    canvas.setDotsPerMeterY(static_cast<int>(std::lround(ppm * 1000)));
    // Drawn even when the spec names a paper colour, so choosing a colour does not change the rest
    // of the page. A negative first channel means no colour was chosen; otherwise the BGR value is
    // reordered for QColor.
    const QColor tint(static_cast<int>(random.uniform(238, 250)), static_cast<int>(random.uniform(234, 246)),
                      static_cast<int>(random.uniform(222, 238)));
    const QColor paper = spec.paperColour[0] < 0 ? tint
                                                 : QColor(static_cast<int>(spec.paperColour[2]), static_cast<int>(spec.paperColour[1]),
                                                          static_cast<int>(spec.paperColour[0]));
    canvas.fill(paper);
    // Type is sized for a book page of about 148 mm; smaller sheets and cards get smaller type.
    const double textScale = std::clamp(spec.sizeMm.width / 148.0, 0.45, 1.25);

    // Type area: the inner (binding) margin is the wider one.
    const double inner = spec.sizeMm.width * 0.13 * ppm, outer = spec.sizeMm.width * 0.10 * ppm;
    const double top = spec.sizeMm.height * 0.075 * ppm, bottom = spec.sizeMm.height * 0.085 * ppm;
    const double left = spec.gutterOnLeft ? inner : outer;
    const double right = spec.gutterOnLeft ? outer : inner;
    const QRectF typeArea(left, top, size.width() - left - right, size.height() - top - bottom);

    // For sealed pages and cards an even seed selects Chinese and an odd one Latin text.
    const bool chinese = spec.kind == PageKind::ChineseText ||
                         ((spec.kind == PageKind::Sealed || spec.kind == PageKind::IdCard) && spec.seed % 2 == 0);
    const char* family = chinese ? "WenQuanYi Micro Hei" : "DejaVu Serif";

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(28, 26, 30));

    // Running head and folio sit outside the body's area.
    const double headHeight = QFontMetricsF(pageFont(family, 8.5 * textScale, !chinese), &canvas).height();
    // Reserves 2.2 head heights above and below the body. The head takes about 1.3 and its rule
    // lies at 1.4, so a gap remains before the text.
    const QRectF body = typeArea.adjusted(0, headHeight * 2.2, 0, -headHeight * 2.2);
    Typesetter setter(painter, page, typeArea);
    const Passage& headPassage = runningHeadPassage(chinese, random);
    setter.setFont(pageFont(family, 8.5 * textScale, !chinese));
    const bool runningHead = spec.kind != PageKind::Sealed && spec.kind != PageKind::IdCard;
    if (runningHead) setter.centred(QString::fromStdString(headPassage.title));
    painter.setPen(QPen(QColor(60, 58, 60), std::max(1.0, 0.2 * ppm)));
    if (runningHead)
        painter.drawLine(QPointF(typeArea.left(), typeArea.top() + headHeight * 1.4),
                         QPointF(typeArea.right(), typeArea.top() + headHeight * 1.4));
    painter.setPen(QColor(28, 26, 30));
    setter.setArea(body);

    switch (spec.kind) {
    case PageKind::LatinText:
    case PageKind::ChineseText:
        setter.setFont(chinese ? chineseBody(textScale) : latinBody(textScale));
        // About half the pages begin without an indent, as if the paragraph had started on the
        // page before.
        flowProse(setter, chinese, random, random.uniform() < 0.5);
        break;
    case PageKind::Grid: {
        setter.setFont(latinBody(1.1 * textScale));
        setter.centred(QStringLiteral("Calibration grid, %1 mm").arg(spec.gridSpacingMm, 0, 'f', 0));
        const double spacing = spec.gridSpacingMm * ppm;
        const QRectF gridArea = body.adjusted(0, setter.lineHeight() * 1.2, 0, 0);
        // One line more than the number of whole gaps: 120 mm at 10 mm spacing gives 13 lines. The
        // spacing divides here, so gridSpacingMm must be greater than zero.
        const int cols = static_cast<int>(std::floor(gridArea.width() / spacing)) + 1;
        const int rows = static_cast<int>(std::floor(gridArea.height() / spacing)) + 1;
        // The grid is centred across the area, and its origin is rounded to a whole pixel so the
        // first lines fall on pixel centres. Later lines are not rounded, which keeps the spacing
        // exact.
        const double x0 = std::round(gridArea.left() + (gridArea.width() - (cols - 1) * spacing) / 2);
        const double y0 = std::round(gridArea.top());
        painter.setPen(QPen(QColor(40, 40, 48), std::max(1.2, 0.22 * ppm), Qt::SolidLine, Qt::FlatCap));
        // Pixel centres sit at integer coordinates of the flat image, i.e. +0.5 in QPainter's.
        for (int i = 0; i < cols; ++i)
            painter.drawLine(QPointF(x0 + i * spacing + 0.5, y0 + 0.5),
                             QPointF(x0 + i * spacing + 0.5, y0 + (rows - 1) * spacing + 0.5));
        for (int j = 0; j < rows; ++j)
            painter.drawLine(QPointF(x0 + 0.5, y0 + j * spacing + 0.5),
                             QPointF(x0 + (cols - 1) * spacing + 0.5, y0 + j * spacing + 0.5));
        page.gridSpacingPx = spacing;
        page.gridCount = cv::Size(cols, rows);
        // Points are stored row by row, so point (i, j) has index j * cols + i. They carry no
        // half-pixel offset because they use the image's pixel-centre coordinates.
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                page.gridPoints.emplace_back(static_cast<float>(x0 + i * spacing), static_cast<float>(y0 + j * spacing));
        break;
    }
    case PageKind::Picture: {
        const bool chineseText = spec.seed % 3 == 0;
        setter.setFont(chineseText ? chineseBody(textScale) : latinBody(textScale));
        // The picture starts in the upper 35% of the body and takes at most 45% of its height,
        // which leaves room for the caption and more prose below.
        const double pictureTop = body.top() + body.height() * random.uniform(0.0, 0.35);
        const QRectF above(body.left(), body.top(), body.width(), pictureTop - body.top());
        setter.setArea(above);
        // Prose goes above the picture only when the gap is higher than one line.
        if (above.height() > setter.lineHeight()) flowProse(setter, chineseText, random);
        const double pictureHeight = body.height() * random.uniform(0.32, 0.45);
        const double inset = body.width() * random.uniform(0.0, 0.12);
        const QRectF picture(body.left() + inset, pictureTop + setter.lineHeight() * 0.3, body.width() - 2 * inset,
                             pictureHeight);
        drawPicture(painter, picture, random);
        painter.setPen(QColor(28, 26, 30));
        page.pictureRect = cv::Rect(static_cast<int>(picture.left()), static_cast<int>(picture.top()),
                                    static_cast<int>(picture.width()), static_cast<int>(picture.height()));
        // The same 0.4 line that moves the top down is taken off the height, so the area still
        // ends at the bottom of the body.
        setter.setArea(QRectF(body.left(), picture.bottom() + setter.lineHeight() * 0.4, body.width(),
                              body.bottom() - picture.bottom() - setter.lineHeight() * 0.4));
        setter.setFont(chineseText ? pageFont("WenQuanYi Micro Hei", 9 * textScale) : pageFont("DejaVu Serif", 9 * textScale, true));
        setter.centred(chineseText ? QStringLiteral("图 %1  山谷晨景").arg(random.integer(2, 9))
                                   : QStringLiteral("Fig. %1. The valley at dawn.").arg(random.integer(2, 9)));
        setter.skip(setter.lineHeight() * 0.3);
        setter.setFont(chineseText ? chineseBody(textScale) : latinBody(textScale));
        flowProse(setter, chineseText, random);
        break;
    }
    case PageKind::IdCard:
        drawIdCard(painter, setter, canvas.rect(), ppm, chinese, random);
        break;
    case PageKind::Sealed: {
        setter.setFont(pageFont(family, 15 * textScale, false, true));
        setter.centred(chinese ? QStringLiteral("关于档案数字化工作的通知") : QStringLiteral("Notice of Archive Transfer"));
        setter.skip(setter.lineHeight() * 0.4);
        setter.setFont(chinese ? chineseBody(textScale) : latinBody(textScale));
        QRectF letter = body;
        letter.setBottom(body.top() + body.height() * 0.62);
        // Starts at the cursor, so the letter follows its title, and ends at 62% of the body. The
        // space below is for the seal, centred at 72 to 80%, and the box stamp at 90%.
        setter.setArea(QRectF(body.left(), setter.y(), body.width(), letter.bottom() - setter.y()));
        flowProse(setter, chinese, random);
        // Ends painting before the canvas pixels are read below. The setter draws through this
        // painter, so it cannot be used after this point.
        painter.end();

        const QPointF sealCentre(body.left() + body.width() * random.uniform(0.55, 0.72),
                                 body.top() + body.height() * random.uniform(0.72, 0.80));
        const double radius = 20.0 * ppm * std::min(textScale, 1.0);
        QImage redLayer = coverageLayer(size, ppm), blueLayer = coverageLayer(size, ppm), inkLayer = coverageLayer(size, ppm);
        // The box runs from 1.6 radii left of the seal's centre to 0.6 right of it, so the
        // signature crosses the seal.
        drawSignature(inkLayer, QRectF(sealCentre.x() - radius * 1.6, sealCentre.y() - radius * 0.45,
                                       radius * 2.2, radius * 0.9), random);
        drawRoundSeal(redLayer, sealCentre, radius,
                      QStringLiteral("奎尔米尔档案管理专用章"), ppm, random.uniform(-15, 15));
        drawBoxStamp(blueLayer,
                     QPointF(body.left() + body.width() * random.uniform(0.18, 0.3), body.top() + body.height() * 0.9),
                     QSizeF(46 * ppm * std::min(textScale, 1.0), 20 * ppm * std::min(textScale, 1.0)),
                     {QStringLiteral("RECEIVED"), QStringLiteral("%1 MAR 2024").arg(random.integer(10, 28))}, ppm,
                     random.uniform(-8, 8));
        cv::Mat image(size.height(), size.width(), CV_8UC3, canvas.bits(), static_cast<std::size_t>(canvas.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(image, bgr, cv::COLOR_RGB2BGR);
        const cv::Mat signature = layerToMat(inkLayer), red = layerToMat(redLayer), blue = layerToMat(blueLayer);
        // Ink is laid on the BGR copy one layer at a time, and crossing strokes darken each other.
        // Each mask comes from its own layer, so a pixel where signature and seal overlap is set
        // in both. Words inside the seal and the stamp are not added to page.lines.
        layInk(bgr, signature, cv::Scalar(110, 40, 25), random, 1.0);
        layInk(bgr, blue, cv::Scalar(170, 70, 30), random, 0.95);
        layInk(bgr, red, cv::Scalar(45, 40, 215), random, 0.95);
        page.signatureMask = maskOf(signature);
        page.blueSealMask = maskOf(blue);
        page.redSealMask = maskOf(red);
        page.image = bgr;
        break;
    }
    }

    // An image already present means the sealed branch has ended the painter and made its own
    // conversion. For the other kinds the drawing is still in the canvas, and the page number can
    // be added.
    if (page.image.empty()) {
        if (spec.pageNumber > 0 && spec.kind != PageKind::IdCard) {
            // The area is 1.5 head heights high because centred needs a full line step of about
            // 1.32; a lower one would silently drop the number.
            setter.setArea(QRectF(typeArea.left(), typeArea.bottom() - headHeight * 1.2, typeArea.width(), headHeight * 1.5));
            setter.setFont(pageFont(family, 8.5 * textScale));
            setter.centred(QString::number(spec.pageNumber));
        }
        painter.end();
        cv::Mat image(size.height(), size.width(), CV_8UC3, canvas.bits(), static_cast<std::size_t>(canvas.bytesPerLine()));
        // image only wraps the canvas memory; the conversion writes into a new buffer owned by the
        // page, so the result stays valid when the canvas is destroyed.
        cv::cvtColor(image, page.image, cv::COLOR_RGB2BGR);
    }
    // Texture and light come last so that they affect paper, print and ink alike. They change
    // brightness only, so the recorded boxes, grid points and masks still match the image.
    addPaperTexture(page.image, random);
    if (spec.unevenLight) applyUnevenLight(page.image, spec.seed, 0.35, spec.gutterOnLeft);

    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        // The newline goes before each line except the first, so the text has none at the end.
        if (i) page.text += '\n';
        page.text += page.lines[i].text;
    }
    return page;
}

}  // namespace qm::scene
