#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace qm {

class UiTexts;

// Who re-reads its texts after a language change, in the order they run. Each panel that
// shows texts registers for its slot when it is built; a slot may hold several observers,
// which run in the order they registered.
enum class LanguageRefreshSlot {
    OptionsDialog,        // the options dialog's own texts
    MainWindowTexts,      // main window title and labels
    TreeRootLabel,        // SetRootLabel of the tree panel
    MainWindowTips,       // main window button tips
    ScanOperatorPanel,
    CameraSettingsPanel,
    PreviewWindow,
    SaturationPanel,      // saturation, contrast, sharpness
    WatermarkPanel,
    AutoScanPanel,        // page-turn scanning
    FillHolePanel,
    BatchPanel,
    MainWindowRepaint,
    SealDialog,           // only while the camera settings panel has it open
};

// The ordered observer list of a language change. After the text table has been loaded,
// RefreshAll calls every registered observer slot by slot in the order above and then,
// last of all, the save-settings callback. Headless: windows register plain callbacks.
// Used on the user-interface thread only.
class LanguageRefreshList {
public:
    // Keeps an observer registered; dropping it (or Reset) unregisters. It may outlive
    // the list, and may be dropped from inside a refresh: an observer unregistered
    // during a refresh is not called afterwards.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

        void Reset();
        bool IsActive() const;

    private:
        friend class LanguageRefreshList;
        struct Observer;
        explicit Registration(std::shared_ptr<Observer> observer);
        std::shared_ptr<Observer> m_observer;
    };

    LanguageRefreshList();
    ~LanguageRefreshList();
    LanguageRefreshList(const LanguageRefreshList&) = delete;
    LanguageRefreshList& operator=(const LanguageRefreshList&) = delete;

    [[nodiscard]] Registration Register(LanguageRefreshSlot slot, std::function<void()> refresh);

    // The final step of a language change: writes the settings (AppModel::SaveSettings).
    void SetSaveSettings(std::function<void()> save);

    // Runs the observers in slot order, then the save-settings callback. Observers that
    // register while it runs take part from the next refresh on.
    void RefreshAll() const;

    // A whole language change after LanguageMode has been set: loads `languageFilePath`
    // into `texts` (a missing file keeps the current words) and refreshes everything.
    void ChangeLanguage(UiTexts& texts, const QString& languageFilePath) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace qm
