/*
 * Checks the arithmetic that places the preview in its window and lets the user zoom, pan and
 * select. PreviewView holds the window size, the frame size, the zoom and the position, so the
 * results of ZoomAbout and Pan depend on the calls before them. The slider, hit test, drag and cut
 * functions keep no state and are checked with fixed numbers. Expected values are mostly worked
 * out by hand from an 800 x 600 window.
 */
#include "pipeline/capture/preview_geometry.h"
#include "pipeline/capture/zoom_rule.h"

#include <gtest/gtest.h>

using namespace qm::capture;

namespace {

// With the default sizes the scale is 800 / 1920, so the frame is 800 x 450 and leaves 75 free
// above and below it.
PreviewView MakeView(QSizeF window = {800, 600}, QSizeF frame = {1920, 1080})
{
    PreviewView view;
    view.SetWindowSize(window);
    view.SetFrameSize(frame);
    return view;
}

}  // namespace

TEST(PreviewView, FitsKeepingTheAspect)
{
    const PreviewView view = MakeView();
    EXPECT_DOUBLE_EQ(view.ImageRect().width(), 800);
    EXPECT_DOUBLE_EQ(view.ImageRect().height(), 450);
    EXPECT_DOUBLE_EQ(view.ImageRect().top(), 75);  // centred vertically
    // The height limits here: 600 / 2000 is 0.3, so the width is 300 and (800 - 300) / 2 leaves
    // 250 on the left.
    const QRectF tall = FitRect({800, 600}, {1000, 2000});
    EXPECT_DOUBLE_EQ(tall.height(), 600);
    EXPECT_DOUBLE_EQ(tall.left(), 250);
}

TEST(PreviewView, ZoomStaysWithinOneAndSixteen)
{
    PreviewView view = MakeView();
    const QPointF centre(400, 300);
    // The result tells whether the zoom changed. It is 1 already, so the clamped request changes
    // nothing and gives false.
    EXPECT_FALSE(view.ZoomAbout(centre, 1 / 1.2));  // below 1 stays at 1
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    for (int i = 0; i < 40; ++i) view.ZoomAbout(centre, kWheelZoomStep);
    EXPECT_DOUBLE_EQ(view.Zoom(), 16.0);  // not exceeded
    EXPECT_FALSE(view.ZoomAbout(centre, kWheelZoomStep));
    EXPECT_DOUBLE_EQ(view.ImageRect().width(), 800 * 16);
    for (int i = 0; i < 40; ++i) view.ZoomAbout(centre, 1 / kWheelZoomStep);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    // Back at zoom 1 no sideways shift may remain from the zooming before.
    EXPECT_DOUBLE_EQ(view.ImageRect().left(), 0);
}

TEST(PreviewView, ZoomKeepsThePointUnderTheCursor)
{
    PreviewView view = MakeView();
    const QPointF cursor(300, 250);
    // Window x 300 is frame x 720. After two steps the frame is 1152 wide with its left edge at
    // -132, and (300 + 132) / 1152 * 1920 is 720 again.
    const QPointF before = view.WindowToFrame(cursor);
    ASSERT_TRUE(view.ZoomAbout(cursor, 1.2));
    ASSERT_TRUE(view.ZoomAbout(cursor, 1.2));
    const QPointF after = view.WindowToFrame(cursor);
    // Only x is compared. After the first step the frame is 540 high and gets centred at 30, which
    // moves frame y under the cursor from 420 to 440.
    EXPECT_NEAR(before.x(), after.x(), 1e-6);
    // Vertically the zoomed frame (648 high) is still centred... until it is taller.
    ASSERT_TRUE(view.ZoomAbout(cursor, 1.2));
    EXPECT_NEAR(view.WindowToFrame(cursor).x(), before.x(), 1e-6);
    // The two mappings must undo each other at the current zoom and position.
    const QPointF back = view.FrameToWindow(view.WindowToFrame(QPointF(123, 456)));
    EXPECT_NEAR(back.x(), 123, 1e-9);
    EXPECT_NEAR(back.y(), 456, 1e-9);
}

TEST(PreviewView, ClampingPullsEdgesBackAndCentresSmallAxes)
{
    PreviewView view = MakeView();
    // Zoom about a corner: the edge that would leave a gap is pulled back.
    view.ZoomAbout(QPointF(0, 0), 2.0);
    // At zoom 2 the frame is 1600 x 900. The scaled top edge would land at 150 and leave a gap, so
    // it is pulled back to 0.
    EXPECT_DOUBLE_EQ(view.ImageRect().left(), 0);
    EXPECT_DOUBLE_EQ(view.ImageRect().top(), 0);  // 900 high > 600
    view.Pan(QPointF(500, 500));
    EXPECT_DOUBLE_EQ(view.ImageRect().left(), 0);
    EXPECT_DOUBLE_EQ(view.ImageRect().top(), 0);
    // The far edges stop at the window's own right and bottom, which puts the frame's left at -800
    // and its top at -300.
    view.Pan(QPointF(-5000, -5000));
    EXPECT_DOUBLE_EQ(view.ImageRect().right(), 800);
    EXPECT_DOUBLE_EQ(view.ImageRect().bottom(), 600);
    // At zoom 1.2 the frame is 540 high in a 600 high window: that axis does not move.
    PreviewView small = MakeView();
    small.ZoomAbout(QPointF(400, 300), 1.2);
    const double top = small.ImageRect().top();
    small.Pan(QPointF(-50, 80));
    EXPECT_DOUBLE_EQ(small.ImageRect().top(), top);
    EXPECT_DOUBLE_EQ(small.ImageRect().top(), 30);
    // The zoom puts the left edge at 400 - 400 * 1.2 = -80. The pan of -50 applies in full, since
    // a frame 960 wide may go as far as -160.
    EXPECT_DOUBLE_EQ(small.ImageRect().left(), -80 - 50);
}

TEST(ZoomSlider, PowersOfOnePointTwoBothWays)
{
    EXPECT_DOUBLE_EQ(ZoomForSliderPosition(0), 1.0);
    EXPECT_NEAR(ZoomForSliderPosition(2), 1.44, 1e-12);
    EXPECT_DOUBLE_EQ(ZoomForSliderPosition(16), 16.0);  // 1.2^16 is about 18.5
    EXPECT_DOUBLE_EQ(ZoomForSliderPosition(40), 16.0);
    struct Case {
        double zoom;
        int position;
    } cases[] = {{1.0, 0}, {1.44, 2}, {1.2, 1}, {1.3, 2}, {16.0, 16}, {1.0 / 1.2, 0}, {100.0, 16}};
    // Positions between two steps round up: 1.3 lies about 1.44 steps above zoom 1 and gives 2. An
    // exact power such as 1.44 must still give its own step despite floating point error. Zooms
    // outside the range end at 0 or 16.
    for (const Case& c : cases) EXPECT_EQ(SliderPositionForZoom(c.zoom), c.position) << c.zoom;
    // Slider -> zoom -> slider returns the same position (no drift, no feedback loop).
    for (int n = 0; n <= 15; ++n) EXPECT_EQ(SliderPositionForZoom(ZoomForSliderPosition(n)), n) << n;
}

TEST(Tracker, HandlesAndDragging)
{
    // The right and bottom handles sit at 300 and 200, which is left plus width and top plus
    // height. QRect::right() and bottom() would give one less.
    const QRect box(100, 100, 200, 100);
    const QRect bounds(0, 0, 800, 600);
    struct Hit {
        QPoint p;
        int type;
    } hits[] = {{{100, 100}, kPointTopLeft}, {{300, 100}, kPointTopRight}, {{300, 200}, kPointBottomRight},
                {{100, 200}, kPointBottomLeft}, {{200, 100}, kPointTop},   {{300, 150}, kPointRight},
                {{200, 200}, kPointBottom},     {{100, 150}, kPointLeft},  {{150, 150}, kPointInside},
                {{50, 50}, kPointNone}};
    for (const Hit& h : hits) EXPECT_EQ(HitTest(box, h.p), h.type) << h.p.x() << "," << h.p.y();
    EXPECT_EQ(DragBox(box, kPointInside, {10, -20}, bounds), QRect(110, 80, 200, 100));
    // The box would start at -400; it is moved back to 0 with its size kept, not cut off.
    EXPECT_EQ(DragBox(box, kPointInside, {-500, 0}, bounds), QRect(0, 100, 200, 100));  // kept inside
    EXPECT_EQ(DragBox(box, kPointBottomRight, {50, 50}, bounds), QRect(100, 100, 250, 150));
    // A side handle follows one axis: the left edge goes from 100 to 70 and the 99 downwards is
    // ignored.
    EXPECT_EQ(DragBox(box, kPointLeft, {-30, 99}, bounds), QRect(70, 100, 230, 100));
    // The top edge moves from 100 to 250, past the bottom at 200. The two change places, which
    // leaves a box from 200 to 250.
    EXPECT_EQ(DragBox(box, kPointTop, {0, 150}, bounds), QRect(100, 200, 200, 50));  // crossing flips
    EXPECT_EQ(DragBox(box, kPointNone, {5, 5}, bounds), box);
}

TEST(Tracker, PickRules)
{
    const QRect image(0, 0, 600, 400);
    // Image and seal share the area from (550, 350) to the image's corner at (600, 400). The
    // tracker reaches (580, 380) and so covers part of it, which gives the last two cases their
    // different answers.
    const QRect seal(550, 350, 100, 100);  // partly outside the image
    const QRect tracker(500, 300, 80, 80);
    struct Case {
        bool trackerShown, sealShown;
        QPoint p;
        DragTarget target;
    } cases[] = {
        {false, false, {10, 10}, DragTarget::None},
        {true, false, {700, 700}, DragTarget::Tracker},
        {false, true, {10, 10}, DragTarget::Seal},
        {true, true, {10, 10}, DragTarget::Tracker},     // in image, outside seal
        {true, true, {620, 420}, DragTarget::Seal},      // outside image, in seal
        {true, true, {700, 10}, DragTarget::None},       // in neither
        {true, true, {560, 360}, DragTarget::Tracker},   // in both, in the tracker
        {true, true, {590, 390}, DragTarget::Seal},      // in both, outside the tracker
    };
    // With one box shown it gets the drag wherever the point is, even at (700, 700) outside the
    // image. The areas matter once both are shown.
    for (const Case& c : cases)
        EXPECT_EQ(PickDragTarget(c.trackerShown, c.sealShown, c.p, image, seal, tracker), c.target)
            << c.p.x() << "," << c.p.y();
}

TEST(Tracker, DefaultSizeLimitAndStillCut)
{
    // The default box lies 50 inside the image on each side, so 800 x 450 becomes 700 x 350.
    EXPECT_EQ(DefaultTracker(QRect(0, 75, 800, 450)), QRect(50, 125, 700, 350));
    // Both sides must reach 18; a long side does not make up for a short one.
    EXPECT_FALSE(TrackerLargeEnough(QRect(0, 0, 17, 100)));
    EXPECT_TRUE(TrackerLargeEnough(QRect(0, 0, 18, 18)));
    EXPECT_FALSE(TrackerLargeEnough(QRect(0, 0, 100, 5)));
    // The cut keeps the tracker's proportions in still pixels.
    const QRectF image(0, 75, 800, 450);
    const QRect tracker(100, 125, 400, 300);
    // The scale is 5.76 on both axes, as 4608 / 800 and 2592 / 450 agree. The tracker becomes 2304
    // x 1728 at (576, 288), with the 75 above the image taken off first.
    const QRect cut = TrackerCutInStill(tracker, image, QSize(4608, 2592));
    const double sx = 4608 / 800.0;
    EXPECT_NEAR(cut.width(), 400 * sx, 1.0);
    EXPECT_NEAR(cut.height(), 300 * sx, 1.0);
    EXPECT_NEAR(double(cut.width()) / cut.height(), 400.0 / 300.0, 0.005);
    EXPECT_NEAR(cut.left(), 100 * sx, 1.0);
    EXPECT_NEAR(cut.top(), 50 * sx, 1.0);
    // Clipped to the picture; outside it nothing.
    const QRect clipped = TrackerCutInStill(QRect(700, 25, 300, 200), image, QSize(4608, 2592));
    // The last column is 4607, because QRect::right() is left plus width minus one.
    EXPECT_EQ(clipped.right(), 4607);
    EXPECT_EQ(clipped.top(), 0);
    // This tracker ends at y 50, above the image that starts at 75, so nothing is left to cut.
    EXPECT_TRUE(TrackerCutInStill(QRect(0, 0, 50, 50), image, QSize(4608, 2592)).isEmpty());
}
