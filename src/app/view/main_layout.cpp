/*
 * Computes the panel rectangles from the input alone and moves no widget itself. The order
 * matters: the tree and the page list fix the centre, the centre fixes the preview and camera
 * areas, and the switch and the operator panel hang on those.
 */
#include "app/view/main_layout.h"

namespace qm {

MainLayout ComputeMainLayout(const LayoutInput& in) {
    using namespace layout;
    MainLayout out;
    const int top = kTreeTop;
    const int height = in.client.height() - kTreeTop - kPanelsBottomGap;
    const int treeWidth = in.treeHidden ? kTreeCollapsedWidth : in.treeWidth;
    out.tree = QRect(0, top, treeWidth, height);
    out.pageList = QRect(in.client.width() - kPageListWidth, top, kPageListWidth, height);

    // Between the tree's right edge + 1 and the page list's left edge - 1.
    const int centreLeft = out.tree.right() + 2;
    // QRect::right() is left + width - 1: a tree 270 wide ends at 269, so the centre starts at
    // 271. With a client 1100 wide the page list starts at 810 and the centre ends at 808.
    const int centreRight = out.pageList.left() - 2;
    out.centre = QRect(QPoint(centreLeft, top), QPoint(centreRight, top + height - 1));

    QRect previewArea = out.centre;
    if (in.toolPanelWidth > 0) {
        // With the centre ending at 808 and a tool panel of 200, the preview ends at 608 and the
        // panel covers 609 to 808.
        previewArea.setRight(out.centre.right() - in.toolPanelWidth);
        out.toolPanel = QRect(previewArea.right() + 1, top, in.toolPanelWidth, height);
    }
    out.preview = in.assistMode ? QRect(QPoint(out.tree.left(), top), QPoint(out.pageList.right(), out.centre.bottom()))
                                : previewArea;

    out.cameraSettings = QRect(out.centre.left(), top, kCameraSettingsWidth, height);
    out.camera = QRect(QPoint(out.cameraSettings.right() + 1, top),
                       QPoint(out.centre.right(), out.centre.bottom() - in.zoomBarHeight));
    out.zoomBar = QRect(out.camera.left(), out.camera.bottom() + 1, out.camera.width(), in.zoomBarHeight);

    // The switch sits centred over the visible view, its bottom 1 pixel above the view's top.
    const QRect& view = in.browseFlag ? out.preview : out.camera;
    out.switchButton = QRect(view.left() + (view.width() - in.switchButton.width()) / 2,
                             view.top() - 1 - in.switchButton.height(), in.switchButton.width(),
                             in.switchButton.height());

    // The operator panel: centred under the zoom bar, in the strip below it.
    const int stripTop = out.zoomBar.bottom() + 1;
    const int stripHeight = kOperatorStrip;
    out.operatorPanel = QRect(out.zoomBar.left() + (out.zoomBar.width() - in.operatorPanel.width()) / 2, stripTop + (stripHeight - in.operatorPanel.height()) / 2, in.operatorPanel.width(),
                              in.operatorPanel.height());
    return out;
}

}  // namespace qm
