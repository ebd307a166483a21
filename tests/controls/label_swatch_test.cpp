/*
 * Checks the text labels and colour swatches by their reported colours and by single rendered
 * pixels. Pointer state comes from the helpers' synthetic events, so a hovered control needs no
 * real pointer. Positions are picked right at the edges of a bar, ring or shape, so a change of
 * one pixel in its size makes a test fail. The link test diverts https addresses to a local
 * object, so no browser starts.
 */
#include "control_test_support.h"

#include "controls/static_label.h"
#include "controls/swatch.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::PixelAt;

TEST(ColorModeLabelTest, TextColourFollowsHoverAndCheck) {
    test::EnsureApplication();
    struct Case { bool hovered, checked; QColor expected; };
    // Checked wins over hovered: both checked rows expect green. Hover only turns the grey of an
    // unchecked label to black.
    const Case cases[] = {{false, false, QColor(128, 128, 128)},
                          {false, true, QColor(0, 255, 0)},
                          {true, false, QColor(0, 0, 0)},
                          {true, true, QColor(0, 255, 0)}};
    for (const Case& c : cases) {
        FStatic_ColorMode label;
        label.resize(80, 24);
        if (c.hovered) test::MoveMouse(&label, {5, 5});
        label.setChecked(c.checked);
        EXPECT_EQ(label.CurrentColor(), c.expected) << c.hovered << c.checked;
    }
}

TEST(ColorModeLabelTest, CheckedShowsABarAndAClickChecksIt) {
    test::EnsureApplication();
    FStatic_ColorMode label;
    label.resize(80, 24);
    label.SetText("colorMode");
    EXPECT_EQ(PixelAt(&label, {1, 23}).alpha(), 0) << "no bar while unchecked";

    test::PressLeft(&label, {5, 5});
    test::ReleaseLeft(&label, {5, 5});
    ASSERT_TRUE(label.isChecked());
    // A second press would uncheck a toggling control; this one stays checked.
    test::PressLeft(&label, {5, 5});
    EXPECT_TRUE(label.isChecked()) << "behaves as a radio control";
    // The label is 24 high, so its last three rows are 21 to 23, and row 20 is the first one that
    // has to stay clear.
    for (int y : {21, 22, 23}) EXPECT_EQ(PixelAt(&label, {1, y}), QColor(0, 255, 0)) << y;
    EXPECT_EQ(PixelAt(&label, {1, 20}).alpha(), 0) << "the bar is 3 pixels high";
}

TEST(StateColorLabelTest, HoverColourWhileHovered) {
    test::EnsureApplication();
    FStatic_withStateColor label;
    label.resize(60, 20);
    EXPECT_EQ(label.CurrentColor(), QColor(128, 128, 128));
    test::MoveMouse(&label, {3, 3});
    EXPECT_EQ(label.CurrentColor(), QColor(0, 0, 0));
    // The resting colour comes first, the hover colour second. The label is still hovered, so the
    // new hover colour has to apply at once, without another move.
    label.SetColors(Qt::white, Qt::yellow);
    EXPECT_EQ(label.CurrentColor(), QColor(Qt::yellow));
    test::LeaveWidget(&label);
    EXPECT_EQ(label.CurrentColor(), QColor(Qt::white));
}

// Height of the drawn text: rows that hold any opaque pixel.
int inkRows(const QImage& image) {
    // A row counts once, however many pixels it holds, and the gaps between lines do not count.
    // The result therefore grows with the number of lines, not with their spacing.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(StaticLabelTest, SingleLineElidesAndMultiLineWraps) {
    test::EnsureApplication();
    FStatic label;
    EXPECT_EQ(label.text(), "FStatic");
    // Too narrow for the sentence, but high enough for several wrapped lines.
    label.resize(90, 120);
    label.SetLabelFont("Tahoma", 10, false);
    label.SetText("a long message that cannot fit on one line of this label");
    const int singleRows = inkRows(test::Render(&label));
    label.SetSingleLine(false);
    const int wrappedRows = inkRows(test::Render(&label));
    EXPECT_GT(singleRows, 0);
    // More than twice the rows of one line means at least three lines, allowing for lines with
    // fewer tall letters.
    EXPECT_GT(wrappedRows, 2 * singleRows) << "word-wrapped over several lines";
}

// A class with Q_OBJECT in a source file needs the .moc include at the end of that file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(StaticLabelTest, LinkLabelOpensItsTextOnRelease) {
    test::EnsureApplication();
    UrlCatcher catcher;
    // Qt looks the slot up by its name at run time, so renaming open() would still compile but
    // catch nothing.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    FStatic label;
    label.resize(200, 20);
    label.SetText("https://example.org/help");
    test::PressLeft(&label, {3, 3});
    test::ReleaseLeft(&label, {3, 3});
    EXPECT_TRUE(catcher.opened.isEmpty()) << "a plain label opens nothing";

    label.SetLink(true);
    test::PressLeft(&label, {3, 3});
    EXPECT_TRUE(catcher.opened.isEmpty()) << "opens on release, not on press";
    test::ReleaseLeft(&label, {3, 3});
    // Has to stop the test on failure, since first() on an empty list is invalid.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl("https://example.org/help"));
    // The handler refers to the local catcher, so it is withdrawn before catcher goes out of
    // scope.
    QDesktopServices::unsetUrlHandler("https");
}

TEST(SwatchTest, ColourFillsInsideARingThatLightsWhenHoveredOrSelected) {
    test::EnsureApplication();
    struct Case { bool hovered, selected; bool ring; };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        FClr swatch;
        swatch.resize(20, 20);
        swatch.SetColor(QColor(0, 0, 255));
        if (c.hovered) test::MoveMouse(&swatch, {5, 5});
        swatch.SetSelected(c.selected);
        EXPECT_EQ(PixelAt(&swatch, {10, 10}), QColor(0, 0, 255));
        // The ring is one pixel wide: (1, 1) already belongs to the fill, while (0, 0) is ring
        // when lit and transparent otherwise.
        EXPECT_EQ(PixelAt(&swatch, {1, 1}), QColor(0, 0, 255));
        const QColor corner = PixelAt(&swatch, {0, 0});
        if (c.ring) EXPECT_EQ(corner, FClr::HighlightColor()) << c.hovered << c.selected;
        else EXPECT_EQ(corner.alpha(), 0);
    }
}

TEST(SwatchTest, ShapeSwatchDrawsEllipseOrRectangle) {
    test::EnsureApplication();
    // 7 is not one of the two named shapes and is expected to draw as a rectangle.
    for (int shape : {int(FXinZhuang::ShapeEllipse), int(FXinZhuang::ShapeRectangle), 7}) {
        FXinZhuang swatch;
        swatch.resize(30, 30);
        swatch.SetColor(QColor(255, 0, 0));
        swatch.SetShape(shape);
        const QRect inner = FXinZhuang::ShapeRect(swatch.rect());
        // 5 pixels are left free on each side: 30 - 2 * 5 = 20.
        EXPECT_EQ(inner, QRect(5, 5, 20, 20));
        EXPECT_EQ(PixelAt(&swatch, {15, 15}), QColor(255, 0, 0)) << shape;
        // The shape's corner: covered by a rectangle, ground colour beside an ellipse.
        const QColor corner = PixelAt(&swatch, inner.topLeft());
        // An ellipse touches its bounding box only at the middle of each side, so the corner (5,
        // 5) tells the two shapes apart.
        EXPECT_EQ(corner, shape == FXinZhuang::ShapeEllipse ? FXinZhuang::GroundColor() : QColor(255, 0, 0)) << shape;
        EXPECT_EQ(PixelAt(&swatch, {3, 3}), FXinZhuang::GroundColor()) << "ground between frame and shape";
    }
}

}  // namespace
}  // namespace qm

#include "label_swatch_test.moc"
