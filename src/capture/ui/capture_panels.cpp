/*
 * Builds the controls around the live camera view and turns their clicks into changed settings,
 * camera calls and recorder calls. ConnectScanView gives the panels one shared set of pointers,
 * through which they reach each other, the camera and the host with its settings. A capture starts
 * in PressScanButton, which locks the panels until the camera reports the still released or
 * failed. Stills meant for the preview or the image merge come back to the scan operator panel as
 * events, go through temporary files and end in a result window. Recording and page-turn scanning
 * switch the host's view mode and swap the visible panels.
 */
#include "capture/ui/capture_panels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <tuple>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "capture/ui/dlg_camera.h"
#include "capture/ui/dlg_start_video.h"
#include "capture/ui/processing_preview.h"
#include "controls/host/main_window_host.h"
#include "core/base/program_folder.h"
#include "core/base/stored_number.h"
#include "imaging/engine/page_turn.h"
#include "imaging/engine/vistrel.h"
#include "imaging/log/qm_log.h"
#include "jobs/runner/job_modes.h"
#include "library/model/app_model.h"
#include "library/paths/book_folders.h"
#include "pipeline/capture/camera_models.h"
#include "pipeline/capture/camera_setting_rules.h"
#include "pipeline/capture/recording_rules.h"
#include "pipeline/capture/still_handover.h"
#include "pipeline/capture/zoom_rule.h"
#include "pipeline/deskew/deskew_file_step.h"
#include "pipeline/finishing/seal_composition.h"

namespace qm {
namespace {

using namespace capture;

// An empty text counts as missing, so a key without a translation still shows words. Callers that
// pass the key as its own fallback show the key itself in that case.
QString Text(MainWindowHost* host, const char* section, const char* key, const char* fallback)
{
    const QString text = host ? host->Model().texts.Text(QString::fromLatin1(section), QString::fromLatin1(key)) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

const char* kButtonStyle =
    "QPushButton { color: white; font-size: 8pt; }"
    "QPushButton { background: #3c3c40; border: 1px solid #5a5a60; padding: 4px 8px; border-radius: 3px; }"
    "QPushButton:checked { background: #2d6cdf; }"
    "QPushButton:disabled { color: #888; }"
    "QLabel { color: white; }";

// Radio buttons and check boxes keep the style's indicator colours; only their words
// are light.
void LightWords(QWidget* panel)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);
}

// Long words are cut to the button's width; the tool tip keeps them whole.
void FitText(QAbstractButton* button, const QString& text, int width)
{
    button->setToolTip(text);
    // The words get 12 pixels less than the width passed in: 208 of 220, 98 of 110, 92 of 104. The
    // cut depends on the text, so it is made wherever a new text is fetched.
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, width - 12));
    button->setMinimumWidth(0);
}

// Saves a still to a JPEG file; false when it could not be written.
bool SaveStill(const QImage& image, const QString& file)
{
    // QImage::save does not create missing folders, so the folder must exist before the write. A
    // null image gives false and leaves no file.
    EnsureFolder(QFileInfo(file).absolutePath());
    return !image.isNull() && image.save(file, "JPG", 95);
}

}  // namespace

// Call this once, with the panels already created: the Connect calls add signal connections, and
// most of them widgets too. The camera comes first because the settings panel, at the end of its
// Connect, already sets the camera's capture mode. The pointers are kept and mostly used without a
// null test, so the objects must live as long as the panels.
void ConnectScanView(const ScanViewPanels& panels)
{
    panels.camera->SetHost(panels.host);
    panels.camera->SetScanPanel(panels.scanOperator);
    panels.scale->Connect(panels);
    panels.settings->Connect(panels);
    panels.scanOperator->Connect(panels);
    panels.autoScan->Connect(panels);
}

// ---- Zoom bar ---------------------------------------------------------------------------

CDlg_CameraScale::CDlg_CameraScale(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_CameraScale"), parent)
{
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setFixedWidth(320);
    m_slider->setObjectName(QStringLiteral("1052"));
    // Range and start value are set before Connect attaches the slider to the camera, so building
    // the bar sends no zoom.
    m_slider->setRange(0, kZoomSliderMax);
    m_slider->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_slider, 0, Qt::AlignCenter);
}

// Zoom travels both ways: a moved slider is translated to a factor for the camera, and a zoom
// changed elsewhere returns through zoomChanged to FollowZoom.
void CDlg_CameraScale::Connect(const ScanViewPanels& panels)
{
    m_panels = panels;
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_panels.camera) m_panels.camera->SetZoom(ZoomForSliderPosition(position));
    });
    connect(panels.camera, &CDlg_Camera::zoomChanged, this, &CDlg_CameraScale::FollowZoom);
}

void CDlg_CameraScale::FollowZoom(double zoom)
{
    // Without the blocker setValue would emit valueChanged and send the camera the factor of the
    // nearest whole slider position, replacing the exact zoom it has just reported.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(SliderPositionForZoom(zoom));
}

// ---- Camera settings ----------------------------------------------------------------------

CDlg_CameraSetting::CDlg_CameraSetting(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_CameraSetting"), parent)
{
    setStyleSheet(QString::fromLatin1(kButtonStyle));
    LightWords(this);
}

// Registers the button under its id, so that Control can find it later, and returns it so the call
// can sit inside addWidget. A second button with the same id would replace the first in the map.
QAbstractButton* CDlg_CameraSetting::Add(QAbstractButton* button, int id)
{
    button->setObjectName(QString::number(id));
    m_controls[id] = button;
    return button;
}

// Gives null for an id that was not added. Most callers use the result without a test, so their
// ids must have been added in Connect.
QAbstractButton* CDlg_CameraSetting::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CDlg_CameraSetting::Connect(const ScanViewPanels& panels)
{
    m_panels = panels;
    MainWindowHost* host = panels.host;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto section = [&](const char* key, const char* fallback, const char* table = "ScanOperator") {
        auto* label = new QLabel(this);
        // The callback may run after Connect has returned, so it copies the pointers instead of
        // referring to locals. The keys and fallbacks are string literals and stay valid.
        FollowLanguage([label, host, key, fallback, table] { label->setText(Text(host, table, key, fallback)); });
        label->setStyleSheet(QStringLiteral("font-weight: bold; margin-top: 6px;"));
        layout->addWidget(label);
    };
    // Colour mode.
    section("ClrMode", "Color mode");
    auto* colours = new QButtonGroup(this);
    // The position in this list is the button's group id and the number handed to
    // ChooseColourMode. LoadFromSettings keeps its own list in the same order; changing one
    // without the other would check the wrong radio for a stored value.
    const std::pair<int, const char*> colourIds[] = {{IdColour, "ClrMode_clr"}, {IdGrey, "ClrMode_gray"},
                                                     {IdBlackWhite, "ClrMode_bw"}, {IdRemoveBg, "ClrMode_RemoveBG"},
                                                     {IdWhitePaperSeal, "ClrMode_WhitePaperSeal"}};
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(this);
        FollowLanguage([radio, host, key = colourIds[i].second] { radio->setText(Text(host, "ScanOperator", key, key)); });
        colours->addButton(Add(radio, colourIds[i].first), i);
        layout->addWidget(radio);
    }
    // idClicked comes from the operator's clicks and not from setChecked, so LoadFromSettings can
    // set the radios without saving the settings again.
    connect(colours, &QButtonGroup::idClicked, this, [this](int index) {
        ChooseColourMode(m_panels.host->Model().settings, index);
        Save();
    });
    // How a new page enters the book.
    section("ScanType", "New pages");
    auto* types = new QButtonGroup(this);
    const std::pair<int, const char*> typeIds[] = {{IdAppend, "Append"}, {IdInsertBefore, "InsertFront"},
                                                   {IdInsertAfter, "InsertAfter"}, {IdReplace, "Replace"}};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(this);
        FollowLanguage([radio, host, key = typeIds[i].second] { radio->setText(Text(host, "ScanOperator", key, key)); });
        types->addButton(Add(radio, typeIds[i].first), i);
        layout->addWidget(radio);
    }
    connect(types, &QButtonGroup::idClicked, this, [this](int index) {
        ChooseScanType(m_panels.host->Model().settings, index);
        // The camera gets the new mode at once, translated from the radio index; storing the
        // choice alone would leave the camera in its former mode until the next load.
        m_panels.camera->SetCaptureMode(CaptureModeForScanTypeRadio(index));
        Save();
    });
    // Processing type and its deskew options.
    section("ScanMode", "Page type");
    auto* kinds = new QVBoxLayout;
    const std::pair<int, const char*> kindIds[] = {{IdDoublePage, "DoublePage"}, {IdSinglePage, "SinglePage"},
                                                   {IdDeskew, "KeepSrc"}};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(this);
        FollowLanguage([button, host, key = kindIds[i].second] { FitText(button, Text(host, "ScanOperator", key, key), 220); });
        // These buttons are in no group, so a click toggles just the one pressed.
        // ChooseProcessType then sets all three, which also restores a button that was clicked
        // while already checked.
        button->setCheckable(true);
        kinds->addWidget(Add(button, kindIds[i].first));
        // The stored type hangs on the id, not on the place in the list: double page is 0, single
        // page 1, deskew 2. The buttons can be reordered without changing what old settings mean.
        const int type = kindIds[i].first == IdDoublePage ? 0 : kindIds[i].first == IdSinglePage ? 1 : 2;
        connect(button, &QPushButton::clicked, this, [this, type] { ChooseProcessType(type); });
    }
    layout->addLayout(kinds);
    auto* single = new QCheckBox(this);
    auto* multi = new QCheckBox(this);
    FollowLanguage([single, multi, host] {
        single->setText(Text(host, "CameraSetting", "DeskewAndCrop", "Deskew and crop"));
        multi->setText(Text(host, "CameraSetting", "MultiDeskewAndCrop", "Several documents"));
    });
    layout->addWidget(Add(single, IdSingleDeskew));
    layout->addWidget(Add(multi, IdMultiDeskew));
    // Carries out what the deskew rules report back, so both check boxes treat the other controls
    // alike. setChecked does not emit clicked, so clearing one box does not run the other's
    // handler. The lambda is copied into both connections because it is a local of Connect.
    auto applyEffects = [this](const SettingEffects& e) {
        if (e.clearMultiDeskew) Control(IdMultiDeskew)->setChecked(false);
        if (e.clearSingleDeskew) Control(IdSingleDeskew)->setChecked(false);
        if (e.stopPageTurn && m_panels.scanOperator) m_panels.scanOperator->StopPageTurnScanning();
        if (e.trackerOff) {
            m_panels.camera->SetTrackerShown(false);
            if (auto* box = m_panels.scanOperator->Control(CDlg_ScanOperator::IdTracker)) {
                // The tracker box listens to toggled, which setChecked does emit. Unblocked, it
                // would switch the camera's tracker off and save the settings a second time.
                const QSignalBlocker block(box);
                box->setChecked(false);
            }
        }
        Save();
    };
    connect(single, &QCheckBox::clicked, this, [this, applyEffects](bool on) {
        applyEffects(SetSingleDeskew(m_panels.host->Model().settings, on));
    });
    connect(multi, &QCheckBox::clicked, this, [this, applyEffects](bool on) {
        applyEffects(SetMultiDeskew(m_panels.host->Model().settings, on));
    });
    // Exposure presets.
    section("Exposure", "Exposure", "CameraSetting");
    auto* presets = new QHBoxLayout;
    for (auto [id, key, label] : {std::tuple{IdBook, "ExposureBook", "Book"}, {IdDocument, "ExposureDocument", "Document"},
                                  {IdMinus14, "", "-14"}, {IdMinus12, "", "-12"}}) {
        auto* button = new QPushButton(QString::fromLatin1(label), this);
        button->setCheckable(true);
        // An empty key marks a label that is the same in every language: "-14" and "-12" keep the
        // text given at construction.
        if (*key) FollowLanguage([button, host, key, label] { FitText(button, Text(host, "CameraSetting", key, label), 110); });
        presets->addWidget(Add(button, id));
        connect(button, &QPushButton::clicked, this, [this, id = id] { ApplyExposurePreset(id); });
    }
    layout->addLayout(presets);
    // Commands.
    layout->addSpacing(8);
    const std::tuple<int, const char*, const char*, const char*> commands[] = {
        {IdAutoScan, "CameraSetting", "StartAutoScan", "Scan automatically on page turn"},
        {IdImageMerge, "CameraSetting", "ImageMerge", "Image merge"},
        {IdPreviewBg, "ScanOperator", "FlatDelBKPreview", "Preview"},
        {IdSeal, "CameraSetting", "AddStempel", "Add seal"}};
    for (auto [id, sec, key, fallback] : commands) {
        auto* button = new QPushButton(this);
        FollowLanguage([button, host, sec, key, fallback] { FitText(button, Text(host, sec, key, fallback), 220); });
        layout->addWidget(Add(button, id));
    }
    layout->addStretch(1);
    connect(Control(IdAutoScan), &QAbstractButton::clicked, this, [this] { m_panels.scanOperator->StartPageTurnScanning(); });
    connect(Control(IdPreviewBg), &QAbstractButton::clicked, this, [this] { m_panels.camera->ArmStreamStill(4); });
    connect(Control(IdImageMerge), &QAbstractButton::clicked, this, [this] {
        // The flag must be set before the next press of the capture button: PressScanButton sends
        // a still to the merge only if this flag is set and the camera's capture mode is 5.
        // Otherwise the insertion radios would decide and the still would enter the book.
        m_panels.host->SetImageMergeFlag(true);
        // Model group 2 takes the merge still from the device itself, after its busy state is
        // cleared and mode 5 is set; the other groups arm a still from the running stream.
        if (m_panels.camera->ModelGroup() == 2) {
            m_panels.camera->ClearBusy();
            m_panels.camera->SetCaptureMode(5);
            m_panels.camera->TakeStillFromDevice();
        } else {
            m_panels.camera->ArmStreamStill(5);
        }
        // The panel stays out of the way during the merge; ImageMergeStill shows it again after
        // the second still.
        hide();
    });
    // The seal tool belongs to the page tools; until it is built the button stays off.
    Control(IdSeal)->setEnabled(false);
    // This has to be the last step, because it uses the radios, buttons and check boxes created
    // above without testing for null.
    LoadFromSettings();
}

// Brings the widgets in line with the stored settings. It runs at the end of Connect, after a
// change of page type and when the tracker is switched on. A colour or scan type outside its list
// is skipped: a ClrMode of 5 or -1 leaves the radios as they are.
void CDlg_CameraSetting::LoadFromSettings()
{
    const AppSettings& s = m_panels.host->Model().settings;
    const int colourIds[] = {IdColour, IdGrey, IdBlackWhite, IdRemoveBg, IdWhitePaperSeal};
    const int colour = TextToInt(s.ClrMode);
    if (colour >= 0 && colour < 5) Control(colourIds[colour])->setChecked(true);
    const int typeIds[] = {IdAppend, IdInsertBefore, IdInsertAfter, IdReplace};
    const int type = TextToInt(s.ScanType);
    if (type >= 0 && type < 4) {
        Control(typeIds[type])->setChecked(true);
        // The camera's mode follows the stored radio here too, since setChecked alone does not run
        // the click handler that would pass it on.
        m_panels.camera->SetCaptureMode(CaptureModeForScanTypeRadio(type));
    }
    const int process = TextToInt(s.ImageProcessType);
    Control(IdDoublePage)->setChecked(process == 0);
    Control(IdSinglePage)->setChecked(process == 1);
    Control(IdDeskew)->setChecked(process == 2);
    Control(IdSingleDeskew)->setChecked(TextToInt(s.DeskewCrop) > 0);
    Control(IdMultiDeskew)->setChecked(TextToInt(s.MultiDeskewCrop) > 0);
    // The deskew boxes belong to type 2 only. With a type of 1 both are hidden, yet they keep
    // showing the stored values, so they reappear correctly when the type returns to 2.
    Control(IdSingleDeskew)->setVisible(process == 2);
    Control(IdMultiDeskew)->setVisible(process == 2);
}

// Gives -1 when no radio is checked, which can happen if the stored scan type was out of range.
// Callers must handle it: PressScanButton and CancelImageMerge then use 3, ImageMergeStill leaves
// the camera's mode alone.
int CDlg_CameraSetting::CaptureModeFromRadios() const
{
    const int typeIds[] = {IdAppend, IdInsertBefore, IdInsertAfter, IdReplace};
    for (int i = 0; i < 4; ++i)
        if (Control(typeIds[i])->isChecked()) return CaptureModeForScanTypeRadio(i);
    return -1;
}

// 2 is also the answer when none of the three buttons is checked.
int CDlg_CameraSetting::ProcessType() const
{
    if (Control(IdDoublePage)->isChecked()) return 0;
    if (Control(IdSinglePage)->isChecked()) return 1;
    return 2;
}

void CDlg_CameraSetting::ChooseProcessType(int type)
{
    constexpr int kScanMode = 0;  // the main window has no scan-mode choice of its own yet
    // The qualifier is needed: inside the class the plain name finds this method, not the rule
    // function.
    const SettingEffects e = capture::ChooseProcessType(m_panels.host->Model().settings, type, kScanMode);
    // In this case only the highlighting changes. The method returns before Save and the reload,
    // so the stored settings are neither written nor read back into the buttons.
    if (e.highlightDeskewOnly) {
        for (int id : {IdDoublePage, IdSinglePage, IdDeskew}) Control(id)->setChecked(id == IdDeskew);
        return;
    }
    if (e.stopPageTurn) m_panels.scanOperator->StopPageTurnScanning();
    if (e.trackerOff) {
        m_panels.camera->SetTrackerShown(false);
        if (auto* box = m_panels.scanOperator->Control(CDlg_ScanOperator::IdTracker)) {
            const QSignalBlocker block(box);
            box->setChecked(false);
        }
    }
    Save();
    // The reload sets the three buttons from the stored type, undoing the toggle the click caused,
    // and shows or hides the deskew boxes to match.
    LoadFromSettings();
}

// The preset alone does not fix the exposure: the rule also looks at the camera's model group and
// answers with automatic, a value, or nothing to apply.
void CDlg_CameraSetting::ApplyExposurePreset(int id)
{
    const ExposurePreset preset = id == IdBook       ? ExposurePreset::Book
                                  : id == IdDocument ? ExposurePreset::Document
                                  : id == IdMinus14  ? ExposurePreset::Minus14
                                                     : ExposurePreset::Minus12;
    const ExposureCommand command = ExposureForPreset(preset, m_panels.camera->ModelGroup());
    // The buttons show what was applied. If the rule gives no command, all four are cleared,
    // including the one the click has just checked.
    for (int other : {IdBook, IdDocument, IdMinus14, IdMinus12}) Control(other)->setChecked(command.apply && other == id);
    if (!command.apply) return;
    if (command.automatic)
        m_panels.camera->SetExposureAutomatic(true);
    else
        m_panels.camera->SetExposure(command.value);
}

void CDlg_CameraSetting::Save()
{
    m_panels.host->SaveSettings();
}

// ---- Scan operator panel ------------------------------------------------------------------------

CDlg_ScanOperator::CDlg_ScanOperator(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_ScanOperator"), parent, QColor(60, 60, 64))
{
    setStyleSheet(QString::fromLatin1(kButtonStyle));
    LightWords(this);
}

CDlg_ScanOperator::~CDlg_ScanOperator()
{
    // Destroying a joinable std::thread ends the program, and the refocus thread still uses this
    // object to post its last call. Closing the panel during a refocus can therefore wait for up
    // to the 8 seconds of its sleep.
    if (m_refocus.joinable()) m_refocus.join();
}

QAbstractButton* CDlg_ScanOperator::Add(QAbstractButton* button, int id)
{
    button->setObjectName(QString::number(id));
    m_controls[id] = button;
    return button;
}

QAbstractButton* CDlg_ScanOperator::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CDlg_ScanOperator::Connect(const ScanViewPanels& panels)
{
    m_panels = panels;
    MainWindowHost* host = panels.host;
    // Two rows: view commands on the left, the capture button in the middle, preview,
    // page-turn scanning and recording on the right.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(3);
    constexpr int kCell = 104;
    auto button = [&](int id, const char* section, const char* key, const char* fallback, int row, int column) {
        auto* b = new QPushButton(this);
        FollowLanguage([b, host, section, key, fallback] { FitText(b, Text(host, section, key, fallback), kCell); });
        b->setFixedWidth(kCell);
        layout->addWidget(Add(b, id), row, column);
        return b;
    };
    button(IdLeave, "ScanOperator", "SwitchToBrown", "Page view", 0, 0);
    button(IdRotate, "ScanOperator", "RotateVideo", "Rotate", 0, 1);
    button(IdRefocus, "ScanOperator", "ReFocus", "Refocus", 1, 0);
    auto* tracker = new QCheckBox(this);
    FollowLanguage([tracker, host] {
        tracker->setToolTip(Text(host, "ScanOperator", "CropVideo", "Capture region"));
        tracker->setText(tracker->fontMetrics().elidedText(tracker->toolTip(), Qt::ElideRight, kCell - 24));
    });
    layout->addWidget(Add(tracker, IdTracker), 1, 1);
    auto* scan = new QPushButton(this);
    FollowLanguage([scan, host] { scan->setText(Text(host, "ScanOperator", "Scan", "Capture")); });
    scan->setFixedSize(120, 56);
    scan->setStyleSheet(QStringLiteral("QPushButton { background: #2d6cdf; font-weight: bold; font-size: 11pt; }"
                                       "QPushButton:disabled { background: #555; }"));
    layout->addWidget(Add(scan, IdScan), 0, 2, 2, 1, Qt::AlignCenter);
    button(IdPreview, "ScanOperator", "FlatDelBKPreview", "Preview", 0, 3);
    button(IdAutoScan, "CameraSetting", "StartAutoScan", "Auto scan", 0, 4);
    button(IdVideoSetting, "ScanOperator", "VideoSetting", "Recording settings", 1, 3);
    button(IdStartVideo, "ScanOperator", "StartVideo", "Start recording", 1, 4);
    // Stop shares the grid cell 0, 3 with Preview, and the time label below shares 1, 3 with the
    // recording settings. ShowRecordingControls shows one set and hides the other, so the two do
    // not overlap.
    button(IdStopVideo, "ScanOperator", "StopVideo", "Stop recording", 0, 3)->hide();
    m_time = new QLabel(QStringLiteral("[00:00:00]"), this);
    m_time->hide();
    layout->addWidget(m_time, 1, 3);

    connect(scan, &QPushButton::clicked, this, &CDlg_ScanOperator::PressScanButton);
    connect(Control(IdLeave), &QAbstractButton::clicked, this, [this] { m_panels.host->LeaveScanView(); });
    connect(Control(IdRotate), &QAbstractButton::clicked, this, [this] { m_panels.camera->RotateBy270(); });
    connect(Control(IdRefocus), &QAbstractButton::clicked, this, &CDlg_ScanOperator::Refocus);
    // toggled also fires when code changes the box, so other places block the signal when they
    // only want the tick to change. Switching the tracker on forces page type 2 and reloads the
    // settings panel to show it; switching it off leaves the page type as it is.
    connect(tracker, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings& s = m_panels.host->Model().settings;
        s.ShowFlag = on ? QStringLiteral("1") : QStringLiteral("0");
        if (on) {
            s.ImageProcessType = QStringLiteral("2");
            m_panels.settings->LoadFromSettings();
        }
        m_panels.camera->SetTrackerShown(on);
        m_panels.host->SaveSettings();
    });
    connect(Control(IdPreview), &QAbstractButton::clicked, this, [this] { m_panels.camera->ArmStreamStill(4); });
    connect(Control(IdAutoScan), &QAbstractButton::clicked, this, &CDlg_ScanOperator::StartPageTurnScanning);
    connect(Control(IdStartVideo), &QAbstractButton::clicked, this, &CDlg_ScanOperator::StartRecording);
    connect(Control(IdStopVideo), &QAbstractButton::clicked, this, &CDlg_ScanOperator::StopRecording);
    connect(Control(IdVideoSetting), &QAbstractButton::clicked, this, [this] {
        CDlg_StartVideo dialog(m_panels, this);
        dialog.exec();
    });
    {
        // Only the tick is restored here. With signals on, a stored 1 would run the handler above,
        // set the page type to 2 and save the settings during construction.
        const QSignalBlocker block(tracker);
        tracker->setChecked(TextToInt(host->Model().settings.ShowFlag) > 0);
    }
    // This signal and captureFailed below both undo the lock PressScanButton sets. Without the
    // second, a failed capture would leave the capture button and the settings panel disabled.
    connect(panels.camera, &CDlg_Camera::stillReleased, this, [this] {
        SetBtnScanState(false);
        m_panels.settings->setEnabled(true);
    });
    connect(panels.camera, &CDlg_Camera::captureFailed, this, [this](const QString&) {
        SetBtnScanState(false);
        m_panels.settings->setEnabled(true);
    });
    // StartRecording makes the same test, so a call that does not come from the button is stopped
    // as well.
    if (!panels.camera->Recorder()) {
        Control(IdStartVideo)->setEnabled(false);
        Control(IdStopVideo)->setEnabled(false);
    }
    // Job mode 17 reads the options at the start of each job: a job started after this
    // panel is gone runs with the settings' defaults.
    ConnectFlatPreviewJobMode(JobModeTable::Shared(), [self = QPointer<CDlg_ScanOperator>(this)] {
        return self ? ProcessingPreviewSetup(self->m_panels.host->Model()) : FlatPreviewSetup();
    });
    // The three functions are filled in only when empty, so a caller that wants its own must set
    // them before Connect.
    if (!runPreviewJob) runPreviewJob = [this](const QString& source, const QString& left, const QString& right) {
        return RunProcessingPreviewJob(this, m_panels.host, source, left, right, prepareJobWindow);
    };
    if (!showFlatPreview) showFlatPreview = [this](const QString& s, const QString& l, const QString& r) {
        ShowFlatPreviewWindow(this, m_panels.host, s, l, r);
    };
    if (!showImageMerge) showImageMerge = [this](const QString& first, const QString& second) {
        ShowImageMergeWindow(this, m_panels.host, first, second);
    };
}

// Besides disabling the button this keeps the state in m_photographing. The page-turn hook calls
// PressScanButton directly, where a disabled button alone would not hold it back.
void CDlg_ScanOperator::SetBtnScanState(bool photographing)
{
    qmWriteInfo(4, "====void CDlg_ScanOperator::SetBtnScanState(bool bPhotographing)====");
    if (auto* scan = Control(IdScan)) scan->setEnabled(!photographing);
    m_photographing = photographing;
}

// Reached from the button and from page-turn scanning, so the conditions are tested here and not
// left to the button's state. The press is counted before them, so refused presses count too.
void CDlg_ScanOperator::PressScanButton()
{
    ++m_scanPresses;
    CDlg_Camera* camera = m_panels.camera;
    if (!camera || !camera->HasOpenCamera() || m_photographing || camera->Busy()) return;
    // Asked before anything is locked: if no book gets selected, the method can return with the
    // panels still usable.
    if (!m_panels.host->EnsureBookSelected()) return;
    const AppSettings& s = m_panels.host->Model().settings;
    const int processType = TextToInt(s.ImageProcessType);
    if (camera->LaserModel() && (processType == 0 || processType == 1)) {
        // A negative or unset resolution index would not name an entry, so it is raised to 0 for
        // both queries.
        const int width = qmGetResolutionWidthEx(camera->Device(), 1, std::max(0, TextToInt(s.ResolutionIndex)));
        const int height = qmGetResolutionHeightEx(camera->Device(), 1, std::max(0, TextToInt(s.ResolutionIndex)));
        int before = 0;
        qmGetVideoProcAmp(camera->Device(), QM_PROC_LASER, QM_QUERY_VALUE, &before);
        qmWriteInfo(4, "capture image before gain set val:%d", before);
        // The value follows the picture size: 2592 x 1944 is 5038848 pixels and gets 1000, 3264 x
        // 2448 is 7990272 and gets 1500. The product is formed in 64 bits so that large sizes
        // cannot overflow an int.
        qmSetVideoProcAmp(camera->Device(), QM_PROC_LASER, qint64(width) * height > 5499999 ? 1500 : 1000, 1);
        camera->RequestLaserCapture(true);
        qmWriteInfo(4, "capture image after gain set val:%d", before);
    }
    // The lock is set before Capture is called, so a failure reported during the call finds it in
    // place and can lift it.
    SetBtnScanState(true);
    m_panels.settings->setEnabled(false);
    // Between the two stills of an image merge the picture goes to the merge; otherwise
    // the insertion radios choose.
    const bool merging = m_panels.host->State().imageMergeFlag && camera->CaptureModeValue() == 5;
    const int mode = merging ? 5 : m_panels.settings->CaptureModeFromRadios();
    // With no insertion radio checked the mode is -1 and 3 is used instead.
    camera->Capture(mode < 0 ? 3 : mode);
}

// Lets the camera focus by itself for 8 seconds and then, for model groups 1, 3, 5 and 7, reads
// the focus it found and writes it back to hold it. The wait runs in a thread so the window stays
// responsive. A joinable m_refocus means one is already under way, and a second call does nothing.
void CDlg_ScanOperator::Refocus()
{
    CDlg_Camera* camera = m_panels.camera;
    if (!camera->Device() || m_refocus.joinable()) return;
    Control(IdRefocus)->setEnabled(false);
    camera->SetFocusAutomatic(true);
    // Device and group are read here, on the GUI thread, so the worker does not have to touch the
    // camera widget.
    const QMDEVICE device = camera->Device();
    const int group = camera->ModelGroup();
    m_refocus = std::thread([this, device, group] {
        std::this_thread::sleep_for(std::chrono::milliseconds(8000));
        if (group == 1 || group == 5) qmSetCameraControl(device, QM_CAMERA_FOCUS, 0, 1);
        if (group == 1 || group == 5 || group == 3 || group == 7) {
            int value = 0;
            if (qmGetCameraControl(device, QM_CAMERA_FOCUS, QM_QUERY_VALUE, &value) == QM_OK)
                qmSetCameraControl(device, QM_CAMERA_FOCUS, value, 0);
        }
        // Widgets may only be changed on the GUI thread, so the end is queued to it. Posting is
        // the worker's last act, which makes the join short; after it m_refocus is no longer
        // joinable and Refocus can run again.
        QMetaObject::invokeMethod(this, [this] {
            if (m_refocus.joinable()) m_refocus.join();
            Control(IdRefocus)->setEnabled(true);
        }, Qt::QueuedConnection);
    });
}

void CDlg_ScanOperator::ShowRecordingControls(bool recording)
{
    for (int id : {IdScan, IdLeave, IdRotate, IdRefocus, IdTracker, IdPreview, IdAutoScan, IdStartVideo, IdVideoSetting})
        Control(id)->setVisible(!recording);
    Control(IdStopVideo)->setVisible(recording);
    m_time->setVisible(recording);
}

void CDlg_ScanOperator::StartRecording()
{
    CDlg_Camera* camera = m_panels.camera;
    if (IsRecording() || !camera->Recorder() || !camera->Device()) return;
    AppSettings& s = m_panels.host->Model().settings;
    const int index = std::max(0, TextToInt(s.ResolutionIndex));
    if (camera->Device() && (camera->ModelGroup() == 1 || camera->ModelGroup() == 2)) {
        // The size the stills are taken at: the stream format's entry, else the first
        // format that lists the index.
        QSize still;
        // A width of 0 or less means the format does not list the index. If no format does, the
        // size stays an invalid QSize and RecordingRefused has to decide on that.
        for (int format : {camera->StreamFormat(), 1, 0, 2}) {
            const int w = qmGetResolutionWidthEx(camera->Device(), format, index);
            if (w > 0) {
                still = QSize(w, qmGetResolutionHeightEx(camera->Device(), format, index));
                break;
            }
        }
        if (RecordingRefused(camera->ModelGroup(), still)) {
            m_panels.host->ShowMessage(Text(m_panels.host, "MessageBox", "Warning", "Warning"),
                                       Text(m_panels.host, "MainDialog", "StartVideotip",
                                            "Please set the resolution below 5 megapixels before recording."),
                                       false);
            return;
        }
    }
    QString folder = s.SavePath.isEmpty() ? QDir::homePath() : s.SavePath;
    const QDateTime start = QDateTime::currentDateTime();
    const QString format = s.Format.isEmpty() ? QStringLiteral("AVI") : s.Format;
    const QString file = RecordingFilePath(folder, start, format);
    const QSize frame = RecordingFrameSize(s.Size);
    // Must be asked before the recorder touches the path: afterwards a file begun by a failed
    // start could not be told from one that was there before, and only the former may be deleted.
    const bool fileExisted = QFileInfo::exists(file);
    QMVIDEOCAP recorder = camera->Recorder();
    // Sources from an earlier recording are removed first, so the camera is not added twice. Each
    // later step runs only while the status is QM_OK, so the status left at the end is that of the
    // first step that failed.
    int status = qmVideoCapRemoveAllVideoSrc(recorder);
    if (status == QM_OK)
        status = qmVideoCapAddVideoSrc(recorder, camera->Device(), 0, 0, frame.width(), frame.height(), 255, 255);
    // The result is not kept: a frame rate the recorder refuses does not stop the recording. A
    // stored rate of 0 or less is not passed on at all.
    if (status == QM_OK && TextToInt(s.FrameRate) > 0) qmVideoCapSetFrameRate(recorder, TextToInt(s.FrameRate));
    if (status == QM_OK) status = qmVideoCapPreCap(recorder, file.toUtf8().constData());
    if (status == QM_OK) status = qmVideoCapStart(recorder);
    // Up to here no control, timer or view mode has changed, so a failed start only needs its
    // message and, where it applies, the file removed.
    if (status != QM_OK) {
        const QString reason = QString::fromUtf8(qmGetLastError());
        qmWriteInfo(2, "(%s) recording did not start: %s", "CDlg_ScanOperator::StartVideo", reason.toUtf8().constData());
        if (!fileExisted) QFile::remove(file);  // a file the failed start may have begun
        m_panels.host->ShowMessage(Text(m_panels.host, "MessageBox", "Error", "Error"),
                                   Text(m_panels.host, "MessageBox", "VideoError", "The video could not be recorded.") +
                                       QStringLiteral("\n") + reason,
                                   false);
        return;
    }
    m_recordFile = file;
    m_recordStart = start;
    m_time->setText(ElapsedText(0));
    ShowRecordingControls(true);
    // The id is kept so that timerEvent can recognise this timer and StopRecording can end it.
    m_recordTimer = startTimer(1000);
    m_panels.host->SetViewMode(3);
    m_panels.settings->hide();
    m_panels.scale->hide();
}

void CDlg_ScanOperator::StopRecording()
{
    if (!IsRecording()) return;
    // Controls, timer and view mode are put back whatever the recorder returns; only the message
    // and the fate of the file depend on the status.
    ShowRecordingControls(false);
    killTimer(m_recordTimer);
    m_recordTimer = 0;
    const int status = qmVideoCapStop(m_panels.camera->Recorder());
    // Takes the name and empties the member in one step. The local copy serves the messages and
    // the removal below.
    const QString file = std::exchange(m_recordFile, QString());
    m_panels.host->SetViewMode(1);
    m_panels.settings->show();
    m_panels.scale->show();
    if (status == QM_OK) {
        // This message asks a question: a true answer opens the video with the desktop's program
        // for that file type.
        if (m_panels.host->ShowMessage(Text(m_panels.host, "MessageBox", "Tooltip", "Notice"),
                                       Text(m_panels.host, "MessageBox", "VideoSuccess", "The video has been saved.") +
                                           QStringLiteral("\n") + file,
                                       true))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    } else {
        // The recorder could not write the whole video (full disk, camera gone): the
        // file it leaves does not play to its end and is removed.
        const QString reason = QString::fromUtf8(qmGetLastError());
        qmWriteInfo(2, "(%s) %s", "CDlg_ScanOperator::StopVideo", reason.toUtf8().constData());
        QFile::remove(file);
        m_panels.host->ShowMessage(Text(m_panels.host, "MessageBox", "Error", "Error"),
                                   Text(m_panels.host, "MessageBox", "VideoError", "The video could not be recorded.") +
                                       QStringLiteral("\n") + reason,
                                   false);
    }
}

QString CDlg_ScanOperator::ElapsedLabel() const
{
    // The label is created in Connect; before that the text is empty.
    return m_time ? m_time->text() : QString();
}

void CDlg_ScanOperator::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_recordTimer) return PanelWidget::timerEvent(e);
    // The time is measured from the start and not counted in ticks, so late or dropped timer
    // events do not make it fall behind.
    m_time->setText(ElapsedText(m_recordStart.secsTo(QDateTime::currentDateTime())));
}

// Switches the view to page-turn scanning and hands the camera a set of hooks through which its
// detection thread asks questions and reports. Without an open device nothing changes.
void CDlg_ScanOperator::StartPageTurnScanning()
{
    CDlg_Camera* camera = m_panels.camera;
    if (!camera->Device()) return;
    m_panels.host->SetViewMode(5);
    m_panels.settings->hide();
    m_panels.autoScan->show();
    m_panels.autoScan->raise();
    QPointer<CDlg_AutoScanPage> panel(m_panels.autoScan);
    QPointer<CDlg_ScanOperator> self(this);
    // detect and reset share this one detector, so a reset clears the state that detect builds up.
    // The shared pointer keeps it alive for as long as the hooks exist, after this method has
    // returned.
    auto detector = std::make_shared<engine::PageTurnDetector>();
    PageTurnScanner::Hooks hooks;
    hooks.detect = [detector](const cv::Mat& snapshot) {
        const engine::PageTurnStep step = detector->Feed(snapshot);
        return PageTurnScanner::Step{step.capture, step.moved, step.difference};
    };
    hooks.reset = [detector] { detector->Reset(); };
    // The busy flag is the photographing state the thread may read (an atomic).
    hooks.photographing = [camera] { return camera->Busy(); };
    // The hook is called away from the GUI thread, where widgets must not be touched, so the
    // status is queued to the panel. The pointer is tested again when the call runs, because the
    // panel may have gone by then.
    hooks.showStatus = [panel](AutoScanStatus status) {
        QMetaObject::invokeMethod(panel, [panel, status] { if (panel) panel->ShowStatus(status); }, Qt::QueuedConnection);
    };
    hooks.showProgress = [panel](int value) {
        QMetaObject::invokeMethod(panel, [panel, value] { if (panel) panel->SetProgress(value); }, Qt::QueuedConnection);
    };
    hooks.postTakePicture = [self, camera] {
        QMetaObject::invokeMethod(self, [self, camera] {
            if (!self) return;
            self->PressScanButton();
            // Told to the camera even if PressScanButton returned early, for instance with no book
            // selected, so that each requested picture gets its answer.
            camera->PageTurnCaptureHandled();
        }, Qt::QueuedConnection);
    };
    // Worked out once at the start, so the thread gets a plain bool and does not read the
    // settings. Types 0 and 1 on a laser model give true, type 2 gives false.
    const bool laserWait = camera->LaserModel() && TextToInt(m_panels.host->Model().settings.ImageProcessType) < 2;
    hooks.laserWait = [laserWait] { return laserWait; };
    // Shown before detection starts, so that it cannot overwrite the thread's first status.
    m_panels.autoScan->ShowStatus(AutoScanStatus::Ready);
    camera->StartPageTurnDetection(std::move(hooks));
}

// Also called from the settings rules when no scan may be running. Detection is stopped in either
// case, but the view mode and the settings panel are touched only if the page-turn panel was
// showing.
void CDlg_ScanOperator::StopPageTurnScanning()
{
    m_panels.camera->StopPageTurnDetection();
    if (!m_panels.autoScan->isVisible()) return;
    m_panels.autoScan->hide();
    m_panels.host->SetViewMode(1);
    m_panels.settings->show();
}

// The camera's stills arrive as custom events, told apart by their type number. Returning true
// marks them as handled; other events go on to the base class.
bool CDlg_ScanOperator::event(QEvent* e)
{
    const int type = static_cast<int>(e->type());
    if (type == MsgProcessingPreviewStill) {
        ProcessingPreviewStill(e);
        return true;
    }
    if (type == MsgImageMergeStill) {
        ImageMergeStill(e);
        return true;
    }
    return PanelWidget::event(e);
}

void CDlg_ScanOperator::ProcessingPreviewStill(QEvent* e)
{
    auto* still = dynamic_cast<StillHandoverEvent*>(e);
    if (!still || still->Image().isNull()) return;
    const QString source = TempImagePath(TempImage::PreviewSource);
    const QString left = TempImagePath(TempImage::PreviewLeft);
    const QString right = TempImagePath(TempImage::PreviewRight);
    // Files left from an earlier run are removed first, so a job that writes only one side cannot
    // be shown with an old picture on the other.
    for (const QString& f : {source, left, right}) QFile::remove(f);
    if (!SaveStill(still->Image(), source)) {
        qmWriteInfo(2, "(%s) the preview source could not be saved: %s", "CDlg_ScanOperator::OnFlatPreview",
                    source.toUtf8().constData());
        still->ReleaseBusy();
        return;
    }
    // From here this method and not the event ends the busy state. PressScanButton refuses while
    // the camera is busy, so no new still replaces the files before they have been shown and
    // removed.
    BusyRelease busy = still->TakeBusy();
    // A failed job skips the window but not the clean-up below. The files are deleted as soon as
    // showFlatPreview returns, so it must have finished with them by then.
    if (runPreviewJob && runPreviewJob(source, left, right) && showFlatPreview) showFlatPreview(source, left, right);
    for (const QString& f : {source, left, right}) QFile::remove(f);
    busy.Release();
}

// Collects two stills, one event at a time. m_mergeCounter holds how many are stored between the
// events: the first goes to the left file and waits, the second goes to the right file and opens
// the merge window.
void CDlg_ScanOperator::ImageMergeStill(QEvent* e)
{
    auto* still = dynamic_cast<StillHandoverEvent*>(e);
    if (!still || still->Image().isNull()) return;
    const QString first = TempImagePath(TempImage::MergeLeft);
    const QString second = TempImagePath(TempImage::MergeRight);
    if (m_mergeCounter == 0) {
        QFile::remove(first);
        QFile::remove(second);
    }
    const QString file = m_mergeCounter == 0 ? first : second;
    // The counter is not raised on a failed save, so the next still takes the same place: a lost
    // second still does not discard the first.
    if (!SaveStill(still->Image(), file)) {
        still->ReleaseBusy();
        return;
    }
    // Each still gets the seal a page capture gets. The merge flag only keeps the seal off
    // the merged page the page list appends afterwards (it would be stamped twice).
    SealCompositionState seal = m_panels.host->SealState();
    seal.imageMergeFlag = false;
    ImageSealComposition(file, seal);
    const AppSettings& s = m_panels.host->Model().settings;
    // Deskewing takes the path of the saved file, as the seal does, and so comes after both the
    // save and the seal. The values are read anew for each still, so a setting changed between the
    // two applies to the second.
    DeskewStepState deskew;
    deskew.liveProcessType = TextToInt(s.ImageProcessType);
    deskew.deskewCrop = TextToInt(s.DeskewCrop);
    deskew.multiDeskewCrop = TextToInt(s.MultiDeskewCrop);
    deskew.deskVal = TextToInt(s.DeskVal);
    DeskewAndCrop(file, deskew);
    ++m_mergeCounter;
    if (m_mergeCounter == 1) {
        // Busy state and button lock are lifted so the second still can be taken. The merge flag
        // stays set, and with the camera still in mode 5 the next press goes to the merge again.
        still->ReleaseBusy();  // wait for the second still
        SetBtnScanState(false);
        m_panels.settings->setEnabled(true);
        emit mergeStepChanged(m_mergeCounter);
        return;
    }
    BusyRelease busy = still->TakeBusy();
    // Reset before the window opens, so a later still counts as the first of a new merge and
    // listeners already see step 0.
    m_mergeCounter = 0;
    emit mergeStepChanged(m_mergeCounter);
    if (showImageMerge) showImageMerge(first, second);
    QFile::remove(first);
    QFile::remove(second);
    // Cleared only after showImageMerge has returned, because a page appended during it must still
    // find the flag set or it would be sealed again.
    m_panels.host->SetImageMergeFlag(false);
    const int radios = m_panels.settings->CaptureModeFromRadios();
    // Mode 5 ends here: the camera goes back to the checked insertion radio, or keeps its mode if
    // none is checked.
    if (radios >= 0) m_panels.camera->SetCaptureMode(radios);
    m_panels.settings->show();
    busy.Release();
}

// Gives up a merge that is waiting for its first or second still and returns the camera to the
// insertion radios, with 3 if none is checked.
void CDlg_ScanOperator::CancelImageMerge()
{
    const bool waiting = m_mergeCounter != 0;
    m_mergeCounter = 0;
    // While a merge waits, only the left file can be there: the second still is used and removed
    // within one call of ImageMergeStill.
    QFile::remove(TempImagePath(TempImage::MergeLeft));
    m_panels.host->SetImageMergeFlag(false);
    // A still that is armed but not yet delivered would otherwise arrive after the cancel and
    // begin a new merge.
    m_panels.camera->DisarmStreamStill();
    const int radios = m_panels.settings->CaptureModeFromRadios();
    m_panels.camera->SetCaptureMode(radios < 0 ? 3 : radios);
    // Listeners hear of it only if the step really changed; a cancel before the first still was at
    // step 0 already.
    if (waiting) emit mergeStepChanged(m_mergeCounter);
}

// ---- Page-turn panel ---------------------------------------------------------------------------

CDlg_AutoScanPage::CDlg_AutoScanPage(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_AutoScanPage"), parent)
{
    setStyleSheet(QString::fromLatin1(kButtonStyle));
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1007"));
    m_status->setFont(QFont(QStringLiteral("Tahoma"), 10));
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1088"));
    // SetProgress clamps to these same limits; change both together.
    m_progress->setRange(0, 30);
    m_progress->setTextVisible(false);
    m_exit = new QPushButton(this);
    m_exit->setObjectName(QStringLiteral("1006"));
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_exit);
    layout->addStretch(1);
}

void CDlg_AutoScanPage::Connect(const ScanViewPanels& panels)
{
    // Must come first: the callback and the click handler below read the host and the scan panel
    // from m_panels, not from the parameter.
    m_panels = panels;
    FollowLanguage([this] { m_exit->setText(Text(m_panels.host, "ScanOperator", "AutoScan_Exit", "Stop auto scan")); });
    connect(m_exit, &QPushButton::clicked, this, [this] { m_panels.scanOperator->StopPageTurnScanning(); });
}

void CDlg_AutoScanPage::SetStatus(const QString& text, const QColor& colour)
{
    m_status->setText(text);
    // A style sheet on the label itself outranks the panel's white QLabel rule. name() gives the
    // colour as #rrggbb, so QColor(255, 255, 0) becomes #ffff00.
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// Needs Connect to have run for translated texts; a status outside the three cases leaves the
// label unchanged.
void CDlg_AutoScanPage::ShowStatus(AutoScanStatus status)
{
    switch (status) {
    case AutoScanStatus::Scanning:
        SetStatus(Text(m_panels.host, "ScanOperator", "AutoScan_Scanning", "Scanning"), QColor(0, 255, 0));
        break;
    case AutoScanStatus::Ready:
        SetStatus(Text(m_panels.host, "ScanOperator", "AutoScan_Ready", "Ready"), QColor(255, 255, 255));
        break;
    case AutoScanStatus::TurnDetected:
        SetStatus(Text(m_panels.host, "ScanOperator", "AutoScan_DetecTurnPage", "Page turn"), QColor(255, 255, 0));
        break;
    }
}

void CDlg_AutoScanPage::SetProgress(int value)
{
    // QProgressBar ignores values outside its range, so without the clamp a 35 would leave the bar
    // where it was instead of filling it to 30.
    m_progress->setValue(std::clamp(value, 0, 30));
}

int CDlg_AutoScanPage::Progress() const
{
    // Until SetProgress is first called this is -1, the value QProgressBar holds before any
    // progress.
    return m_progress->value();
}

QString CDlg_AutoScanPage::StatusText() const
{
    return m_status->text();
}

}  // namespace qm
