#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>

#include "library/model/app_model.h"
#include "core/texts/language_refresh.h"
#include "app/view/main_layout.h"
#include "controls/host/main_window_host.h"

class QAbstractButton;
class QLabel;

namespace qm {

class AppMessageEvent;
class CDlg_tree;
class CDlg_FileList;
class CDlg_ImgPreview;
class CDlg_Camera;
class CDlg_CameraScale;
class CDlg_CameraSetting;
class CDlg_ScanOperator;
class CDlg_AutoScanPage;
class KeyDeviceHub;
class CDlg_AddStempel;
class PageEditor;
class CDlg_BatchProcess;
class CDlg_CropParamSetting;
class FStatic_ColorMode;
class CDlg_Option;

// The main window and controller: owns the model and every panel, switches between the
// scan view (live camera) and the browse view (page preview), and receives the
// application messages addressed to it.
class CVelloraDlg : public QWidget, public MainWindowHost {
    Q_OBJECT
public:
    explicit CVelloraDlg(QWidget* parent = nullptr);
    ~CVelloraDlg() override;

    // Loads the model from `configPath`, opens the log, builds the panels and shows
    // the scan view. Returns what the load found, so that the caller can tell the
    // operator about a damaged settings file.
    AppModel::LoadOutcome Initialise(const QString& configPath);

    // The start-up steps that need the shown window: tells what the start found (a
    // damaged or unreadable settings file, a library index that could not be written, a
    // library folder that cannot be found), then asks for the library folder when the
    // stored one cannot be used here. Stops as soon as the window is closed (a session
    // ending while a message is open).
    void RunStartupSteps();
    // Messages that wait for RunStartupSteps (title, text).
    const std::vector<std::pair<QString, QString>>& StartupNotices() const { return m_startupNotices; }

    // Services for the panels (MainWindowHost).
    AppModel& Model() override { return m_model; }
    const ViewState& State() const override { return m_state; }
    bool SaveModel() override;
    // Writes the settings only (a language change); a failure is reported as for SaveModel.
    bool SaveSettings() override;
    bool ShowMessage(const QString& title, const QString& text, bool twoButtons) override;
    bool EnsureBookSelected() override;
    bool EnterScanView() override;
    void EnterBrowseView() override;
    void ShowPageTools(bool show) override;
    void ShowColourCode(int code) override;
    LanguageRefreshList& LanguageRefresh() override { return m_languageRefresh; }
    void EnableAssist(int processType) override;
    void ShowStartScan(bool show) override;
    void SetViewMode(int mode) override { m_state.viewMode = mode; }
    int ChosenCaptureMode() const override;
    BookNode* SelectedTreeNode() const override;
    void CaptureRequest(int captureMode) override;
    QObject* StillReceiver() override;
    QString SelectedBookFolder() const override;
    void LeaveScanView() override { OnHome(); }
    void SetImageMergeFlag(bool on) override;
    bool AppendFileToSelectedBook(const QString& file) override;
    void FillCaptureInputs(CaptureSettings& settings, StillSaving& saving) const override;
    // The host's state with the camera's seal box and tracker placement.
    SealCompositionState SealState() const override;

    void ShowEditTools(bool show);
    void SetBottomPanelPicture(bool hidden);
    void SetTip(QWidget* control, const QString& text);

    // Commands of the toolbar.
    void OnSwitchView();     // 1030
    void OnHome();           // 1036
    void OnCloseButton();    // 1004
    void OnStartScan();      // 1007 / 1039
    void EnterAssistMode();  // 1035
    void LeaveAssistMode();
    void ToggleTree();       // 1020
    void OnZoom(bool in);    // 1013 / 1011
    void OnRotate(bool left);  // 1021 / 1022
    void OnFlattenAgain();   // 1031
    void OnPrint();          // 1034
    void OnColourMode(int code);  // 1017, 1079 to 1082
    void OnOptionsMenu();    // 1002
    // An item of the options menu: 1064 options, 1072 scan requirement, 1066 manual,
    // 1067 about, 1068 exit, and from kLanguageItemBase on the languages in list order.
    void RunOptionsItem(int item);
    static constexpr int kLanguageItemBase = 5000;
    // A page is selected and the file the preview shows is on disk.
    bool PageExists() const;
    // Caption, and in the assist mode the book and page shown.
    void UpdateTitle();

    // Brings the window to the front, restoring it when minimised (a second start).
    void ActivateFromSecondInstance();

    // Dialogs that EnsureBookSelected runs: the output-folder dialog and the book
    // wizard. Each returns false when cancelled.
    std::function<bool()> runOutputFolderDialog;
    std::function<bool()> runBookWizard;
    // The print dialog for a page file; replaceable in tests.
    std::function<void(const QString&)> runPrintDialog;
    // The options menu at a point: (item id, text) in order, id 0 a separator, -> the
    // chosen id or 0; the options dialog; opening a help file. Replaceable in tests.
    std::function<int(const std::vector<std::pair<int, QString>>&, QPoint)> runOptionsMenu;
    std::function<void()> runOptionsDialog;
    // Called with the options dialog once it runs (tests drive it through this).
    std::function<void(CDlg_Option&)> optionsDialogOpened;
    void RunOptionsDialog();
    std::function<void(const QString&)> openHelpFile;
    // The language files' titles, as the options menu and dialog list them.
    QStringList LanguageTitles() const;
    // The skinned message box (title, text, two buttons) -> accepted; replaceable in tests.
    std::function<bool(const QString&, const QString&, bool)> showMessage;

    ViewState& MutableState() { return m_state; }
    QAbstractButton* Button(int id) const;
    QWidget* Control(int id) const;
    const MainLayout& CurrentLayout() const { return m_layout; }

    CDlg_tree* TreePanel() const { return m_tree; }
    CDlg_FileList* PageList() const { return m_fileList; }
    CDlg_ImgPreview* Preview() const { return m_preview; }
    CDlg_Camera* Camera() const { return m_camera; }
    CDlg_CameraScale* ZoomBar() const { return m_cameraScale; }
    CDlg_CameraSetting* CameraSettings() const { return m_cameraSetting; }
    CDlg_ScanOperator* ScanOperator() const { return m_scanOperator; }
    CDlg_AutoScanPage* AutoScanPanel() const { return m_autoScan; }
    CDlg_BatchProcess* BatchPanel() const { return m_batch; }
    PageEditor* Editor() const { return m_editor; }
    // A double click on a page view (11030): that page alone, or both pages again.
    void ToggleSinglePageView(int view);

    // Re-reads the texts of the title, labels and tips (language change).
    void RefreshTexts();

    // The last OCR progress line shown to the operator.
    const QString& OcrProgressText() const { return m_ocrProgressText; }

    // Switches the language: loads its file, refreshes every panel, saves the settings.
    void ChangeLanguage(const QString& languageMode);

signals:
    // The window was closed (the program ends).
    void closed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePanels();
    void ConnectTreePanel();
    void CreateToolbar();
    QAbstractButton* AddButton(int id, const QString& skinFolder, const QString& tipKey);
    void PlaceToolbar();
    void LayoutPanels();
    void PlaceStartScan();
    void ShowScanViewAtStart();
    // The home button and its label show and hide together.
    void ShowHome(bool show);
    void UpdateHomeLabel();
    // Capture and the camera settings wait until the live preview draws again.
    void HoldCaptureUntilPreview();
    void ReleaseCaptureOnPreview();
    void HandleAppMessage(const AppMessageEvent& message);
    void SelectNeighbourPage(int step);
    void CreatePageCommands();
    void PlaceColourIndicators();
    void ShowAbout();
    std::vector<std::pair<int, QString>> OptionsMenuItems() const;
    bool CoversWorkArea() const;
    QString Text(const char* section, const char* key) const;
    // Tells the operator about a failed save, once until a save succeeds again.
    void NoteSaveResult(bool saved, const QString& why);
    void QueueLoadNotices(const AppModel::LoadOutcome& outcome);
    // The page editor's tools (main_window_edit_tools.cpp).
    void CreateEditTools();
    void ConnectEditToolButtons();
    void OpenEditTool(int toolbarId);
    void FillSealFromTool(SealCompositionState& state) const;

    AppModel m_model;
    ViewState m_state;
    MainLayout m_layout;
    QRect m_normalRect;
    QPixmap m_background;
    QPixmap m_operatorPanelPicture;
    bool m_bottomPictureHidden = false;
    int m_colourCode = 1;
    bool m_captureHeldForPreview = false;
    QString m_ocrProgressText;
    bool m_saveFailureReported = false;
    bool m_startingUp = true;  // one-button messages wait for RunStartupSteps
    bool m_closed = false;
    // The batch panel beside the preview was hidden by an editing mode: the end of the
    // mode brings it back (when the browse view still shows it).
    bool m_sidePanelHiddenForEdit = false;
    std::vector<std::pair<QString, QString>> m_startupNotices;

    LanguageRefreshList m_languageRefresh;
    std::vector<LanguageRefreshList::Registration> m_refreshRegistrations;
    std::map<int, QWidget*> m_controls;
    QLabel* m_title = nullptr;
    std::vector<FStatic_ColorMode*> m_colourIndicators;

    CDlg_tree* m_tree = nullptr;
    CDlg_FileList* m_fileList = nullptr;
    CDlg_ImgPreview* m_preview = nullptr;
    CDlg_Camera* m_camera = nullptr;
    CDlg_CameraScale* m_cameraScale = nullptr;
    CDlg_CameraSetting* m_cameraSetting = nullptr;
    CDlg_ScanOperator* m_scanOperator = nullptr;
    CDlg_AutoScanPage* m_autoScan = nullptr;
    KeyDeviceHub* m_keys = nullptr;
    // The page editor's tools and the seal tool (main_window_edit_tools.cpp).
    PageEditor* m_editor = nullptr;
    CDlg_AddStempel* m_sealTool = nullptr;
    CDlg_BatchProcess* m_batch = nullptr;
    CDlg_CropParamSetting* m_cropParams = nullptr;
};

}  // namespace qm
