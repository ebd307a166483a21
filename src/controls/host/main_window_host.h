#pragma once

#include <QString>

#include "controls/host/view_state.h"

namespace qm {

class AppModel;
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
    // The skinned message box over the main window; true when accepted.
    virtual bool ShowMessage(const QString& title, const QString& text, bool twoButtons) = 0;
    // Makes sure a book is selected before a capture (may run the book dialogs).
    virtual bool EnsureBookSelected() = 0;
    virtual bool EnterScanView() = 0;
    virtual void EnterBrowseView() = 0;
    virtual void ShowPageTools(bool show) = 0;
    virtual void ShowColourCode(int code) = 0;
    // Panels register their text refresh here for a language change.
    virtual LanguageRefreshList& LanguageRefresh() = 0;
};

}  // namespace qm
