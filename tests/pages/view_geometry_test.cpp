// The preview's view layouts and the zoom, fit and pan arithmetic of one view.
#include <gtest/gtest.h>

#include "pipeline/pages/view_geometry.h"

namespace qm {
namespace {

// With three views the first takes 40 percent of the width and the others 30 each: 400, 300 and
// 300 of 1000, starting at x = 10, 410 and 710. Two views share it equally, and a hidden view gets
// an empty rectangle.
TEST(PreviewLayout, SplitsTheAreaByTheShownViews) {
    const QRect area(10, 20, 1000, 600);
    struct Case {
        std::array<bool, 3> shown;
        std::array<QRect, 3> expected;
    };
    const Case cases[] = {
        {{true, true, true}, {QRect(10, 20, 400, 600), QRect(410, 20, 300, 600), QRect(710, 20, 300, 600)}},
        {{false, true, true}, {QRect(), QRect(10, 20, 500, 600), QRect(510, 20, 500, 600)}},
        {{false, true, false}, {QRect(), QRect(10, 20, 1000, 600), QRect()}},
        {{false, false, true}, {QRect(), QRect(), QRect(10, 20, 1000, 600)}},
        {{true, false, false}, {QRect(10, 20, 1000, 600), QRect(), QRect()}},
        {{false, false, false}, {QRect(), QRect(), QRect()}},
    };
    for (const Case& c : cases) EXPECT_EQ(PreviewViewRects(area, c.shown), c.expected);
    // Odd widths leave no gap: the last view takes the remainder.
    const auto odd = PreviewViewRects(QRect(0, 0, 1001, 10), {true, true, true});
    // QRect::right() is the last column inside, so a width of 1001 from 0 ends at 1000.
    EXPECT_EQ(odd[2].right(), 1000);
    EXPECT_EQ(odd[1].left(), odd[0].right() + 1);
}

// Both ratios, 800/4608 and 600/3456, are the same, so the fitted picture fills the view exactly.
// The needed long side is the one on screen: 800 when fitted, 4608 at scale 1.
TEST(ViewZoom, FitsCentresAndShowsSourcePixelsOneToOne) {
    ViewZoom zoom;
    zoom.SetView({800, 600});
    zoom.SetPicture({4608, 3456});
    EXPECT_TRUE(zoom.Fitted());
    EXPECT_DOUBLE_EQ(zoom.Scale(), 800.0 / 4608);
    EXPECT_EQ(zoom.PictureRect().toRect(), QRect(0, 0, 800, 600));
    EXPECT_EQ(zoom.NeededLongSide(), 800);

    zoom.SrcSizeShow();
    EXPECT_DOUBLE_EQ(zoom.Scale(), 1.0);
    EXPECT_EQ(zoom.NeededLongSide(), 4608);
    EXPECT_EQ(zoom.PictureRect().size().toSize(), QSize(4608, 3456));
    EXPECT_EQ(zoom.PictureRect().center().toPoint(), QPoint(400, 300));

    zoom.FitableShow();
    EXPECT_TRUE(zoom.Fitted());
    EXPECT_EQ(zoom.PictureRect().toRect(), QRect(0, 0, 800, 600));
}

TEST(ViewZoom, PanStopsAtThePictureEdgesAndSmallPicturesStayCentred) {
    ViewZoom zoom;
    zoom.SetView({400, 300});
    zoom.SetPicture({1000, 1000});
    zoom.SrcSizeShow();
    // At scale 1 the picture is larger than the view both ways, so it can be dragged only until
    // its edge meets the view's edge.
    zoom.Pan({10000, 10000});  // drag far right and down: the top left corner shows
    EXPECT_EQ(zoom.PictureRect().topLeft().toPoint(), QPoint(0, 0));
    zoom.Pan({-10000, -10000});
    EXPECT_EQ(zoom.PictureRect().bottomRight().toPoint(), QPoint(400, 300));

    zoom.SetPicture({100, 50});
    zoom.SrcSizeShow();
    // This picture is smaller than the view in both directions, so the pan has no effect and its
    // centre stays at (200, 150).
    zoom.Pan({37, -12});
    EXPECT_EQ(zoom.PictureRect().center().toPoint(), QPoint(200, 150));
}

TEST(ViewZoom, ZoomStepsAreInverseAndBounded) {
    ViewZoom zoom;
    zoom.SetView({400, 300});
    zoom.SetPicture({2000, 1500});
    zoom.SrcSizeShow();
    zoom.ZoomIn();
    zoom.ZoomOut();
    // A step in and a step out multiply to 1 only within rounding, hence the small tolerance. At
    // the limits the scale is set to the bound itself and can be compared directly.
    EXPECT_NEAR(zoom.Scale(), 1.0, 1e-12);
    for (int i = 0; i < 100; ++i) zoom.ZoomIn();
    EXPECT_DOUBLE_EQ(zoom.Scale(), ViewZoom::kMaxScale);
    for (int i = 0; i < 100; ++i) zoom.ZoomOut();
    EXPECT_DOUBLE_EQ(zoom.Scale(), ViewZoom::kMinScale);
}

}  // namespace
}  // namespace qm
