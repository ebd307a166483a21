// The generated skin holds every picture the program's windows ask for, and each one
// decodes with sizes its control can use.

#include "controls/common_api.h"
#include "controls/scroll_bar.h"
#include "controls/tree_scroll_bar.h"
#include "control_test_support.h"

#include <QImageReader>
#include <gtest/gtest.h>

namespace qm {
namespace {

// QM_SKIN_DIR must be defined by the build as a string literal, because it is joined to the slash
// at compile time.
QString skinFile(const QString& relative) { return QStringLiteral(QM_SKIN_DIR "/") + relative; }

// A missing file and one that cannot be decoded both give a null image, so callers need a single
// check. For an animated picture this reads the first frame.
QImage readSkin(const QString& relative) { return QImageReader(skinFile(relative)).read(); }

// Builds names without touching the disk. The folder comes without a trailing slash.
QStringList fourStates(const QString& folder) {
    return {folder + "/normal.png", folder + "/hover.png", folder + "/down.png", folder + "/disabled.png"};
}

TEST(SkinTest, EveryNamedPictureExistsAndDecodes) {
    test::EnsureApplication();
    QStringList required = {
        "SystemButton/close_normal.png", "SystemButton/close_hover.png", "SystemButton/close_down.png",
        "SystemButton/close_normal_2.png", "SystemButton/close_hover_2.png", "SystemButton/close_down_2.png",
        "StartScan/normalScan.png", "MainHome/normalScan.png",
        "Switch/show.png", "Switch/hide.png", "Switch/hover_show.png", "Switch/hover_hide.png",
        "showmode/left/normal_sel.png", "showmode/left/down_sel.png", "showmode/right/normal_sel.png", "showmode/right/down_sel.png",
        "CheckAll/normal.png", "CheckAll/hover.png", "CheckAll/normal_sel.png", "CheckAll/hover_sel.png",
        "CheckAll/disabled.png", "CheckAll/disabled_sel.png",
        "ListBoxView/ListView/normal.png", "ListBoxView/ListView/sel.png", "ListBoxView/ListView/hover.png",
        "ListBoxView/ThumbnailView/normal.png", "ListBoxView/ThumbnailView/sel.png", "ListBoxView/ThumbnailView/hover.png",
        "ListBox/ItemSelect.png", "ListBox/ItemHover.png", "ListBox/ItemNormal.png", "ListBox/back.png",
        "CheckBox-Big/Normal.png", "CheckBox-Big/Normal_selected.png", "CheckBox-Big/hover.png", "CheckBox-Big/Down_selected.png",
        "deleteItem/delete_normal.png", "deleteItem/delete_hover.png", "deleteItem/delete_down.png", "deleteItem/delete_disabled.png",
        "ScrollBar/Vscroll.bmp", "bg/bg_small.png", "bg/bg.png", "tooltip/light.png", "tooltip/warning.png",
        "loading/loading.gif", "startup/Startup.jpg", "Flat/Loading.jpg", "Flat/Fail.jpg",
        "OperatorPanel/OperatorPanel.png", "BatchProcess/BatchProcess.png", "logo.ico"};
    // These are folders with one file per state. SystemButton/close/normal.png is a different file
    // from SystemButton/close_normal.png in the list above, and both are required.
    for (const char* folder :
         {"SystemButton/close", "SystemButton/min", "SystemButton/option", "SystemButton/max", "SystemButton/restore",
          "StartScan", "MainHome", "SwitchBrownAndCamera", "FrontAfterImage/FrontImage", "FrontAfterImage/AfterImage",
          "Zoom/ZoomIn", "Zoom/ZoomOut", "FitFrame", "SourceImageSize", "rotate/left", "rotate/right", "rotate/ex",
          "SourceImage", "curve/new", "pen", "crop", "AssistFunction/AdjustAfterFlat", "AssistFunction/Manual", "AutoFlat",
          "AssistFunction/AssistMode", "redo", "undo", "showmode/right", "showmode/left", "ocr", "print",
          "Move/toTop", "Move/up", "Move/down", "Move/toBottom", "LoadFiles", "Remove", "export", "export/exportAll",
          "export/exportPart", "Button"}) {
        required += fourStates(folder);
    }
    // The names come from the bar class itself, so a new piece is checked here as soon as
    // PieceCount and PieceFile know it.
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal})
        for (int piece = 0; piece < CScrollBarEx::PieceCount; ++piece) required += CScrollBarEx::PieceFile(orientation, piece);
    for (const char* folder : {"CheckBox", "RadioButton"})
        for (const char* state : {"unchecked", "checked", "unchecked_hover", "checked_hover", "disabled"})
            required += QString("%1/%2.png").arg(folder, state);

    // EXPECT rather than ASSERT lets the loop go on, so one run names all the pictures that are
    // missing or broken.
    for (const QString& file : required) EXPECT_FALSE(readSkin(file).isNull()) << file.toStdString();
}

// The normal picture sets the size and the other three must match it. Unreadable pictures would
// all have the same empty size, so their existence rests on the test above.
TEST(SkinTest, StatesOfOneButtonShareTheirSize) {
    test::EnsureApplication();
    for (const char* folder : {"StartScan", "rotate/left", "Move/up", "SystemButton/close", "Button"}) {
        const QSize size = readSkin(QString(folder) + "/normal.png").size();
        for (const QString& file : fourStates(folder)) EXPECT_EQ(readSkin(file).size(), size) << file.toStdString();
    }
}

TEST(SkinTest, PicturesFitTheirControls) {
    test::EnsureApplication();
    const QImage strip = readSkin("ScrollBar/Vscroll.bmp");
    // A null image has width and height 0, which would pass both remainder checks, so the test
    // stops here first.
    ASSERT_FALSE(strip.isNull());
    // The bar cuts the strip into five columns and four rows. A remainder would mean cells that do
    // not line up with the pictures; 65 pixels give five columns of 13.
    EXPECT_EQ(strip.width() % 5, 0);
    EXPECT_EQ(strip.height() % 4, 0);
    EXPECT_EQ(strip.width() / 5, 13) << "the page list's bar is 13 pixels wide";
    // The thumb has a cap at each end, so a cell needs at least 2 × 5 = 10 rows.
    EXPECT_GE(strip.height() / 4, 10) << "room for the 5-pixel thumb caps";

    const QImage background = readSkin("bg/bg_small.png");
    // The bottom corners are squares of the bottom margin; the edges between need pixels.
    EXPECT_GT(background.width(), 2 * kDialogBackgroundMargins.bottom());
    // The top corners are as wide as the side margins, unlike the bottom ones, so the width has to
    // satisfy both conditions. The comparisons are strict because at equality no pixel would be
    // left to stretch.
    EXPECT_GT(background.width(), kDialogBackgroundMargins.left() + kDialogBackgroundMargins.right());
    EXPECT_GT(background.height(), kDialogBackgroundMargins.top() + kDialogBackgroundMargins.bottom());

    QImageReader gif(skinFile("loading/loading.gif"));
    // Counts frames, since a still picture would decode just as well in the test for existence.
    EXPECT_GT(gif.imageCount(), 4) << "the loading picture is animated";
    EXPECT_GT(gif.nextImageDelay(), 0);

    FScrollBar bar(Qt::Vertical);
    // Passes the path instead of the decoded strip, so the bar's own loading and its demands on
    // the cells are tested with the real file.
    EXPECT_TRUE(bar.LoadSkin(skinFile("ScrollBar/Vscroll.bmp")));
}

}  // namespace
}  // namespace qm
