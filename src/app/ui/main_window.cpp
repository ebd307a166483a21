/*
 * Builds the frameless main window and connects its panels, toolbar and library tree to the shared
 * model. Initialise loads the model first, then creates the panels, the toolbar and the tree's
 * callbacks in that order, because each step uses what the earlier ones made. The panels are
 * joined by callbacks stored in them, so actions and questions pass through this window. Controls
 * are kept in one map by id, which the language refresh and the lookups share. Messages raised
 * during the build are queued, and RunStartupSteps shows them afterwards. Closing the window stops
 * the devices before it announces the close.
 */
#include "app/ui/main_window.h"

#include <QColor>
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "core/base/program_folder.h"
#include "core/log/app_log.h"
#include "app/ui/control_ids.h"
#include "app/view/main_commands.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "capture/ui/key_device_hub.h"
#include "controls/button.h"
#include "controls/control_texts.h"
#include "controls/message_box.h"
#include "controls/skin_path.h"
#include "controls/static_label.h"
#include "editing/ui/tool_panels.h"
#include "jobs/runner/job_modes.h"
#include "jobs/ui/dlg_batch_process.h"
#include "jobs/ui/dlg_print.h"
#include "library/actions/folder_import.h"
#include "library/actions/library_messages.h"
#include "library/paths/book_folders.h"
#include "jobs/ui/export_jobs.h"
#include "library/tree/node_names.h"
#include "library/paths/file_names.h"
#include "library/ui/dlg_create_book_node.h"
#include "library/ui/dlg_set_output_dir.h"
#include "library/ui/dlg_tree.h"
#include "pipeline/flow/camera_inputs.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/capture_settings.h"
#include "pipeline/flow/still_saving.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {
namespace {

const QColor kFrameGrey(70, 70, 70);
const QColor kPanelGrey(100, 100, 100);

}  // namespace

CVelloraDlg::CVelloraDlg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("CVelloraDlg"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The message box sits behind a replaceable callback; ShowMessage is the way to it and adds
    // the startup queue.
    showMessage = [this](const QString& title, const QString& text, bool twoButtons) {
        return CDlg_MessageBox::Show(this, text, title, twoButtons) == QDialog::Accepted;
    };
    // Until the book dialogs are built, scanning needs a book selected in the tree.
    runOutputFolderDialog = [] { return true; };
    // Both defaults hold only until ConnectTreePanel replaces them with the real dialogs.
    runBookWizard = [] { return false; };
}

CVelloraDlg::~CVelloraDlg() {
    SetControlTextLookup({});  // the text table goes with this window; the model saves itself
}

QString CVelloraDlg::Text(const char* section, const char* key) const {
    return m_model.texts.Text(QString::fromLatin1(section), QString::fromLatin1(key));
}

// During startup a notice with one button is queued and counts as accepted. A question with two
// buttons is asked at once even then, because its caller needs the answer. With no callback set
// the result is false, so a question counts as declined.
bool CVelloraDlg::ShowMessage(const QString& title, const QString& text, bool twoButtons) {
    if (m_startingUp && !twoButtons) {
        // Found while the window is being built: told once the window is shown.
        m_startupNotices.emplace_back(title, text);
        return true;
    }
    return showMessage ? showMessage(title, text, twoButtons) : false;
}

// Saves the model and passes the outcome to NoteSaveResult. SaveSettings does the same, so both
// share one "already reported" flag.
bool CVelloraDlg::SaveModel() {
    QString why;
    const bool saved = m_model.SaveModel(&why);
    NoteSaveResult(saved, why);
    return saved;
}

bool CVelloraDlg::SaveSettings() {
    QString why;
    const bool saved = m_model.SaveSettings(&why);
    NoteSaveResult(saved, why);
    return saved;
}

// Logs each failure but shows a message only for the first one in a row. For example, failure,
// failure, success, failure gives three log calls and two messages, because the success resets the
// flag.
void CVelloraDlg::NoteSaveResult(bool saved, const QString& why) {
    if (saved) {
        m_saveFailureReported = false;  // a later failure is news again
        return;
    }
    AppLog::Global().Write("the library index could not be saved: %s", why.toUtf8().constData());
    if (m_saveFailureReported) return;
    // Set before the message is shown, so another failed save while the box is open does not open
    // a second one.
    m_saveFailureReported = true;
    ShowMessage(m_model.texts.TextOr(QStringLiteral("MessageBox"), QStringLiteral("Error"), QStringLiteral("Error")),
                SaveFailedMessage(m_model.SettingsPath(), why, m_model.settings.LanguageMode), false);
}

// Runs while m_startingUp is set, so these notices go into the queue and appear in the order they
// are added here: unreadable file, broken file, save error.
void CVelloraDlg::QueueLoadNotices(const AppModel::LoadOutcome& outcome) {
    const QString warning =
        m_model.texts.TextOr(QStringLiteral("MessageBox"), QStringLiteral("Warning"), QStringLiteral("Warning"));
    const QString& language = m_model.settings.LanguageMode;
    if (!outcome.unreadableFile.isEmpty()) {
        ShowMessage(warning, UnreadableIndexMessage(outcome.unreadableFile, outcome.unreadableReason, language), false);
        m_saveFailureReported = true;  // that message says the file is not saved over
    }
    if (!outcome.brokenFile.isEmpty())
        ShowMessage(warning, BrokenIndexMessage(outcome.brokenFile, outcome.brokenFileKeptAs, language), false);
    // Comes last on purpose: if the file was unreadable, the flag set above keeps this failure to
    // the log call and adds no second message.
    if (!outcome.saveError.isEmpty()) NoteSaveResult(false, outcome.saveError);
}

// Runs the steps that may open dialogs. The startup flag is cleared first, otherwise ShowMessage
// would put each notice back into the queue instead of showing it.
void CVelloraDlg::RunStartupSteps() {
    m_startingUp = false;
    // The queue is moved into a local list, so the member is empty and a notice added while a box
    // is open cannot disturb the loop.
    const auto notices = std::exchange(m_startupNotices, {});
    for (const auto& [title, text] : notices) {
        // A message box runs its own event loop, so the window may have been closed since the
        // previous notice.
        if (m_closed) return;
        ShowMessage(title, text, false);
    }
    // When the model refuses to save, the folder dialog is not offered, since its choice could not
    // be stored.
    if (m_closed || !m_model.SaveRefusedReason().isEmpty()) return;
    if (!IsUsableLibraryRoot(m_model.settings.OutputDir) && runOutputFolderDialog) runOutputFolderDialog();
}

// Loads the model and builds the window around it. The startup flag is set before Load and stays
// set until the panels are ready, so problems found on the way are queued. The load outcome is
// returned to the caller after its notices have been queued.
AppModel::LoadOutcome CVelloraDlg::Initialise(const QString& configPath) {
    setWindowIcon(QIcon(SkinPath(QStringLiteral("logo.ico"))));
    m_startingUp = true;
    const AppModel::LoadOutcome outcome = m_model.Load(configPath);
    QueueLoadNotices(outcome);
    // The controls' own words (the message box buttons) come from the text table.
    SetControlTextLookup([this](const QString& section, const QString& key, const QString& fallback) {
        return m_model.texts.TextOr(section, key, fallback);
    });

    AppLog& log = AppLog::Global();
    // The log switch is itself a setting, so it can be read only after Load. Text that converts to
    // 0 turns the log off.
    log.SetEnabled(TextToInt(m_model.settings.Log) != 0);
    log.SetFile(QStringLiteral("quillmere.log"));

    // Cover the work area; remember a centred normal rectangle for later.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
    // The normal rectangle is only remembered here. The window itself takes the whole work area in
    // the call below, which is what CoversWorkArea tests for.
    m_normalRect = QRect(0, 0, layout::kNormalWidth, layout::kNormalHeight);
    m_normalRect.moveCenter(work.center());
    setGeometry(work);

    m_operatorPanelPicture = QPixmap(SkinPath(QStringLiteral("OperatorPanel/OperatorPanel.png")));
    CreatePanels();
    CreateToolbar();
    ConnectTreePanel();
    // Needs the complete control map, so it follows CreateToolbar. The same function is registered
    // below for later language changes.
    RefreshTexts();
    // Each registration ties one part of the window to a named slot, and ChangeLanguage starts the
    // refresh. The returned handles are kept in m_refreshRegistrations. The callbacks use the
    // panel pointers, so they are registered after CreatePanels.
    m_refreshRegistrations.push_back(m_languageRefresh.Register(LanguageRefreshSlot::MainWindowTexts, [this] { RefreshTexts(); }));
    m_refreshRegistrations.push_back(m_languageRefresh.Register(LanguageRefreshSlot::TreeRootLabel, [this] {
        m_tree->SetRootLabel(Text("MainDialog", "RootName"));
    }));
    m_refreshRegistrations.push_back(
        m_languageRefresh.Register(LanguageRefreshSlot::ScanOperatorPanel, [this] { m_scanOperator->RefreshTexts(); }));
    m_refreshRegistrations.push_back(
        m_languageRefresh.Register(LanguageRefreshSlot::CameraSettingsPanel, [this] { m_cameraSetting->RefreshTexts(); }));
    m_refreshRegistrations.push_back(
        m_languageRefresh.Register(LanguageRefreshSlot::AutoScanPanel, [this] { m_autoScan->RefreshTexts(); }));
    m_refreshRegistrations.push_back(m_languageRefresh.Register(LanguageRefreshSlot::BatchPanel, [this] { m_batch->RefreshTexts(); }));
    m_refreshRegistrations.push_back(m_languageRefresh.Register(LanguageRefreshSlot::MainWindowRepaint, [this] { update(); }));
    // Saving goes through the window's own SaveSettings, so a failure is logged and reported like
    // the others.
    m_languageRefresh.SetSaveSettings([this] { SaveSettings(); });
    m_state.browseFlag = false;
    ShowScanViewAtStart();
    m_tree->CheckLibraryFolder();
    // Cleared only after the scan view and the library check, because the tree's messages also
    // pass through ShowMessage and must be queued until then.
    m_startingUp = false;
    return outcome;
}

// Creates the panels as children of this window, so Qt deletes them with it, and connects those
// that depend on each other. The page list comes early because the batch panel, the export jobs
// and the preview connection all refer to it.
void CVelloraDlg::CreatePanels() {
    m_tree = new CDlg_tree(m_model, this);
    m_fileList = new CDlg_FileList(*this, this);
    m_preview = new CDlg_ImgPreview(this);
    m_fileList->SetPreview(m_preview);
    m_camera = new CDlg_Camera(this);
    m_cameraScale = new CDlg_CameraScale(this);
    m_cameraSetting = new CDlg_CameraSetting(this);
    m_scanOperator = new CDlg_ScanOperator(this);
    m_autoScan = new CDlg_AutoScanPage(this);
    m_batch = new CDlg_BatchProcess(m_model, this);
    // The batch panel asks for ticked pages and starts jobs through these callbacks, which read
    // the page list at the time of the call.
    m_batch->anyTicked = [this] { return m_fileList->Model().AnyTicked(); };
    m_batch->runBatch = [this](const JobRequest& request) { return m_fileList->RunBatchJob(request); };
    m_batch->tickedPrintFiles = [this] { return m_fileList->TickedHalfFiles(); };
    // The colour indicators follow a batch colour change of the page on show.
    connect(m_batch, &CDlg_BatchProcess::ColourModeApplied, this, [this](int) {
        // With no current page the indicators keep what they show.
        if (const PageRecord* page = m_fileList->CurrentPage()) ShowColourCode(page->ColorMode);
    });
    runPrintDialog = [this](const QString& file) { OpenPrintDialog(m_model.texts, file, this); };
    m_cropParams = new CDlg_CropParamSetting(this);
    // The list type is written out because the pointers have different classes, from which the
    // compiler could not deduce one element type.
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_tree, m_fileList, m_preview, m_autoScan, m_batch, m_cropParams})
        hidden->hide();
    // The page-list export jobs (modes 7 and 11) export the book the page list shows.
    ConnectExportJobModes(JobModeTable::Shared(), m_model, [this] { return m_fileList->Book(); },
                          [this] { SaveSettings(); });
    // One bundle of pointers serves both the scan view connections and the key device hub below,
    // so both work on the same panels.
    const ScanViewPanels scanView{this, m_camera, m_cameraScale, m_cameraSetting, m_scanOperator, m_autoScan};
    ConnectScanView(scanView);
    connect(m_scanOperator, &CDlg_ScanOperator::mergeStepChanged, this, [this] { UpdateHomeLabel(); });
    connect(m_camera, &CDlg_Camera::frameDrawn, this, &CVelloraDlg::ReleaseCaptureOnPreview);
    CreateEditTools();
    m_keys = new KeyDeviceHub(scanView, capture::MakeHidapiSource(), this);
    // Started last, once the panels handed to the hub exist and are connected.
    m_keys->Start();
}

QObject* CVelloraDlg::StillReceiver() { return m_fileList; }

// Adds what the window knows to a capture: the merge flag, the camera facts and the seal. Without
// an open device the camera part is skipped and the caller's values stay as they were.
void CVelloraDlg::FillCaptureInputs(CaptureSettings& settings, StillSaving& saving) const {
    settings.imageMerge = m_state.imageMergeFlag;
    if (m_camera && m_camera->Device()) {
        CameraCaptureFacts facts;
        facts.model = m_camera->Model();
        facts.viewMode = m_state.viewMode;
        facts.rotation = m_camera->Rotation();
        // Each index yields one width and height pair; a count of zero or below leaves the size
        // list empty.
        const int count = qmGetResolutionCountEx(m_camera->Device(), 1);
        for (int i = 0; i < count; ++i)
            facts.deviceSizes.emplace_back(qmGetResolutionWidthEx(m_camera->Device(), 1, i),
                                           qmGetResolutionHeightEx(m_camera->Device(), 1, i));
        ApplyCameraFacts(facts, settings, saving);
    }
    // Filled with or without a camera; SealState leaves the placement to the base state when there
    // is no camera panel.
    saving.seal = SealState();
}

// Empty when there is no tree yet, nothing is selected, or the selected node is not a book.
QString CVelloraDlg::SelectedBookFolder() const {
    const BookNode* selected = m_tree ? m_tree->SelectedNode() : nullptr;
    return selected && selected->type == NodeBook ? m_model.tree.NodeFolderPath(selected) : QString();
}

bool CVelloraDlg::AppendFileToSelectedBook(const QString& file) {
    // The picture (the merged stills) becomes a kept-source page at the end of the
    // selected book; the page pipeline makes its processed page, number and thumbnail.
    BookNode* book = SelectedTreeNode();
    // Refused before anything is stored, so a false result here leaves the book unchanged.
    if (!book || book->type != NodeBook || !QFile::exists(file)) return false;
    if (!StoreImportedPage(m_model.tree, book, file, TextToInt(m_model.settings.ImageQuality))) return false;
    // The page is already in the book at this point. A failed save is reported by SaveModel but
    // does not change the true result.
    SaveModel();
    // If the page list shows this book, setting it again makes the list take up the new page. For
    // a book not on show the list is left alone and the flow is asked directly to finish the page.
    if (m_fileList->Book() == book)
        m_fileList->SetBook(book);
    else
        m_fileList->Flow().FinishInterruptedPages(book, ReadCaptureSettings(m_model.settings));
    return true;
}

// Starts from the base class state and then adds the JPEG quality and, with a camera panel, the
// placement on the preview. The seal tool is applied last, so it works on a state that already
// holds these values.
SealCompositionState CVelloraDlg::SealState() const {
    SealCompositionState state = MainWindowHost::SealState();
    state.jpegQuality = TextToInt(m_model.settings.ImageQuality);
    if (m_camera) state.placement = m_camera->SealPlacementOnPreview();
    FillSealFromTool(state);
    return state;
}

// Gives the tree a table of callbacks through which it shows panels, changes the view mode and
// saves. The callbacks look up panels and buttons when called, so CreatePanels and CreateToolbar
// must have run. At the end the two dialog callbacks from the constructor are replaced.
void CVelloraDlg::ConnectTreePanel() {
    TreePanelHost host;
    host.showPageList = [this](BookNode* book, bool visible) {
        m_fileList->SetBook(book);
        m_fileList->setVisible(visible);
    };
    host.clearPreviewImages = [this] { m_preview->ClearImages(); };
    host.showPreview = [this](bool show) { m_preview->setVisible(show); };
    host.showCameraPanels = [this](bool show) {
        for (QWidget* panel : std::initializer_list<QWidget*>{m_camera, m_cameraScale, m_cameraSetting})
            panel->setVisible(show);
    };
    host.showSelectionFrame = [this](bool on) {
        // Only switching off has an effect here: it clears the frame, while a request to switch on
        // is ignored.
        if (!on) m_preview->ClearSelectionFrame();
    };
    host.showPage = [this](const QString& source, const QString& left, const QString& right) {
        m_preview->ShowPagePaths(source, left, right);
    };
    host.cancelEditTool = [this] { ShowEditTools(false); };
    host.browseFlag = [this] { return m_state.browseFlag; };
    host.showPageTools = [this](bool show) { ShowPageTools(show); };
    host.setBottomPanelPicture = [this](bool hidden) { SetBottomPanelPicture(hidden); };
    host.showStartScan = [this](bool show) { ShowStartScan(show); };
    host.showColourCode = [this](int code) { ShowColourCode(code); };
    host.enableAssist = [this](int processType) { EnableAssist(processType); };
    host.layoutPanels = [this] { LayoutPanels(); };
    host.showTreeSwitch = [this](bool expanded) {
        // The tip names what a click would do next: an expanded tree gets the "HideTreeDlg" text,
        // a collapsed one "ShowTreeDlg".
        SetTip(Control(IdTreeSwitch), Text("Tooltip", expanded ? "HideTreeDlg" : "ShowTreeDlg"));
    };
    host.viewMode = [this] { return m_state.viewMode; };
    host.setViewMode = [this](int mode) { m_state.viewMode = mode; };
    // FillCaptureInputs copies this flag into the capture settings, so clearing it keeps an
    // imported picture from being treated as part of a merge.
    host.prepareImportedCapture = [this] { m_state.imageMergeFlag = false; };
    host.saveModel = [this] { return SaveModel(); };
    // Set before the tree is initialised, so a message from that step already goes through the
    // startup queue.
    m_tree->showMessage = [this](const QString& title, const QString& text, bool twoButtons) {
        return ShowMessage(title, text, twoButtons);
    };
    m_tree->Initialise(host);

    // The output folder is offered while the library is empty, and whenever the stored
    // one cannot be used on this system (then the library's books are located with it).
    // Otherwise moving the output folder under an existing library would leave its books
    // unreachable. True when the library root is usable afterwards.
    runOutputFolderDialog = [this] {
        const bool usable = IsUsableLibraryRoot(m_model.settings.OutputDir);
        // The dialog is skipped only when the library has a root and its folder is usable. An
        // empty library with a usable folder still gets the dialog.
        if (m_model.tree.Root() && usable) return true;
        CDlg_SetOutputDir dialog(m_model, this);
        dialog.saveModel = [this] { return SaveModel(); };
        // The explanation is added only for an unusable folder; an empty library needs none.
        if (!usable) dialog.SetReason(UnusableOutputDirMessage(m_model.settings.OutputDir, m_model.settings.LanguageMode));
        if (dialog.exec() == QDialog::Accepted && m_model.tree.Root()) m_tree->RefreshSelection();
        // Tested again instead of returning the earlier value, because the dialog may have changed
        // OutputDir. Cancelling can still give true if the old folder was usable.
        return IsUsableLibraryRoot(m_model.settings.OutputDir);
    };
    runBookWizard = [this] {
        CDlg_CreateBookNode wizard(*m_tree, m_model, this);
        return wizard.exec() == QDialog::Accepted;
    };
}

// Makes a picture button and enters it in the control map. The folder supplies one picture per
// state, so "SystemButton/close" leads to "SystemButton/close/normal.png" and its siblings. The
// scan and home buttons use "normalScan.png" for the resting state. The tip key is only stored
// here; RefreshTexts turns it into words, so a language change needs no new button.
QAbstractButton* CVelloraDlg::AddButton(int id, const QString& folder, const QString& tipKey) {
    auto* button = new FButton(this);
    const QString base = folder + u'/';
    const bool scanStyle = id == IdStartScan || id == IdHome;
    button->SetPictures(SkinPath(base + (scanStyle ? "normalScan.png" : "normal.png")), SkinPath(base + "hover.png"),
                        SkinPath(base + "down.png"), SkinPath(base + "disabled.png"));
    button->setProperty("controlId", id);
    button->setProperty("tipKey", tipKey);
    // Follows SetPictures, so the size hint is taken with the pictures in place.
    button->resize(button->sizeHint());
    m_controls[id] = button;
    return button;
}

// Creates the buttons, labels and colour indicators and connects their clicks. It sets no tips or
// label words, which come from RefreshTexts. The preview must exist already, since some clicks act
// on it.
void CVelloraDlg::CreateToolbar() {
    connect(AddButton(IdClose, QStringLiteral("SystemButton/close"), QStringLiteral("CloseDlg")),
            &QAbstractButton::clicked, this, &CVelloraDlg::OnCloseButton);
    connect(AddButton(IdMinimise, QStringLiteral("SystemButton/min"), QStringLiteral("MinDlg")),
            &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(AddButton(IdOptions, QStringLiteral("SystemButton/option"), QStringLiteral("Option")),
            &QAbstractButton::clicked, this, &CVelloraDlg::OnOptionsMenu);
    connect(AddButton(IdStartScan, QStringLiteral("StartScan"), QStringLiteral("StartScan")),
            &QAbstractButton::clicked, this, &CVelloraDlg::OnStartScan);
    connect(AddButton(IdHome, QStringLiteral("MainHome"), QStringLiteral("MainMenu")), &QAbstractButton::clicked,
            this, &CVelloraDlg::OnHome);
    connect(AddButton(IdSwitchView, QStringLiteral("SwitchBrownAndCamera"), QStringLiteral("EntryScanMode")),
            &QAbstractButton::clicked, this, &CVelloraDlg::OnSwitchView);
    connect(AddButton(IdTreeSwitch, QStringLiteral("Switch"), QStringLiteral("HideTreeDlg")),
            &QAbstractButton::clicked, this, &CVelloraDlg::ToggleTree);
    // The step is -1 for the page before and 1 for the page after, the same values the arrow keys
    // use.
    connect(AddButton(IdPreviousPage, QStringLiteral("FrontAfterImage/FrontImage"), QStringLiteral("PreImage")),
            &QAbstractButton::clicked, this, [this] { SelectNeighbourPage(-1); });
    connect(AddButton(IdNextPage, QStringLiteral("FrontAfterImage/AfterImage"), QStringLiteral("NextImage")),
            &QAbstractButton::clicked, this, [this] { SelectNeighbourPage(1); });
    connect(AddButton(IdFit, QStringLiteral("FitFrame"), QStringLiteral("FitShow")), &QAbstractButton::clicked, this,
            [this] { m_preview->FitableShow(); });
    connect(AddButton(IdActualSize, QStringLiteral("SourceImageSize"), QStringLiteral("SourceSizeShow")),
            &QAbstractButton::clicked, this, [this] { m_preview->SrcSizeShow(); });
    CreatePageCommands();
    AddButton(IdImageProcessing, QStringLiteral("AssistFunction/AdjustAfterFlat"), QStringLiteral("AdjustAfterFlat"));
    connect(AddButton(IdAssist, QStringLiteral("AssistFunction/AssistMode"), QStringLiteral("EntryAssistProcessMode")),
            &QAbstractButton::clicked, this, &CVelloraDlg::EnterAssistMode);
    // The edit tools' buttons are connected with the editor (main_window_edit_tools.cpp).
    AddButton(IdFreeRotate, QStringLiteral("rotate/ex"), QStringLiteral("RotateManual"));
    AddButton(IdPen, QStringLiteral("pen"), QStringLiteral("Pen"));
    AddButton(IdCurve, QStringLiteral("curve/new"), QStringLiteral("Curve"));
    AddButton(IdCrop, QStringLiteral("crop"), QStringLiteral("Crop"));
    AddButton(IdSource, QStringLiteral("SourceImage"), QStringLiteral("Source"));
    ConnectEditToolButtons();

    auto* label = new FStatic(this);
    label->SetLabelColor(QColor(230, 230, 230));  // readable on the dark preview background
    label->setProperty("controlId", int(IdStartScanLabel));
    m_controls[IdStartScanLabel] = label;
    auto* homeLabel = new FStatic(this);
    homeLabel->SetLabelColor(QColor(230, 230, 230));
    homeLabel->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    homeLabel->setProperty("controlId", int(IdHomeLabel));
    m_controls[IdHomeLabel] = homeLabel;
    // The assist button's label: the button carries its words as a tip, so the label
    // stays hidden and empty.
    auto* assistLabel = new FStatic(this);
    assistLabel->setText(QString());
    assistLabel->hide();
    m_controls[IdAssistLabel] = assistLabel;

    // The order matters: position i here goes with kColourModeCodes[i] and with kColourKeys[i] in
    // RefreshTexts. Position 2, for example, is IdBlackWhiteMode with the text "ClrMode_bw". A new
    // mode needs an entry at the same position in all three.
    static const int kColourIds[] = {IdColourMode, IdGreyMode, IdBlackWhiteMode, IdRemoveBackgroundMode,
                                     IdWhitePaperSealMode};
    for (size_t i = 0; i < std::size(kColourIds); ++i) {
        const int id = kColourIds[i];
        auto* indicator = new FStatic_ColorMode(this);
        // Light texts on the dark toolbar: the stock grey and black hover are unreadable there.
        indicator->SetColors(QColor(200, 200, 200), QColor(0, 230, 0), QColor(255, 255, 255), QColor(90, 255, 90));
        indicator->resize(124, 24);  // the longest word ("Remove background") fits
        indicator->setProperty("controlId", id);
        m_controls[id] = indicator;
        m_colourIndicators.push_back(indicator);
        const int code = kColourModeCodes[i];
        // The code is captured by value, because the loop's variables are gone when the click
        // arrives.
        connect(indicator, &QAbstractButton::clicked, this, [this, code] { OnColourMode(code); });
    }
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_title->setFont(QFont(QStringLiteral("Tahoma"), 11));
    // The title spans half the bar, under the switch button's left part: clicks go
    // through it to the button below, or to the window to drag it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_controls[IdTitle] = m_title;
}

// Null for an unknown id and also for a control that is not a button: IdTitle is in the map, but
// as a QLabel, so it is found by Control and not here.
QAbstractButton* CVelloraDlg::Button(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : qobject_cast<QAbstractButton*>(found->second);
}

QWidget* CVelloraDlg::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// Sets the window's words again from the text table, at startup and on each language change,
// without recreating a control.
void CVelloraDlg::RefreshTexts() {
    UpdateTitle();
    for (auto& [id, control] : m_controls) {
        // A control without the property, such as a label, gives an empty string here and keeps
        // its tip.
        const QString tipKey = control->property("tipKey").toString();
        if (!tipKey.isEmpty()) SetTip(control, m_model.texts.Text(QStringLiteral("Tooltip"), tipKey));
    }
    if (auto* label = qobject_cast<FStatic*>(Control(IdStartScanLabel))) label->SetText(Text("Tooltip", "StartScanEx"));
    UpdateHomeLabel();
    static const char* const kColourKeys[] = {"ClrMode_clr", "ClrMode_gray", "ClrMode_bw", "ClrMode_RemoveBG",
                                              "ClrMode_WhitePaperSeal"};
    for (size_t i = 0; i < m_colourIndicators.size(); ++i)
        m_colourIndicators[i]->SetText(Text("ScanOperator", kColourKeys[i]));
}

// The order is fixed: LoadLanguage needs the new mode in the settings, and the refresh needs the
// newly loaded texts.
void CVelloraDlg::ChangeLanguage(const QString& languageMode) {
    m_model.settings.LanguageMode = languageMode;
    m_model.LoadLanguage();
    m_languageRefresh.RefreshAll();
}

void CVelloraDlg::SetTip(QWidget* control, const QString& text) {
    // Accepts null, so callers can pass the result of Control without checking it.
    if (control) control->setToolTip(text);
}

void CVelloraDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize before CreatePanels has nothing to arrange, so the tree pointer is tested first.
    if (m_tree) LayoutPanels();
}

// Compares the geometry itself, because the window fills the work area through setGeometry and not
// through a maximised state. On a 1920 by 1040 work area, a window one pixel smaller already
// counts as not covering it.
bool CVelloraDlg::CoversWorkArea() const {
    return screen() && geometry() == screen()->availableGeometry();
}

// A press in the bottom right corner starts a resize, tested first so that it also works while the
// window covers the work area. A press elsewhere moves the window, but only when it does not cover
// that area. Both are handed to the window system, so no geometry is tracked here.
void CVelloraDlg::mousePressEvent(QMouseEvent* event) {
    // The window handle is null until the native window exists; such presses, and those of other
    // buttons, go to the base class.
    if (event->button() != Qt::LeftButton || !windowHandle()) return QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    if (p.x() >= width() - layout::kResizeGrip && p.y() >= height() - layout::kResizeGrip) {
        windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    } else if (!CoversWorkArea()) {
        windowHandle()->startSystemMove();
    }
}

// Runs without a button held because the constructor turned on mouse tracking. The corner test
// must match the one in mousePressEvent, or the cursor would promise a resize that a press does
// not start.
void CVelloraDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const bool inGrip = p.x() >= width() - layout::kResizeGrip && p.y() >= height() - layout::kResizeGrip;
    setCursor(inGrip ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// Left and Up go to the previous page, Right and Down to the next. Returning without calling the
// base class leaves the event accepted, so it does not travel further.
void CVelloraDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: SelectNeighbourPage(-1); return;
    case Qt::Key_Right:
    case Qt::Key_Down: SelectNeighbourPage(1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return;  // consumed: the main window never closes on a key
    default: QWidget::keyPressEvent(event);
    }
}

// The button and its label change together; an id not yet in the map is skipped.
void CVelloraDlg::ShowStartScan(bool show) {
    for (int id : {IdStartScan, IdStartScanLabel})
        if (QWidget* control = Control(id)) control->setVisible(show);
}

// A negative value means that no mode is chosen or the panel does not exist, and mode 3 is used
// instead. So -1 gives 3, while 0 is a real choice and stays 0.
int CVelloraDlg::ChosenCaptureMode() const {
    const int mode = m_cameraSetting ? m_cameraSetting->CaptureModeFromRadios() : -1;
    return mode < 0 ? 3 : mode;
}

BookNode* CVelloraDlg::SelectedTreeNode() const { return m_tree ? m_tree->SelectedNode() : nullptr; }

// Paints from back to front: the frame colour, the bars at the top and bottom, the operator panel
// picture, and the corner grip on top.
void CVelloraDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFrameGrey);
    painter.fillRect(QRect(0, 0, width(), layout::kTreeTop), QColor(38, 38, 41));
    painter.fillRect(QRect(0, height() - layout::kPanelsBottomGap, width(), layout::kPanelsBottomGap),
                     QColor(52, 52, 56));
    // The picture is left out when the tree asked for it to be hidden, when it failed to load, and
    // in browse mode.
    if (!m_bottomPictureHidden && !m_operatorPanelPicture.isNull() && !m_state.browseFlag) {
        const QSize s = m_operatorPanelPicture.size();
        // Centred along the bottom edge: a picture 400 wide in a window 1600 wide starts at x =
        // 600.
        painter.drawPixmap((width() - s.width()) / 2, height() - s.height(), m_operatorPanelPicture);
    }
    // The corner grip of the frameless window.
    painter.setPen(kPanelGrey);
    // Draws three diagonal strokes, for i = 3, 6 and 9, each longer and further from the corner
    // than the one before.
    for (int i = 3; i <= 9; i += 3) painter.drawLine(width() - i, height() - 1, width() - 1, height() - i);
}

void CVelloraDlg::ActivateFromSecondInstance() {
    // A minimised window must be restored first, since raising it alone would not bring it back on
    // screen.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    AppLog::Global().Write("main window activated by a second start");
    qInfo("quillmere: brought to the front by a second start");
}

void CVelloraDlg::closeEvent(QCloseEvent* event) {
    // Stop the devices before the window goes; the model saves when it is destroyed.
    m_closed = true;
    // The pointers are tested because the devices exist only after CreatePanels.
    if (m_keys) m_keys->Stop();
    if (m_camera) m_camera->Stop();
    event->accept();
    // Emitted last, so receivers find the devices already stopped.
    emit closed();
}

}  // namespace qm
