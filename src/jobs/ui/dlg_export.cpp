/*
 * Shows the export settings and writes the choices back to the model. The constructor builds the
 * rows, sets the controls from the stored settings and only then connects the handlers that write
 * settings. A click on a type, format or split control changes m_model.settings at once; a change
 * of type or language also saves, while the others wait for the next save. OnConfirm adds the
 * folder and the check boxes, and Cancel does not take earlier changes back. Saving, folder choice
 * and error messages go through replaceable functions.
 */
#include "jobs/ui/dlg_export.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "controls/button.h"
#include "controls/message_box.h"
#include "controls/radio_button.h"
#include "controls/skin_path.h"
#include "controls/static_label.h"
#include "core/base/program_folder.h"
#include "core/base/stored_number.h"
#include "jobs/export/ocr_export.h"
#include "jobs/export/page_list_export.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kLeft = 24;
constexpr int kColumn = 190;  // where the controls of a row start

// The captions of the language list, entry by entry (section Setting).
const char* const kLanguageCaptions[] = {
    "radioSimpleCnAndEng", "radioComplexCnAndEng", "chkEng", "chkSimpleCn", "chkComplexCn",
    "chkTai", "chkGerman", "chkRussian", "chkGreese", "chkCorean",
    "chkXibanya", "chkPutaya", "chkYidali", "chkRuishi", "chkFrench",
    "chkIndonesian", "chkPolish", "chkHungarian", "chkCroatia", "chkRomanian",
};

// Serves radios and check boxes alike: the folder must hold the five pictures under these fixed
// names.
void SkinRadio(FRadioButton* radio, const char* folder) {
    const QString base = QString::fromLatin1(folder) + QLatin1Char('/');
    radio->SetPictures(SkinPath(base + "unchecked.png"), SkinPath(base + "checked.png"),
                       SkinPath(base + "unchecked_hover.png"), SkinPath(base + "checked_hover.png"),
                       SkinPath(base + "disabled.png"));
    radio->SetTextFont(QStringLiteral("Tahoma"), 10, false);
    radio->SetTextColor(Qt::white);
    radio->SetAlign(AlignLeftTop);
}

}  // namespace

// Several captions in the initialiser list come from Word(), which reads m_model, so m_model must
// be declared ahead of those members in the class: members are initialised in order of
// declaration, not in the order written here.
CDlg_Export::CDlg_Export(AppModel& model, QWidget* parent)
    : SkinnedDialog(parent, QSize(kWidth, kHeight)),
      m_model(model),
      m_typeGroup(new QButtonGroup(this)),
      m_imageGroup(new QButtonGroup(this)),
      m_ocrGroup(new QButtonGroup(this)),
      m_imageLabel(MakeLabel(0, Word("ExportSetting", "ImageType", "Image type"))),
      m_ocrLabel(MakeLabel(0, QStringLiteral("OCR"))),
      m_languageLabel(MakeLabel(0, Word("Setting", "ChooseOcrLan", "Language"))),
      m_languages(new QComboBox(this)),
      m_directory(new QLineEdit(this)),
      m_browse(MakeTextButton(IdBrowse, QStringLiteral("..."))),
      m_confirm(MakeTextButton(IdConfirm, Word("Setting", "ButtonConfirm", "Confirm"))),
      m_cancel(MakeTextButton(IdCancel, Word("Wizard", "ButtonCancel", "Cancel"))) {
    setObjectName(QStringLiteral("CDlg_Export"));
    SetTitle(Word("Setting", "Caption", "Export Setting"));
    SetTipVisible(false);  // the rows start right below the title band
    setStyleSheet(QStringLiteral(
        "QLineEdit, QComboBox { background: rgb(70,70,74); color: white; border: 1px solid rgb(110,110,116);"
        " padding: 2px; font-family: Tahoma; font-size: 10pt; }"
        "QComboBox QAbstractItemView { background: rgb(70,70,74); color: white;"
        " selection-background-color: rgb(47,128,237); }"));
    const AppSettings& s = model.settings;

    // Row 1: the export type.
    int y = 48;
    MakeLabel(0, Word("ExportSetting", "ExportType", "Export type"))->setGeometry(kLeft, y, kColumn - kLeft, 22);
    MakeRadio(IdTypeImage, Word("ExportSetting", "Image", "Image"), m_typeGroup, {kColumn, y});
    MakeRadio(IdTypePdf, QStringLiteral("PDF"), m_typeGroup, {kColumn + 110, y});
    MakeRadio(IdTypeOcr, QStringLiteral("OCR"), m_typeGroup, {kColumn + 220, y});

    // Row 2: the image formats.
    y += 40;
    m_imageLabel->setGeometry(kLeft, y, kColumn - kLeft, 22);
    const std::pair<int, const char*> imageRadios[] = {
        {IdJpg, "JPG"}, {IdPng, "PNG"}, {IdBmp, "BMP"}, {IdTif, "TIFF"}, {IdMultiTiff, "Multi TIFF"}};
    int x = kColumn;
    for (const auto& [id, text] : imageRadios) {
        MakeRadio(id, QString::fromLatin1(text), m_imageGroup, {x, y});
        // The starts are 190, 250, 310, 370 and 434; the step after TIFF is a little wider.
        x += id == IdTif ? 64 : 60;
    }
    Radio(IdMultiTiff)->resize(110, 22);

    // Row 3: the OCR documents and the language.
    y += 40;
    m_ocrLabel->setGeometry(kLeft, y, kColumn - kLeft, 22);
    const QString searchable = Word("ExportSetting", "SearchablePDF", "Searchable PDF");
    const std::pair<int, QString> ocrRadios[] = {{IdOcrWord, QStringLiteral("Word")}, {IdOcrExcel, QStringLiteral("Excel")},
                                                 {IdOcrText, QStringLiteral("Text")}, {IdOcrPdf, searchable}};
    x = kColumn;
    for (const auto& [id, text] : ocrRadios) {
        MakeRadio(id, text, m_ocrGroup, {x, y});
        x += 70;
    }
    // Starts at 190 + 3 * 70 = 400 and may be wider than the default 100, since nothing follows it
    // in the row.
    Radio(IdOcrPdf)->resize(150, 22);
    y += 34;
    m_languageLabel->setGeometry(kLeft, y, kColumn - kLeft, 24);
    m_languages->setProperty("controlId", int(IdLanguages));
    m_languages->setGeometry(kColumn, y, 260, 26);
    // The caption table and OcrLanguageStrings() must agree entry by entry, with at least 20
    // strings. The string itself stands in for a missing caption and is also kept as the item's
    // data.
    for (int i = 0; i < 20; ++i) {
        const QString caption = Word("Setting", kLanguageCaptions[i]);
        m_languages->addItem(caption.isEmpty() ? OcrLanguageStrings().at(i) : caption, OcrLanguageStrings().at(i));
    }

    // Row 4: split pages (the source and processed boxes exist but stay hidden).
    y += 44;
    MakeLabel(0, Word("ExportSetting", "Split", "Split"))->setGeometry(kLeft, y, kColumn - kLeft, 22);
    MakeCheck(IdSplitCheck, Word("ExportSetting", "SplitCheck", "Split processed image"), {kColumn, y})->resize(260, 22);
    // Both hidden boxes still carry their stored values: they are loaded below and written back by
    // OnConfirm, so confirming does not lose them.
    MakeCheck(IdSourceCheck, Word("ExportSetting", "ImageType_SourceCheck", "Source"), {kColumn, y})->hide();
    MakeCheck(IdProcessedCheck, Word("ExportSetting", "ImageType_ProcessedCheck", "Processed"), {kColumn, y})->hide();

    // Row 5: the folder.
    y += 40;
    MakeLabel(0, Word("ExportSetting", "ExportDirectory", "Export Directory"))->setGeometry(kLeft, y, kColumn - kLeft, 26);
    m_directory->setProperty("controlId", int(IdDirectory));
    // The edit is 600 - 190 - 24 - 48 = 338 wide and ends at 528, which leaves 8 pixels before the
    // browse button at 536.
    m_directory->setGeometry(kColumn, y, kWidth - kColumn - kLeft - 48, 28);
    m_browse->resize(40, 28);
    m_browse->move(kWidth - kLeft - 40, y);

    m_confirm->move(kWidth / 2 - m_confirm->width() - 12, kHeight - 44);
    m_cancel->move(kWidth / 2 + 12, kHeight - 44);

    // The values of the settings.
    Check(IdSourceCheck)->setChecked(TextToInt(s.ImageType_SourceCheck) > 0);
    Check(IdProcessedCheck)->setChecked(TextToInt(s.ImageType_ProcessedCheck) > 0);
    Check(IdSplitCheck)->setChecked(TextToInt(s.SplitCheck) > 0);
    // Clamped so that a stored number out of range still selects a radio: 7 becomes 2, which is
    // OCR.
    const int type = std::clamp(TextToInt(s.ExportType), 0, 2);
    Radio(type == 0 ? IdTypeImage : type == 1 ? IdTypePdf : IdTypeOcr)->setChecked(true);
    const int imageIds[] = {IdJpg, IdPng, IdBmp, IdTif, IdMultiTiff};
    // The clamp keeps the index inside the table. The order of imageIds must match the numbers the
    // click handler below writes, or a stored format would come back as another.
    Radio(imageIds[std::clamp(TextToInt(s.Image), 0, 4)])->setChecked(true);
    const int ocrIds[] = {IdOcrWord, IdOcrExcel, IdOcrText, IdOcrPdf};
    // Same rule as for the image formats: a stored 9 becomes 3, the searchable PDF.
    Radio(ocrIds[std::clamp(TextToInt(s.OcrSaveType), 0, 3)])->setChecked(true);
    // Nothing stored yet: the writable program folder (the executable's own folder may be
    // a system folder nobody can write to).
    m_directory->setText(ExportFolderToOffer(s.ExportDirectory, WritablePath(QString())));

    // Must be set before the layout call at the end of the constructor, which already saves.
    saveSettings = [this] { m_model.SaveSettings(); };
    chooseFolder = [this](const QString& start) { return QFileDialog::getExistingDirectory(this, QString(), start); };
    showError = [this](const QString& title, const QString& text) { CDlg_MessageBox::Show(this, text, title, false); };

    // idClicked reports clicks of the user, not setChecked from code, so restoring the stored
    // choice above would not run this handler.
    connect(m_typeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        ApplyExportTypeLayout(id == IdTypeImage ? 0 : id == IdTypePdf ? 1 : 2);
    });
    connect(m_imageGroup, &QButtonGroup::idClicked, this, [this](int id) {
        const int index = id == IdJpg ? 0 : id == IdPng ? 1 : id == IdBmp ? 2 : id == IdTif ? 3 : 4;
        // Changes the settings in memory; the next Save writes it out.
        m_model.settings.Image = QString::number(index);
    });
    connect(m_ocrGroup, &QButtonGroup::idClicked, this, [this](int id) {
        const int index = id == IdOcrWord ? 0 : id == IdOcrExcel ? 1 : id == IdOcrText ? 2 : 3;
        m_model.settings.OcrSaveType = QString::number(index);
    });
    connect(Check(IdSplitCheck), &FCheckBox::clicked, this,
            [this] { m_model.settings.SplitCheck = Check(IdSplitCheck)->isChecked() ? "1" : "0"; });
    connect(m_languages, &QComboBox::activated, this, &CDlg_Export::OnLanguageSelected);
    connect(m_browse, &FButton::clicked, this, [this] {
        const QString chosen = chooseFolder ? chooseFolder(m_directory->text()) : QString();
        // A cancelled folder dialog returns an empty string, and the folder shown stays.
        if (!chosen.isEmpty()) m_directory->setText(chosen);
    });
    connect(m_confirm, &FButton::clicked, this, &CDlg_Export::OnConfirm);
    connect(m_cancel, &FButton::clicked, this, &QDialog::reject);
    connect(CloseButton(), &FButton::clicked, this, &QDialog::reject);

    // Uses the clamped type and also stores and saves it, so opening the dialog writes the
    // settings once even if nothing is changed.
    ApplyExportTypeLayout(type);
    // The language is not restored from the settings: each opening starts at the first entry. The
    // combo box emits activated only for a choice by the user, so the handler has to be called by
    // hand.
    m_languages->setCurrentIndex(0);
    OnLanguageSelected(0);
}

// An empty text in the table is treated like a missing one and gives way to the fallback.
QString CDlg_Export::Word(const char* section, const char* key, const char* fallback) const {
    const QString text = m_model.texts.Text(QString::fromLatin1(section), QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

FRadioButton* CDlg_Export::MakeRadio(int id, const QString& text, QButtonGroup* group, QPoint at) {
    auto* radio = new FRadioButton(this);
    radio->setProperty("controlId", id);
    radio->setAutoExclusive(false);  // the group decides
    SkinRadio(radio, "RadioButton");
    radio->SetText(text);
    radio->setGeometry(at.x(), at.y(), 100, 22);
    BorrowBackground(radio);
    // The skinned radios never uncheck themselves, so the group is made exclusive here.
    group->setExclusive(false);
    group->addButton(radio, id);
    // Unchecking another radio fires its own toggled with false, which returns at once, so the
    // handlers do not chase each other.
    connect(radio, &FRadioButton::toggled, this, [group, radio](bool on) {
        if (!on) return;
        for (QAbstractButton* other : group->buttons())
            if (other != radio && other->isChecked()) other->setChecked(false);
    });
    m_radios[id] = radio;
    return radio;
}

FCheckBox* CDlg_Export::MakeCheck(int id, const QString& text, QPoint at) {
    auto* check = new FCheckBox(this);
    check->setProperty("controlId", id);
    SkinRadio(check, "CheckBox");
    check->SetText(text);
    check->setGeometry(at.x(), at.y(), 160, 22);
    BorrowBackground(check);
    // Check boxes join no group; the map is how the later code finds them by id.
    m_checks[id] = check;
    return check;
}

// Gives null for an unknown id. The callers in this class use the result untested, so an id they
// pass must have been made in the constructor.
FRadioButton* CDlg_Export::Radio(int id) const {
    const auto found = m_radios.find(id);
    return found == m_radios.end() ? nullptr : found->second;
}

FCheckBox* CDlg_Export::Check(int id) const {
    const auto found = m_checks.find(id);
    return found == m_checks.end() ? nullptr : found->second;
}

// Types are 0 image, 1 PDF, 2 OCR; PDF leaves both format rows disabled. The radios are disabled
// but keep their check marks, so the earlier format is still chosen when the type is switched
// back.
void CDlg_Export::ApplyExportTypeLayout(int exportType) {
    for (int id : {IdJpg, IdPng, IdBmp, IdTif, IdMultiTiff}) Radio(id)->SetDisabled(exportType != 0);
    for (int id : {IdOcrWord, IdOcrExcel, IdOcrText, IdOcrPdf}) Radio(id)->SetDisabled(exportType != 2);
    m_imageLabel->setEnabled(exportType == 0);
    m_ocrLabel->setEnabled(exportType == 2);
    m_languages->setVisible(exportType == 2);
    m_languageLabel->setVisible(exportType == 2);
    // Switching to OCR starts again at the first language, dropping one picked earlier in this
    // dialog.
    if (exportType == 2) {
        m_languages->setCurrentIndex(0);
        OnLanguageSelected(0);
    }
    m_model.settings.ExportType = QString::number(exportType);
    Save();
}

void CDlg_Export::OnLanguageSelected(int index) {
    // A combo box without a selection reports -1, and an index past the list has no string to hand
    // on.
    if (index < 0 || index >= OcrLanguageStrings().size()) return;
    // The language goes to the session; no field of m_model.settings is set for it here.
    SetSessionOcrLanguage(OcrLanguageStrings().at(index));
    Save();
}

void CDlg_Export::Save() {
    if (saveSettings) saveSettings();
}

void CDlg_Export::OnConfirm() {
    QString folder = m_directory->text().trimmed();
    if (folder.isEmpty()) {
        if (showError) showError(QStringLiteral("Error"), QStringLiteral("Output dir must not null."));
        // An empty folder closes the dialog as cancelled, unlike a folder that cannot be created,
        // which leaves it open.
        reject();
        return;
    }
    AppSettings& s = m_model.settings;
    // These fields are set before the folder is tried. If creating it fails they stay changed in
    // memory, but this method has not saved them.
    s.SplitCheck = Check(IdSplitCheck)->isChecked() ? "1" : "0";
    s.ImageType_SourceCheck = Check(IdSourceCheck)->isChecked() ? "1" : "0";
    s.ImageType_ProcessedCheck = Check(IdProcessedCheck)->isChecked() ? "1" : "0";
    if (setSplitButtons) setSplitButtons(TextToInt(s.SplitCheck) > 0);
    // The stored folder ends in a slash, so "D:/scan" becomes "D:/scan/"; one that already has it
    // is left alone.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (showError) showError(QStringLiteral("Error"), QStringLiteral("The folder cannot be created: ") + folder);
        return;  // the operator can choose another
    }
    // Stored only once the folder exists, so a failed attempt keeps the previous export folder.
    s.ExportDirectory = folder;
    Save();
    accept();
}

}  // namespace qm
