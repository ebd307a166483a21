#pragma once

#include <QString>

#include "controls/host/view_state.h"
#include "pipeline/finishing/seal_composition.h"

class QObject;

namespace qm {

class AppModel;
class BookNode;
struct CaptureSettings;
struct StillSaving;
class LanguageRefreshList;

// What the panels of the main window read of it and the services they call. The main
// window implements it; a panel holds a pointer to it and never includes the window
// itself, so the panels build below the program's assembly and can be tested with a
// small stand-in host.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    virtual AppModel& Model() = 0;
    virtual const ViewState& State() const = 0;
    int ViewModeValue() const { return State().viewMode; }
    bool BrowseFlag() const { return State().browseFlag; }

    // Saves Config.xml; a failure is reported to the operator (once until a save
    // succeeds again) and returned.
    virtual bool SaveModel() = 0;
    // Saves only the settings, reported like SaveModel; a host without its own does the
    // whole save.
    virtual bool SaveSettings() { return SaveModel(); }
    // The skinned message box over the main window; true when accepted.
    virtual bool ShowMessage(const QString& title, const QString& text, bool twoButtons) = 0;
    // Makes sure a book is selected before a capture (may run the book dialogs).
    virtual bool EnsureBookSelected() = 0;
    virtual bool EnterScanView() = 0;
    virtual void EnterBrowseView() = 0;
    virtual void ShowPageTools(bool show) = 0;
    virtual void ShowColourCode(int code) = 0;
    // The assist button follows the selected page's process type (enabled for 2).
    virtual void EnableAssist(int processType) = 0;
    // The start-scan button and its label over an empty browse view.
    virtual void ShowStartScan(bool show) = 0;
    // The view mode; the page list sets the busy mode (4) while its jobs run.
    virtual void SetViewMode(int mode) = 0;
    // The capture mode chosen in the camera settings: 0 insert before, 1 replace,
    // 2 insert after, 3 append.
    virtual int ChosenCaptureMode() const = 0;
    // The node selected in the tree panel, or null.
    virtual BookNode* SelectedTreeNode() const = 0;
    // A capture request with a capture mode (messages 2024 to 2026).
    virtual void CaptureRequest(int captureMode) = 0;
    // Panels register their text refresh here for a language change.
    virtual LanguageRefreshList& LanguageRefresh() = 0;

    // Capture.
    // Where stills of capture modes 0 to 3 are posted (the page list).
    virtual QObject* StillReceiver() = 0;
    // The folder of the selected book ("" when no book is selected).
    virtual QString SelectedBookFolder() const = 0;
    // Leaves the scan view for the browse view (view mode 0).
    virtual void LeaveScanView() = 0;
    virtual void SetImageMergeFlag(bool on) = 0;
    // Adds a picture file to the selected book as a new page (image merge).
    virtual bool AppendFileToSelectedBook(const QString& file) = 0;
    // What a capture takes from the camera and the main window beside the settings: the
    // camera model's traits (laser, rotation, nominal still size), the merge flag, the
    // seal. A host without a camera leaves them as they are.
    virtual void FillCaptureInputs(CaptureSettings& settings, StillSaving& saving) const {
        (void)settings;
        (void)saving;
    }

    // What the seal composition of a fresh capture reads of the window: the image-merge
    // flag and the view mode here; a window with a camera adds the seal box and tracker
    // placement of its live preview. The seal is off (no picture, not enabled) until a
    // seal tool loads one.
    virtual SealCompositionState SealState() const {
        SealCompositionState state;
        state.imageMergeFlag = State().imageMergeFlag;
        state.viewMode = State().viewMode;
        return state;
    }
};

}  // namespace qm
