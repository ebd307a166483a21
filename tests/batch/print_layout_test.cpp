// Where the print dialog and the batch print put a picture on the sheet.
#include <gtest/gtest.h>

#include "jobs/batch/print_layout.h"

namespace qm {
namespace {

void ExpectRect(const QRectF& actual, const QRectF& expected, const char* what) {
    EXPECT_NEAR(actual.left(), expected.left(), 0.01) << what;
    EXPECT_NEAR(actual.top(), expected.top(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

TEST(PrintLayout, PaperTableAndPrinterPixels) {
    const auto& papers = PrintPapers();
    ASSERT_EQ(papers.size(), 5u);
    EXPECT_STREQ(papers[kDefaultPrintPaperRow].text, "A4 (210mm\u00d7297mm)");
    EXPECT_EQ(papers[3].itemData, 4);  // B4 keeps its list data although 3 is unused
    // A4 at 600 dpi: 210 mm * 600 / 25.4 = 4960.6, truncated; landscape swaps.
    EXPECT_EQ(PagePixels(papers[1], false, 600, 600), QSize(4960, 7015));
    EXPECT_EQ(PagePixels(papers[1], true, 600, 300), QSize(7015, 2480));
}

TEST(PrintLayout, ScalingModesAndAlignments) {
    // A sheet of 1000 x 2000 printer pixels shown in a 500 x 500 target: the sheet is
    // 250 x 500 at x 125, a quarter of a target pixel per printer pixel.
    const QRectF target(0, 0, 500, 500);
    const QSize sheet(1000, 2000);
    struct Case {
        const char* what;
        QSize image;
        PrintChoice choice;
        QRectF drawn;
        QRect source;
    };
    const Case cases[] = {
        {"fit, centred", {400, 200}, {1, false, 1, 1, PrintFit}, {125, 187.5, 250, 125}, {0, 0, 400, 200}},
        {"fit, left top", {400, 200}, {1, false, 0, 0, PrintFit}, {125, 0, 250, 125}, {0, 0, 400, 200}},
        {"fill stretches", {400, 200}, {1, false, 1, 1, PrintFill}, {125, 0, 250, 500}, {0, 0, 400, 200}},
        // Smaller than the sheet: one picture pixel per printer pixel, then moved to the edges.
        {"image size, centred", {200, 100}, {1, false, 1, 1, PrintImageSize}, {225, 237.5, 50, 25}, {0, 0, 200, 100}},
        {"image size, right bottom", {200, 100}, {1, false, 2, 2, PrintImageSize}, {325, 475, 50, 25}, {0, 0, 200, 100}},
        {"image size, left top", {200, 100}, {1, false, 0, 0, PrintImageSize}, {125, 0, 50, 25}, {0, 0, 200, 100}},
        // Wider than the sheet: cut to the sheet's width from the left, kept inside it.
        {"image size, cut", {3000, 100}, {1, false, 1, 1, PrintImageSize}, {125, 237.5, 250, 25}, {0, 0, 1000, 100}},
    };
    for (const Case& c : cases) {
        const PrintPlacement placement = LayoutImage(target, c.image, sheet, c.choice);
        ExpectRect(placement.page, {125, 0, 250, 500}, c.what);
        ExpectRect(placement.drawn, c.drawn, c.what);
        EXPECT_EQ(placement.source, c.source) << c.what;
    }
}

TEST(PrintLayout, LandscapeA4WithAPortraitPictureFillsTheHeight) {
    const QSize sheet = PagePixels(PrintPapers()[1], true, 300, 300);  // 3507 x 2480
    const QRectF target(0, 0, sheet.width(), sheet.height());
    for (const int horizontal : {0, 1, 2}) {
        const PrintPlacement p = LayoutImage(target, {1000, 2000}, sheet, {1, true, horizontal, 1, PrintFit});
        EXPECT_NEAR(p.drawn.height(), 2480, 0.01);
        EXPECT_NEAR(p.drawn.width(), 1240, 0.01);
        const double left[] = {0, (3507 - 1240) / 2.0, 3507 - 1240};
        EXPECT_NEAR(p.drawn.left(), left[horizontal], 0.01) << horizontal;
    }
}

TEST(PrintLayout, NothingIsPlacedWithoutAPrinterOrAPicture) {
    EXPECT_TRUE(LayoutImage({0, 0, 100, 100}, {10, 10}, {0, 0}, {}).Empty());
    EXPECT_TRUE(LayoutImage({0, 0, 100, 100}, {0, 0}, {100, 100}, {}).Empty());
}

TEST(PrintLayout, BatchSheetFitsLargePicturesAndCentresSmallOnes) {
    const QRectF area(0, 0, 2100, 2970);
    ExpectRect(FitOnSheet({4200, 2970}, area), {0, 742.5, 2100, 1485}, "wide picture");
    ExpectRect(FitOnSheet({1000, 3000}, area), {555, 0, 990, 2970}, "tall picture");
    ExpectRect(FitOnSheet({100, 200}, area), {1000, 1385, 100, 200}, "small picture");
    EXPECT_TRUE(FitOnSheet({0, 10}, area).isEmpty());
}

}  // namespace
}  // namespace qm
