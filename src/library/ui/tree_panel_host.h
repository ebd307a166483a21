#pragma once

#include <QString>
#include <functional>

namespace qm {

class BookNode;

// The main window's services the tree panel drives when the selection changes or a
// folder is imported. The main window fills them in; an unset service is skipped, so a
// panel that does not exist yet is simply not reached.
struct TreePanelHost {
    std::function<void(BookNode* book, bool visible)> showPageList;  // give the page list a book (or none)
    std::function<void()> clearPreviewImages;                        // source, left and right
    std::function<void(bool)> showPreview;                           // the preview and its image
    std::function<void(bool)> showCameraPanels;                      // camera view, zoom bar, camera settings
    std::function<void(bool)> showSelectionFrame;
    std::function<void(const QString& source, const QString& left, const QString& right)> showPage;
    std::function<void()> cancelEditTool;                            // ends a running edit tool, hides edit tools
    std::function<bool()> browseFlag;
    std::function<void(bool)> showPageTools;
    std::function<void(bool hidden)> setBottomPanelPicture;
    std::function<void(bool)> showStartScan;                         // start-scan button and its label
    std::function<void(int code)> showColourCode;
    std::function<void(int processType)> enableAssist;
    std::function<void()> layoutPanels;                              // after the panel's width changed
    std::function<void(bool)> showTreeSwitch;
    std::function<int()> viewMode;
    std::function<void(int)> setViewMode;
    std::function<void()> prepareImportedCapture;                    // colour mode colour, no image merge
    std::function<bool()> saveModel;
};

}  // namespace qm
