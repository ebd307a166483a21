#pragma once

#include <QRect>
#include <QSize>

namespace qm {

// Fixed measures of the main window.
namespace layout {
constexpr int kTreeTop = 45;          // panels start this far below the top
constexpr int kPanelsBottomGap = 91;  // and end this far above the bottom
constexpr int kTreeWidth = 270;
constexpr int kTreeCollapsedWidth = 3;
constexpr int kPageListWidth = 290;
constexpr int kCameraSettingsWidth = 245;
constexpr int kOperatorStrip = 90;
constexpr int kNormalWidth = 1100;
constexpr int kNormalHeight = 700;
constexpr int kResizeGrip = 10;
}  // namespace layout

struct LayoutInput {
    QSize client;
    bool treeHidden = false;
    int treeWidth = layout::kTreeWidth;
    bool browseFlag = false;
    bool assistMode = false;       // view mode 2: the preview spans tree and page list
    int toolPanelWidth = 0;        // watermark / tone / fill-hole panel beside the preview
    int zoomBarHeight = 40;
    QSize switchButton{120, 28};   // the browse/camera switch, sized to its picture
    QSize operatorPanel{600, 70};  // the scan operator panel
};

struct MainLayout {
    QRect tree, pageList, centre;
    QRect preview, toolPanel;
    QRect cameraSettings, camera, zoomBar;
    QRect switchButton, operatorPanel;
};

// Places the panels of the main window (initialisation, resize, tree toggle, view switch).
MainLayout ComputeMainLayout(const LayoutInput& in);

}  // namespace qm
