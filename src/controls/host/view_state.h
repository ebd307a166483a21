#pragma once

namespace qm {

// Which arrangement of panels the main window shows.
enum ViewMode : int {
    ViewBrowse = 0,      // tree, page list, batch panel and image preview
    ViewScan = 1,        // camera view, zoom bar, camera settings, scan operator panel
    ViewAssist = 2,      // full-width preview for manual correction
    ViewRecording = 3,   // video recording
    ViewBusy = 4,        // a long page-list or tree operation runs
    ViewAutoScan = 5,    // automatic page scanning panel
    ViewSingleSide = 6,  // one half of a double page in the browse view
};

// The state the main window's transitions work on. The browse flag (preview shown
// instead of the camera) and the view mode are independent.
struct ViewState {
    int viewMode = ViewScan;
    bool browseFlag = true;       // true from construction until initialisation ends
    bool treeHidden = false;      // the tree panel is collapsed
    bool treeCollapsedByUser = false;
    bool sideView = false;        // true in view mode 6
    bool firstRunFolderPrompt = true;
    bool imageMergeFlag = false;  // m_bImageMergeFlag
};

}  // namespace qm
