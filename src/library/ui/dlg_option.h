#pragma once

#include <QStringList>
#include <functional>
#include <map>

#include "controls/skinned_dialog.h"
#include "library/model/option_editor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSlider;

namespace qm {

class AppModel;
class CDlg_Camera;

// What the options dialog asks of the main window.
struct OptionDialogHost {
    QStringList languages;                              // language file titles
    QStringList resolutions;                            // the camera's, "W x H"
    int noRestartUpTo = -1;                             // see OptionEditor::SetResolutionIndex
    CDlg_Camera* camera = nullptr;                      // null: no camera group
    bool jobRunning = false;                            // a modal job runs: no camera group
    std::function<void(const QString&)> changeLanguage; // loads it and refreshes every panel
    std::function<void(bool restart)> resolutionChanged;
    std::function<void()> pageNamesChanged;
    // Empties the library for the new folder (OutputDir already set); false: refused.
    std::function<void()> outputFolderChanged;
    std::function<void()> recordSettings;
    std::function<bool()> saveSettings;
    std::function<bool(const QString&, const QString&, bool)> showMessage;
    std::function<QString(const QString& title)> chooseFolder;
};

// The settings editor: every control writes its setting at once; closing writes the file.
class CDlg_Option : public SkinnedDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IdOutputDir = 1002, IdOrderLeftFirst = 1003, IdDetail = 1009, IdNamePrefix = 1011, IdDpiX = 1012,
        IdDpiY = 1013, IdOrderRightFirst = 1014, IdPdfHigh = 1015, IdPdfStandard = 1016, IdLanguage = 1017,
        IdPdfLow = 1018, IdImageFormat = 1019, IdFlatFormat = 1020, IdResolution = 1021, IdRecordSetting = 1023,
        IdQualityHigh = 1024, IdQualityLow = 1025, IdQualityStandard = 1026, IdRemoveFinger = 1035,
        IdAutoFlat = 1038, IdRemoveEdge = 1043, IdBlankPage = 1050, IdExposure = 1052, IdExposureAuto = 1053,
        IdFocus = 1054, IdFocusAuto = 1055, IdNameLabel = 1071, IdNameSample = 1072, IdDeskVal = 1130,
        IdPageIndex = 1133, IdCameraGroup = 2000,
    };

    CDlg_Option(AppModel& model, OptionDialogHost host, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    // Re-reads the labels (a language change).
    void RefreshTexts();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Fill();
    void ChangeOutputFolder();
    QString Text(const char* key, const char* fallback = "") const;
    template <class W>
    W* Add(int id, W* widget);

    AppModel& m_model;
    OptionDialogHost m_host;
    OptionEditor m_editor;
    std::map<int, QWidget*> m_controls;
    std::map<QWidget*, std::pair<const char*, const char*>> m_labels;  // text key ("Section/Key" outside the settings' table), fallback
    bool m_filling = false;
};

}  // namespace qm
