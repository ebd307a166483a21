#pragma once

#include <functional>
#include <map>

#include "controls/skinned_dialog.h"

namespace qm {

class AppModel;
class FButton;
class FButton_WithCheckState;

// The import options asked before the page list loads picture files: the colour mode
// and the process type of the new pages. Every choice is stored at once.
class CDlg_LoadFilesSetting : public SkinnedDialog {
    Q_OBJECT
public:
    enum Control : int {
        IdLoad = 1002,
        IdClose = 1004,
        IdCancel = 1007,
        IdColour = 1006, IdGrey = 1008, IdBlackWhite = 1009, IdRemoveBackground = 1019, IdWhiteSeal = 1020,
        IdDoublePage = 1016, IdSinglePage = 1017, IdKeepSource = 1018,
    };
    static constexpr int kWidth = 300;

    explicit CDlg_LoadFilesSetting(AppModel& model, QWidget* parent = nullptr);

    // Accepted when the operator chose to load the files (1002); the caller then starts
    // the page list's load command.
    FButton_WithCheckState* Choice(int id) const;
    FButton* LoadButton() const { return m_load; }
    void OnChoice(int id);

    // Saves the settings file (replaceable in tests).
    std::function<void()> saveSettings;

private:
    void Highlight();

    AppModel& m_model;
    std::map<int, FButton_WithCheckState*> m_choices;
    FButton* m_load;
};

}  // namespace qm
