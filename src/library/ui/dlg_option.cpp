/*
 * Builds the settings dialog and keeps its controls in step with AppSettings. Build creates the
 * widgets, registers the controls by id in m_controls and connects handlers that write a change
 * when it happens, mostly through m_editor. Fill and the format part of RefreshTexts carry values
 * the other way, with m_filling set so that the handlers ignore the signals this raises. Work
 * beyond the settings goes through the callbacks of m_host, which are tested before each call
 * because they may be empty. Changes are not rolled back on cancel: done calls saveSettings
 * whatever the result.
 */
#include "library/ui/dlg_option.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <tuple>

#include "capture/ui/dlg_camera.h"
#include "core/base/stored_number.h"
#include "imaging/qm/qm.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 600;
constexpr int kTop = 48;  // below the title bar

const char* const kStyle =
    "QLabel, QCheckBox, QRadioButton, QGroupBox { color: white; font-family: Tahoma; font-size: 10pt; }"
    "QLineEdit, QComboBox { background: rgb(70,70,74); color: white; border: 1px solid rgb(110,110,116);"
    " padding: 2px; font-family: Tahoma; font-size: 10pt; }"
    "QComboBox QAbstractItemView { background: rgb(70,70,74); color: white; selection-background-color: rgb(40,110,190); }"
    "QPushButton { color: white; background: rgb(80,80,86); border: 1px solid rgb(120,120,126); padding: 3px 10px; }"
    "QGroupBox { border: 1px solid rgb(110,110,116); margin-top: 10px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 8px; }"
    // The marks are drawn here: the platform style paints its dot and tick in the text
    // colour on a light field, white on near-white once the text is white.
    "QRadioButton::indicator, QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid rgb(200,200,206);"
    " background: rgb(56,56,60); }"
    "QRadioButton::indicator { border-radius: 7px; }"
    "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,"
    " stop:0 rgb(90,170,255), stop:0.5 rgb(90,170,255), stop:0.6 rgb(56,56,60)); border-color: rgb(90,170,255); }"
    "QCheckBox::indicator:checked { background: rgb(90,170,255); border-color: rgb(90,170,255); }"
    "QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { border-color: rgb(110,110,116); }";

}  // namespace

CDlg_Option::CDlg_Option(AppModel& model, OptionDialogHost host, QWidget* parent)
    : SkinnedDialog(parent, QSize(kWidth, kHeight)), m_model(model), m_host(std::move(host)), m_editor(model.settings) {
    setObjectName(QStringLiteral("CDlg_Option"));
    SetTipVisible(false);
    setStyleSheet(QString::fromLatin1(kStyle));
    // The order matters: Fill looks up the controls that Build registered, and RefreshTexts gives
    // them their words and fills the two format boxes, which Build leaves empty.
    Build();
    Fill();
    RefreshTexts();
}

// Registers a widget under its id, both as a property and in the map, and returns it with its own
// type, so the call can wrap the new expression. A second widget with the same id would replace
// the first in the map.
template <class W>
W* CDlg_Option::Add(int id, W* widget) {
    widget->setProperty("controlId", id);
    m_controls[id] = widget;
    return widget;
}

// Gives null for an id that was not registered. The callers here cast and use the result without a
// test, so a new id must go through Add in Build before Fill, RefreshTexts or a connection asks
// for it.
QWidget* CDlg_Option::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// The fallback is read as UTF-8 because some fallbacks are Chinese; the keys are plain Latin-1.
QString CDlg_Option::Text(const char* key, const char* fallback) const {
    return m_model.texts.TextOr(QStringLiteral("Setting"), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Lays the controls out top to bottom in one grid, then connects them. Captions get no text here:
// m_labels notes the key and fallback for each, and RefreshTexts sets the words, so a language
// change needs no second Build. The widgets have parents and are deleted with the dialog.
void CDlg_Option::Build() {
    auto* body = new QWidget(this);
    // With 20 pixels free at each side and 16 below, the body is 600 x 536 and starts at (20, 48).
    body->setGeometry(20, kTop, kWidth - 40, kHeight - kTop - 16);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    int row = 0;
    const auto label = [&](const char* key, const char* fallback) {
        auto* l = new QLabel(body);
        m_labels[l] = {key, fallback};
        return l;
    };
    // The row moves on only with the second call, so caption and field share one row.
    const auto line = [&](QWidget* caption, QWidget* field) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row++, 1);
    };

    auto* language = Add(IdLanguage, new QComboBox(body));
    language->addItems(m_host.languages);
    line(label("LabelLanguage", "Language"), language);

    auto* resolution = Add(IdResolution, new QComboBox(body));
    resolution->addItems(m_host.resolutions);
    line(label("Resolution", "Resolution"), resolution);

    auto* dpiRow = new QWidget(body);
    auto* dpiLayout = new QHBoxLayout(dpiRow);
    dpiLayout->setContentsMargins(0, 0, 0, 0);
    auto* dpiX = Add(IdDpiX, new QLineEdit(dpiRow));
    auto* dpiY = Add(IdDpiY, new QLineEdit(dpiRow));
    dpiLayout->addWidget(label("XDPI", "X"));
    dpiLayout->addWidget(dpiX);
    dpiLayout->addWidget(label("YDPI", "Y"));
    dpiLayout->addWidget(dpiY);
    line(label("DPISetting", "DPI"), dpiRow);

    auto* nameRow = new QWidget(body);
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    auto* name = Add(IdNamePrefix, new QLineEdit(nameRow));
    // Key presses in this edit pass through eventFilter first, which applies the naming rule to
    // typed characters.
    name->installEventFilter(this);
    name->setContextMenuPolicy(Qt::NoContextMenu);  // nothing is pasted into the rule
    nameLayout->addWidget(name);
    // This text is not in m_labels, so RefreshTexts leaves it alone.
    nameLayout->addWidget(Add(IdNameSample, new QLabel(QStringLiteral("001.jpg"), nameRow)));
    // The caption is registered twice: in m_labels for its words and in m_controls for its id.
    line(Add(IdNameLabel, label("ImageNamePrefix", "命名规则")), nameRow);

    // Radio buttons with the same parent exclude each other. Each call makes its own box, so
    // choosing an image quality does not clear the PDF quality.
    const auto radios = [&](std::initializer_list<std::pair<int, std::pair<const char*, const char*>>> items) {
        auto* box = new QWidget(body);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& [id, key] : items) {
            auto* radio = Add(id, new QRadioButton(box));
            m_labels[radio] = key;
            layout->addWidget(radio);
        }
        return box;
    };
    // A parent of its own keeps these two buttons apart from the quality groups.
    auto* order = new QWidget(body);
    auto* orderLayout = new QVBoxLayout(order);
    orderLayout->setContentsMargins(0, 0, 0, 0);
    // The casts to int give both pairs the same type; the braced list of the loop could not be
    // deduced from two different types.
    for (const auto& [id, key] : {std::pair{int(IdOrderLeftFirst), std::pair{"ZX", "正序(左页在前, 右页在后)"}},
                                  std::pair{int(IdOrderRightFirst), std::pair{"NX", "逆序(右页在前, 左页在后)"}}}) {
        auto* radio = Add(id, new QRadioButton(order));
        m_labels[radio] = key;
        orderLayout->addWidget(radio);
    }
    line(label("Lbl_XuLie", "Page order"), order);
    line(label("Lbl_ImageQuality", "Image quality"),
         radios({{IdQualityHigh, {"ImageQualityHigh", "高"}}, {IdQualityStandard, {"ImageQualityMid", "标准"}},
                 {IdQualityLow, {"ImageQualityLow", "低"}}}));
    line(label("Lbl_PDFQuality", "PDF quality"),
         radios({{IdPdfHigh, {"PDFQualityHigh", "High"}}, {IdPdfStandard, {"PDFQualityMid", "Standard"}},
                 {IdPdfLow, {"PDFQualityLow", "Low"}}}));

    auto* desk = Add(IdDeskVal, new QLineEdit(body));
    desk->setPlaceholderText(QStringLiteral("0~100"));
    line(label("DeskValTitle", "Edge trim"), desk);

    auto* switches = new QWidget(body);
    auto* switchLayout = new QGridLayout(switches);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    int column = 0;
    for (const auto& [id, key] :
         {std::pair{int(IdRemoveFinger), std::pair{"LabelRemoveFinger", "Remove finger"}},
          std::pair{int(IdRemoveEdge), std::pair{"LabelRemoveEdge", "Remove edge"}},
          std::pair{int(IdPageIndex), std::pair{"MainDialog/AddPageIndex", "Add the image index number"}},
          std::pair{int(IdAutoFlat), std::pair{"LabelAutoFlat", "Auto Flat"}},
          std::pair{int(IdBlankPage), std::pair{"AutoRemoveBlankPaper", "Remove blank page"}}}) {
        auto* box = Add(id, new QCheckBox(switches));
        m_labels[box] = key;
        // Three boxes to a row: the fourth has column 3 and lands in row 1, column 0.
        switchLayout->addWidget(box, column / 3, column % 3);
        ++column;
    }
    grid->addWidget(switches, row++, 0, 1, 2);
    // Set by the camera settings panel and the page pipeline; kept out of sight as before.
    Control(IdAutoFlat)->hide();
    Control(IdBlankPage)->hide();

    auto* formats = new QWidget(body);
    auto* formatLayout = new QHBoxLayout(formats);
    formatLayout->setContentsMargins(0, 0, 0, 0);
    // Both boxes stay empty here, because their entries are translated words that RefreshTexts
    // adds.
    formatLayout->addWidget(Add(IdImageFormat, new QComboBox(formats)));
    formatLayout->addWidget(Add(IdFlatFormat, new QComboBox(formats)));
    grid->addWidget(formats, row++, 0, 1, 2);
    formats->hide();  // the colour mode of each capture decides; the keys stay editable in the file

    auto* output = new QWidget(body);
    auto* outputLayout = new QHBoxLayout(output);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    auto* outputPath = new QLineEdit(m_model.settings.OutputDir, output);
    outputPath->setReadOnly(true);
    // ChangeOutputFolder finds the edit by this name, since it has no id in m_controls.
    outputPath->setObjectName(QStringLiteral("outputPath"));
    outputLayout->addWidget(outputPath);
    auto* browse = Add(IdOutputDir, new QPushButton(QStringLiteral("..."), output));
    outputLayout->addWidget(browse);
    line(label("LabelOutputDir", "Book Output"), output);

    auto* record = Add(IdRecordSetting, new QPushButton(body));
    // The word of the dialog's own caption ("Settings"), which every language has.
    m_labels[record] = {"Caption", "Setting"};
    line(label("Lbl_RecordSetting", "Video recording"), record);

    auto* camera = Add(IdCameraGroup, new QGroupBox(body));
    auto* cameraLayout = new QGridLayout(camera);
    auto* exposure = Add(IdExposure, new QSlider(Qt::Horizontal, camera));
    auto* exposureAuto = Add(IdExposureAuto, new QCheckBox(camera));
    auto* focus = Add(IdFocus, new QSlider(Qt::Horizontal, camera));
    auto* focusAuto = Add(IdFocusAuto, new QCheckBox(camera));
    auto* detail = Add(IdDetail, new QPushButton(camera));
    auto* exposureLabel = new QLabel(camera);
    auto* focusLabel = new QLabel(camera);
    cameraLayout->addWidget(exposureLabel, 0, 0);
    cameraLayout->addWidget(exposure, 0, 1);
    cameraLayout->addWidget(exposureAuto, 0, 2);
    cameraLayout->addWidget(focusLabel, 1, 0);
    cameraLayout->addWidget(focus, 1, 1);
    cameraLayout->addWidget(focusAuto, 1, 2);
    cameraLayout->addWidget(detail, 0, 3, 2, 1);
    grid->addWidget(camera, row++, 0, 1, 2);
    // The row counter now names the first unused row. Giving it the stretch makes it take the
    // spare height and keeps the rows above together at the top.
    grid->setRowStretch(row, 1);
    // Decided once, while the dialog is built: the group needs a camera that is open and no
    // running job.
    camera->setVisible(m_host.camera && m_host.camera->HasOpenCamera() && !m_host.jobRunning);
    m_labels[exposureLabel] = {"CameraSetting/Exposure", "Exposure"};
    m_labels[focusLabel] = {"CameraSetting/Focus", "Focus"};
    m_labels[exposureAuto] = {"CameraSetting/Auto", "Auto"};
    m_labels[focusAuto] = {"CameraSetting/Auto", "Auto"};
    m_labels[detail] = {"CameraSetting/CapDetailSetting", "Detail"};

    // Every control writes its key at once.
    connect(language, &QComboBox::currentTextChanged, this, [this](const QString& title) {
        // An empty title comes from a box without a selection. The handler stores nothing itself
        // but leaves that to changeLanguage, and RefreshTexts has to follow it, or the dialog
        // would keep the old words.
        if (m_filling || title.isEmpty() || title == m_model.settings.LanguageMode) return;
        if (m_host.changeLanguage) m_host.changeLanguage(title);
        RefreshTexts();
    });
    connect(resolution, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, which is not a choice to store.
        if (m_filling || index < 0) return;
        const bool restart = m_editor.SetResolutionIndex(index, m_host.noRestartUpTo);
        if (m_host.resolutionChanged) m_host.resolutionChanged(restart);
    });
    connect(dpiX, &QLineEdit::textChanged, this, [this](const QString& t) { if (!m_filling) m_editor.SetDpiX(t); });
    connect(dpiY, &QLineEdit::textChanged, this, [this](const QString& t) { if (!m_filling) m_editor.SetDpiY(t); });
    // Runs at each change of the text, whether the edit made it or eventFilter set it, so both
    // ways end in SetNamePrefix.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_filling) return;
        m_editor.SetNamePrefix(t);
        if (m_host.pageNamesChanged) m_host.pageNamesChanged();
    });
    connect(desk, &QLineEdit::textChanged, this, [this, desk](const QString& t) {
        if (m_filling) return;
        const QString stored = m_editor.SetDeskVal(t);
        // The comparison ignores outer spaces, so these alone do not rewrite the edit. Otherwise
        // setText raises textChanged again and the handler runs a second time with the corrected
        // text; this ends once SetDeskVal returns what it was given.
        if (stored != t.trimmed()) desk->setText(stored);  // corrected in the edit too
    });
    // One choice toggles two buttons, the old one off and the new one on. Testing for on makes
    // just the new one write its value.
    const auto onRadio = [this](int id, auto apply) {
        connect(static_cast<QRadioButton*>(Control(id)), &QRadioButton::toggled, this, [this, apply](bool on) {
            if (on && !m_filling) apply();
        });
    };
    using Q = OptionEditor::Quality;
    onRadio(IdOrderLeftFirst, [this] { m_editor.SetPageOrder(true); });
    onRadio(IdOrderRightFirst, [this] { m_editor.SetPageOrder(false); });
    onRadio(IdQualityHigh, [this] { m_editor.SetImageQuality(Q::High); });
    onRadio(IdQualityStandard, [this] { m_editor.SetImageQuality(Q::Standard); });
    onRadio(IdQualityLow, [this] { m_editor.SetImageQuality(Q::Low); });
    onRadio(IdPdfHigh, [this] { m_editor.SetPdfQuality(Q::High); });
    onRadio(IdPdfStandard, [this] { m_editor.SetPdfQuality(Q::Standard); });
    onRadio(IdPdfLow, [this] { m_editor.SetPdfQuality(Q::Low); });
    // The pointer to member names the settings field, so one handler serves all five boxes. The
    // value goes straight into the settings and not through a setter of m_editor.
    const auto onSwitch = [this](int id, QString AppSettings::*key) {
        connect(static_cast<QCheckBox*>(Control(id)), &QCheckBox::toggled, this, [this, key](bool on) {
            if (!m_filling) m_model.settings.*key = OptionEditor::Switch(on);
        });
    };
    onSwitch(IdRemoveFinger, &AppSettings::RemoveFinger);
    onSwitch(IdRemoveEdge, &AppSettings::RemoveEdge);
    onSwitch(IdPageIndex, &AppSettings::AddPageIndex);
    onSwitch(IdAutoFlat, &AppSettings::AutoFlat);
    onSwitch(IdBlankPage, &AppSettings::BlankPaperCheck);
    auto* imageFormat = static_cast<QComboBox*>(Control(IdImageFormat));
    auto* flatFormat = static_cast<QComboBox*>(Control(IdFlatFormat));
    connect(imageFormat, &QComboBox::currentIndexChanged, this, [this, flatFormat](int index) {
        if (m_filling || index < 0) return;
        m_editor.SetImageFormat(index);
        // Black and gray images pull the flat format to Black. If that changes the index, the
        // handler of the flat box runs and stores the new value as well.
        if (index == 0 || index == 1) flatFormat->setCurrentIndex(0);
    });
    connect(flatFormat, &QComboBox::currentIndexChanged, this, [this, flatFormat](int index) {
        if (m_filling || index < 0) return;
        // The flat box has no gray entry: its index 0 is Black with value 0, and its index 1 is
        // Color with value 2.
        if (!m_editor.SetFlatFormat(index == 1 ? 2 : 0)) {
            // The choice was refused. Without the blocker, going back to index 0 would run this
            // handler again and send a second value to SetFlatFormat.
            const QSignalBlocker block(flatFormat);
            flatFormat->setCurrentIndex(0);
        }
    });
    connect(browse, &QPushButton::clicked, this, &CDlg_Option::ChangeOutputFolder);
    connect(record, &QPushButton::clicked, this, [this] {
        if (m_host.recordSettings) m_host.recordSettings();
    });
    // The lambdas hold the camera as a bare pointer, so it must outlive the use of these controls.
    // Without a camera nothing is connected.
    if (CDlg_Camera* cam = m_host.camera) {
        connect(exposure, &QSlider::valueChanged, this, [this, cam](int v) { if (!m_filling) cam->SetExposure(v); });
        connect(exposureAuto, &QCheckBox::toggled, this, [this, cam, exposure](bool on) {
            if (m_filling) return;
            cam->SetExposureAutomatic(on);
            // The slider can be moved only while the automatic mode is off; Fill sets up the same
            // rule for the start.
            exposure->setEnabled(!on);
        });
        connect(focus, &QSlider::valueChanged, this, [this, cam](int v) {
            // Focus is sent straight to the device, so a missing device has to be ruled out here.
            if (!m_filling && cam->Device()) qmSetCameraControl(cam->Device(), QM_CAMERA_FOCUS, v, 0);
        });
        connect(focusAuto, &QCheckBox::toggled, this, [this, cam, focus](bool on) {
            if (m_filling) return;
            cam->SetFocusAutomatic(on);
            focus->setEnabled(!on);
        });
        // With the camera dialog as receiver, Qt drops this connection when that dialog is
        // destroyed.
        connect(detail, &QPushButton::clicked, cam, &CDlg_Camera::ShowDriverProperties);
    }
}

// Shows the stored settings in the controls. Setting a control emits the same signals as a user's
// change, so m_filling stays true throughout; otherwise loading would write values back and call
// the host. An early return added in between would have to clear the flag, or the handlers would
// stay deaf.
void CDlg_Option::Fill() {
    m_filling = true;
    const AppSettings& s = m_model.settings;
    auto* language = static_cast<QComboBox*>(Control(IdLanguage));
    // A language that is not in the list gives -1 and leaves the box without a selection.
    language->setCurrentIndex(language->findText(s.LanguageMode, Qt::MatchExactly | Qt::MatchCaseSensitive));
    static_cast<QComboBox*>(Control(IdResolution))->setCurrentIndex(TextToInt(s.ResolutionIndex));
    static_cast<QLineEdit*>(Control(IdDpiX))->setText(s.DPIX);
    static_cast<QLineEdit*>(Control(IdDpiY))->setText(s.DPIY);
    static_cast<QLineEdit*>(Control(IdNamePrefix))->setText(s.ImageNamePrefix);
    static_cast<QLineEdit*>(Control(IdDeskVal))->setText(s.DeskVal);
    // Only the value 2 means right page first; every other number selects left first, so one
    // button is always set.
    static_cast<QRadioButton*>(Control(TextToInt(s.ImageXuLie) == 2 ? IdOrderRightFirst : IdOrderLeftFirst))->setChecked(true);
    using Q = OptionEditor::Quality;
    // A quality that is neither High nor Standard is shown as Low, and the same holds for the PDF
    // quality below.
    const Q image = OptionEditor::ImageQualityOf(s.ImageQuality);
    static_cast<QRadioButton*>(Control(image == Q::High ? IdQualityHigh : image == Q::Standard ? IdQualityStandard : IdQualityLow))
        ->setChecked(true);
    const Q pdf = OptionEditor::PdfQualityOf(s.PDFQuality);
    static_cast<QRadioButton*>(Control(pdf == Q::High ? IdPdfHigh : pdf == Q::Standard ? IdPdfStandard : IdPdfLow))
        ->setChecked(true);
    static_cast<QCheckBox*>(Control(IdRemoveFinger))->setChecked(TextToInt(s.RemoveFinger) != 0);
    static_cast<QCheckBox*>(Control(IdRemoveEdge))->setChecked(TextToInt(s.RemoveEdge) != 0);
    static_cast<QCheckBox*>(Control(IdPageIndex))->setChecked(TextToInt(s.AddPageIndex) != 0);
    static_cast<QCheckBox*>(Control(IdAutoFlat))->setChecked(TextToInt(s.AutoFlat) != 0);
    static_cast<QCheckBox*>(Control(IdBlankPage))->setChecked(TextToInt(s.BlankPaperCheck) != 0);
    if (CDlg_Camera* cam = m_host.camera) {
        for (const auto& [property, sliderId, autoId] :
             {std::tuple{QM_CAMERA_EXPOSURE, int(IdExposure), int(IdExposureAuto)},
              std::tuple{QM_CAMERA_FOCUS, int(IdFocus), int(IdFocusAuto)}}) {
            auto* slider = static_cast<QSlider*>(Control(sliderId));
            int minimum = 0, maximum = 0;
            // The range has to come before the value, because a slider clamps to its current
            // range, 0 to 99 at first. An exposure of -6 set too early would turn into 0. If the
            // camera reports no range, the earlier one stays.
            if (cam->ControlRange(property, &minimum, &maximum)) slider->setRange(minimum, maximum);
            slider->setValue(cam->ControlValue(property));
            const bool automatic = cam->ControlAutomatic(property);
            static_cast<QCheckBox*>(Control(autoId))->setChecked(automatic);
            // Set here directly, since the toggled handler that does it later returns early while
            // m_filling is true.
            slider->setEnabled(!automatic);
        }
    }
    m_filling = false;
}

// Puts the words of the current language on the dialog. It runs at the start and after each
// language change, so it must be repeatable: captions are overwritten, and the format boxes are
// emptied and filled again.
void CDlg_Option::RefreshTexts() {
    SetTitle(Text("Caption", "Settings"));
    for (auto& [widget, key] : m_labels) {
        // "Section/Key" for a word of another table than the settings'.
        const QString name = QString::fromLatin1(key.first);
        // In "CameraSetting/Focus" the slash is at 13, which gives the section "CameraSetting" and
        // the key "Focus". "XDPI" has no slash, so the result is -1 and Text looks it up under
        // "Setting".
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString text = slash < 0 ? Text(key.first, key.second)
                                       : m_model.texts.TextOr(name.left(slash), name.mid(slash + 1), QString::fromUtf8(key.second));
        // Check boxes, radio buttons and push buttons all derive from QAbstractButton, so two
        // casts cover the widgets in m_labels. The group box is neither and gets its title
        // separately below.
        if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(text);
    }
    static_cast<QGroupBox*>(Control(IdCameraGroup))
        ->setTitle(m_model.texts.TextOr(QStringLiteral("CameraSetting"), QStringLiteral("Camera"), QStringLiteral("Camera")));
    // Clearing and refilling the boxes changes their index, to -1 and then to 0. Without the flag
    // the handlers would store Black over the user's formats.
    m_filling = true;
    for (int id : {int(IdImageFormat), int(IdFlatFormat)}) {
        auto* box = static_cast<QComboBox*>(Control(id));
        box->clear();
        box->addItem(Text("ImageFormat_Black", "Black"));
        // Only the image box gets Gray, so Color is index 2 there but index 1 in the flat box.
        if (id == IdImageFormat) box->addItem(Text("ImageFormat_Gray", "Gray"));
        box->addItem(Text("ImageFormat_Color", "Color"));
    }
    const int image = m_model.settings.OutputImageFormatValue();
    // A stored value outside the list goes to the nearest entry: 5 selects Color and -1 selects
    // Black.
    static_cast<QComboBox*>(Control(IdImageFormat))->setCurrentIndex(std::clamp(image, 0, 2));
    // Maps the value back to the index, the reverse of the handler in Build: 2 gives index 1,
    // everything else index 0.
    static_cast<QComboBox*>(Control(IdFlatFormat))->setCurrentIndex(m_model.settings.FlatOutputFormatValue() == 2 ? 1 : 0);
    m_filling = false;
}

// Asks for confirmation, checks the library, lets the user choose a folder and only then changes
// the setting. Each early return comes before that assignment, so a step that is declined leaves
// the old folder in place.
void CDlg_Option::ChangeOutputFolder() {
    const auto message = [this](const char* key, bool twoButtons) {
        const QString title = m_model.texts.TextOr(QStringLiteral("MessageBox"), QStringLiteral("Warning"), QStringLiteral("Warning"));
        // Without a showMessage callback this yields false, so the question counts as declined and
        // the folder stays.
        return m_host.showMessage && m_host.showMessage(title, m_model.texts.Text(QStringLiteral("MessageBox"), QString::fromLatin1(key)), twoButtons);
    };
    if (!message("SetOutputDir", true)) return;
    // Checked before the folder is chosen, so that nobody picks one that would then be refused.
    if (!OptionEditor::OutputFolderChangeAllowed(m_model.tree)) {
        const bool chinese = m_model.settings.LanguageMode == QStringLiteral("中文");
        if (m_host.showMessage)
            m_host.showMessage(m_model.texts.TextOr(QStringLiteral("MessageBox"), QStringLiteral("Warning"), QStringLiteral("Warning")),
                               chinese ? QStringLiteral("书库中还有书籍。请先删除或导出它们，否则它们的文件夹将无法从新的输出文件夹访问。")
                                       : QStringLiteral("The library still holds books. Remove or export them first: their "
                                                        "folders could not be reached from a new output folder."),
                               false);
        return;
    }
    const QString chosen = m_host.chooseFolder
                               ? m_host.chooseFolder(m_model.texts.TextOr(QStringLiteral("Tooltip"), QStringLiteral("ChooseDstDir"),
                                                                          QStringLiteral("Choose Dest Directory")))
                               : QString();
    // Empty when there is no chooser or when it returns no folder.
    if (chosen.isEmpty()) return;
    m_model.settings.OutputDir = m_editor.OutputFolderFor(chosen, QDateTime::currentDateTime());
    // Shows the folder as stored, which OutputFolderFor derives from the choice and the current
    // time.
    if (auto* path = findChild<QLineEdit*>(QStringLiteral("outputPath"))) path->setText(m_model.settings.OutputDir);
    if (m_host.outputFolderChanged) m_host.outputFolderChanged();
    // This leads to done, which saves the settings, so the new folder has to be stored by now.
    accept();
}

// Returning true swallows a key, and returning false lets the edit handle it. Other widgets, other
// events and a read-only edit go on to the base class.
bool CDlg_Option::eventFilter(QObject* watched, QEvent* event) {
    auto* name = static_cast<QLineEdit*>(Control(IdNamePrefix));
    if (watched == name && event->type() == QEvent::KeyPress && !name->isReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) return true;  // nothing is pasted into the rule
        const QString typed = key->text();
        // Only a single printable character is subject to the rule. Backspace and the arrow keys
        // give no printable text and reach the edit through the base class.
        if (typed.size() == 1 && typed[0].isPrint()) {
            const QString before = name->text();
            const QString after = OptionEditor::TypeIntoName(before, typed[0]);
            // TypeIntoName answers with the whole new text. If "ab" and "c" give "abc", the rule
            // has changed nothing and the edit inserts the character itself.
            if (after == before + typed) return false;  // the edit takes it as usual
            // A different answer replaces the whole text, and textChanged then stores it. An
            // answer equal to the old text means the character is refused: the key is swallowed
            // and nothing changes.
            if (after != before) name->setText(after);
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// Accepting, rejecting and closing the dialog all end here, so the settings are saved each time,
// before the base class hides the dialog and reports the result.
void CDlg_Option::done(int result) {
    if (m_host.saveSettings) m_host.saveSettings();
    SkinnedDialog::done(result);
}

}  // namespace qm
