/*
 * Checks two sets of rules of the main window without creating one: which messages it accepts in a
 * given state, and where its parts lie for a given client size. Both are plain functions of their
 * input, so a test fills a structure, calls the function and compares the result.
 */
#include <gtest/gtest.h>

#include "app/view/main_layout.h"
#include "app/view/message_gate.h"

using namespace qm;

TEST(MessageGate, HardwareKeyAndCameraMessagesFollowBrowseFlagAndRecording) {
    struct Case {
        AppMessage message;
        bool browse;
        int mode;
        bool accepted;
    };
    // The browse flag and the view mode count separately: a still from the device is refused in
    // ViewScan once the flag is set, and in ViewRecording without it. Progress and page-turning
    // messages pass while browsing.
    const Case cases[] = {
        {MsgTakePicture, false, ViewScan, true},      {MsgTakePicture, true, ViewBrowse, false},
        {MsgTakePicture, false, ViewRecording, true}, {MsgStillFromDevice, false, ViewScan, true},
        {MsgStillFromDevice, false, ViewRecording, false}, {MsgStillFromDevice, true, ViewScan, false},
        {MsgStartRecording, true, ViewBrowse, false}, {MsgStopRecording, false, ViewRecording, true},
        {MsgZoomIn, false, ViewScan, true},           {MsgZoomOut, false, ViewRecording, false},
        {MsgZoomIn, true, ViewBrowse, false},         {MsgOcrProgress, true, ViewBusy, true},
        {MsgNextPage, true, ViewBrowse, true},        {MsgStillAppend, false, ViewScan, false},
    };
    for (const Case& c : cases) {
        ViewState state;
        state.browseFlag = c.browse;
        state.viewMode = c.mode;
        EXPECT_EQ(MainWindowAccepts(c.message, state), c.accepted) << c.message << " browse " << c.browse << " mode " << c.mode;
    }
}

TEST(MainLayout, ScanAndBrowseGeometry) {
    LayoutInput in;
    in.client = QSize(1600, 1000);
    in.zoomBarHeight = 40;
    in.switchButton = QSize(100, 30);
    in.operatorPanel = QSize(400, 60);
    const MainLayout scan = ComputeMainLayout(in);
    EXPECT_EQ(scan.tree, QRect(0, 45, 270, 1000 - 45 - 91));
    EXPECT_EQ(scan.pageList, QRect(1600 - 290, 45, 290, 864));
    EXPECT_EQ(scan.centre.left(), 271);
    // The page list starts at 1310 and QRect::right() is inclusive, so the centre ends at 1308 and
    // column 1309 stays free, like column 270 beside the tree.
    EXPECT_EQ(scan.centre.right(), 1600 - 290 - 2);
    EXPECT_EQ(scan.cameraSettings.width(), 245);
    EXPECT_EQ(scan.camera.left(), scan.cameraSettings.right() + 1);
    EXPECT_EQ(scan.camera.right(), scan.centre.right());
    EXPECT_EQ(scan.zoomBar.top(), scan.camera.bottom() + 1);
    EXPECT_EQ(scan.zoomBar.bottom(), scan.centre.bottom());
    EXPECT_EQ(scan.zoomBar.width(), scan.camera.width());
    // The switch sits centred over the camera view, 1 pixel above it.
    EXPECT_EQ(scan.switchButton.bottom(), scan.camera.top() - 2);
    // Centres are whole pixels, so an odd difference in width can shift them by one.
    EXPECT_LE(std::abs(scan.switchButton.center().x() - scan.camera.center().x()), 1);
    // The operator panel is centred in the 90-pixel strip under the zoom bar.
    EXPECT_EQ(scan.operatorPanel.top() - (scan.zoomBar.bottom() + 1), (90 - 60) / 2);
    EXPECT_LE(std::abs(scan.operatorPanel.center().x() - scan.zoomBar.center().x()), 1);

    // The same input is changed further from here on, so the assist layout below still has the
    // tree hidden and the browse flag set.
    in.treeHidden = true;
    in.browseFlag = true;
    in.toolPanelWidth = 200;
    const MainLayout browse = ComputeMainLayout(in);
    // A hidden tree keeps a strip of columns 0 to 2; column 3 is the gap, and the preview begins
    // at 4.
    EXPECT_EQ(browse.tree.width(), 3);
    EXPECT_EQ(browse.preview.left(), 4);
    EXPECT_EQ(browse.preview.right() + 200, browse.centre.right());
    EXPECT_EQ(browse.toolPanel.left(), browse.preview.right() + 1);
    EXPECT_EQ(browse.switchButton.bottom(), browse.preview.top() - 2);

    in.assistMode = true;
    in.toolPanelWidth = 0;
    const MainLayout assist = ComputeMainLayout(in);
    // In assist mode the preview covers the full width, from the tree's left edge to the page
    // list's right edge.
    EXPECT_EQ(assist.preview.left(), assist.tree.left());
    EXPECT_EQ(assist.preview.right(), assist.pageList.right());
}
