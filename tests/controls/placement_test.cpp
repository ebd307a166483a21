/*
 * Checks picture placement, nine-part drawing, picture loading and buffered painting by their
 * results: rectangles, single pixels and file sizes. The drawing tests paint in an inner scope and
 * read the target after it, because leaving the scope ends the painter or hands the buffer over.
 * Tests that touch pixmaps or painters call EnsureApplication first, since QPixmap needs a GUI
 * application; the placement cases are plain arithmetic and go without it.
 */
#include "control_test_support.h"

#include "controls/common_api.h"
#include "controls/mem_dc.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

struct PlacementCase {
    const char* what;
    QSize picture;
    QRect area;
    int mode;
    QRect expected;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PlacesPictureByMode) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(FCommonAPI::PlaceRect(c.picture, c.area, c.mode), c.expected) << c.what;
}

// Rounding depends on whether the picture is scaled. A 10 × 10 picture in 41 × 31 keeps its size,
// and the gaps of 31 and 21 are halved upwards to 16 and 11. A scaled picture halves its gap
// downwards: 200 × 50 becomes 100 × 25, which leaves 75 and gives y = 37; 120 × 10 becomes 60 × 5,
// which leaves 55 and gives y = 27.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlacementTest,
    ::testing::Values(
        PlacementCase{"stretch covers the area", {10, 10}, {5, 5, 40, 30}, PlacementStretch, {5, 5, 40, 30}},
        PlacementCase{"small picture is centred, odd gap rounds right", {10, 10}, {0, 0, 41, 31}, PlacementFit, {16, 11, 10, 10}},
        PlacementCase{"centre is offset by the area's origin", {10, 10}, {100, 50, 20, 20}, PlacementFit, {105, 55, 10, 10}},
        PlacementCase{"wide picture fits the width", {200, 50}, {0, 0, 100, 100}, PlacementFit, {0, 37, 100, 25}},
        PlacementCase{"tall picture fits the height", {50, 200}, {0, 0, 100, 100}, PlacementFit, {37, 0, 25, 100}},
        PlacementCase{"larger in one direction only is fitted", {120, 10}, {0, 0, 60, 60}, PlacementFit, {0, 27, 60, 5}},
        PlacementCase{"same size sits exactly", {60, 40}, {3, 4, 60, 40}, PlacementFit, {3, 4, 60, 40}}));

TEST(NinePartTest, CornersKeepTheirSizeAndEdgesStretch) {
    test::EnsureApplication();
    // A 20 × 20 picture: every one of the nine parts in its own colour, margins
    // left 2, top 6, right 3, bottom 4.
    QImage source(20, 20, QImage::Format_ARGB32);
    const QMargins m(2, 6, 3, 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Column 0 is x 0 to 1, column 2 is x 17 to 19 and column 1 lies between; rows split
            // at y 6 and 16 in the same way. Red and green then tell which part a target pixel
            // came from: (200, 100, 50) is the right edge.
            const int column = x < m.left() ? 0 : (x >= 20 - m.right() ? 2 : 1);
            const int row = y < m.top() ? 0 : (y >= 20 - m.bottom() ? 2 : 1);
            source.setPixelColor(x, y, QColor(column * 100, row * 100, 50));
        }
    }
    QImage target(100, 80, QImage::Format_ARGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        FCommonAPI::DrawNinePart(painter, QPixmap::fromImage(source), target.rect(), m);
    }
    const auto partAt = [&](int x, int y) { return target.pixelColor(x, y); };
    EXPECT_EQ(partAt(0, 0), QColor(0, 0, 50));        // top-left corner
    EXPECT_EQ(partAt(1, 5), QColor(0, 0, 50));
    EXPECT_EQ(partAt(2, 0), QColor(100, 0, 50));      // top edge starts after the left margin
    EXPECT_EQ(partAt(96, 5), QColor(100, 0, 50));     // and ends before the right one
    EXPECT_EQ(partAt(97, 0), QColor(200, 0, 50));     // top-right corner, 3 wide
    EXPECT_EQ(partAt(50, 40), QColor(100, 100, 50));  // centre stretched
    EXPECT_EQ(partAt(0, 40), QColor(0, 100, 50));     // left edge
    EXPECT_EQ(partAt(99, 40), QColor(200, 100, 50));  // right edge
    EXPECT_EQ(partAt(50, 76), QColor(100, 200, 50));  // bottom edge, 4 high
    // Row 75 still belongs to the centre, because the bottom margin of 4 covers rows 76 to 79.
    EXPECT_EQ(partAt(50, 75), QColor(100, 100, 50));
    // The bottom corners are bottom × bottom squares taken from the picture's corners.
    EXPECT_EQ(partAt(0, 79), QColor(0, 200, 50));
    EXPECT_EQ(partAt(99, 79), QColor(200, 200, 50));
}

TEST(NinePartTest, NullPictureDrawsNothing) {
    test::EnsureApplication();
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(Qt::blue);
    {
        QPainter painter(&target);
        FCommonAPI::DrawNinePart(painter, QPixmap(), target.rect(), {1, 1, 1, 1});
    }
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::blue));
}

TEST(LoadPictureTest, MissingOrCorruptFileGivesEmptyPicture) {
    test::EnsureApplication();
    EXPECT_TRUE(FCommonAPI::LoadPicture(test::PictureDir() + "/no-such.png").isNull());
    const QString corrupt = test::PictureDir() + "/corrupt.png";
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has the right ending and the first four bytes of a PNG signature but no image
    // behind them, so the loader has to notice that decoding failed.
    file.write("\x89PNG not really");
    // Closing flushes the bytes to disk before LoadPicture opens the same path.
    file.close();
    EXPECT_TRUE(FCommonAPI::LoadPicture(corrupt).isNull());
    EXPECT_EQ(FCommonAPI::LoadPicture(test::SolidPicture("load.png", {7, 5}, Qt::red)).size(), QSize(7, 5));
}

TEST(MemDCTest, BufferReachesTheTargetOnlyWhenCopiedOut) {
    test::EnsureApplication();
    for (bool copyOut : {true, false}) {
        QPixmap target(20, 20);
        target.fill(Qt::white);
        {
            // The buffer covers 5 to 14 in both directions. The three pixels read later are one
            // that was drawn, one outside the buffer and one inside it that stayed undrawn.
            FMemDC buffer(&target, QRect(5, 5, 10, 10), copyOut);
            EXPECT_FALSE(buffer.drawsDirectly());
            // Callers draw in target coordinates.
            buffer.painter().fillRect(QRect(5, 5, 4, 4), Qt::red);
        }
        const QImage image = target.toImage();
        EXPECT_EQ(image.pixelColor(6, 6), copyOut ? QColor(Qt::red) : QColor(Qt::white)) << copyOut;
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::white)) << "an undrawn buffer is transparent";
    }
}

TEST(MemDCTest, EmptyRectangleMeansTheWholeTarget) {
    test::EnsureApplication();
    QImage target(12, 9, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        FMemDC buffer(&target);
        EXPECT_EQ(buffer.rect(), QRect(0, 0, 12, 9));
        // The fill ends at (11, 8), the last pixel of the 12 × 9 target, so a buffer that came out
        // one pixel short would show.
        buffer.painter().fillRect(QRect(10, 7, 2, 2), Qt::blue);
    }
    EXPECT_EQ(target.pixelColor(11, 8), QColor(Qt::blue));
}

TEST(MemDCTest, PrinterIsDrawnOnDirectly) {
    test::EnsureApplication();
    // Declared before the printer so that it is destroyed after it; the folder must outlive the
    // object writing into it.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    {
        FMemDC buffer(&printer);
        EXPECT_TRUE(buffer.drawsDirectly());
        EXPECT_EQ(buffer.painter().device(), &printer) << "no screen-resolution buffer in between";
        buffer.painter().fillRect(QRect(0, 0, 100, 100), Qt::black);
    }
    // Read after the scope because the PDF is finished when painting ends. QFileInfo gives 0 for a
    // file that does not exist, so this also covers a page that was never written.
    EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 0);
}

}  // namespace
}  // namespace qm
