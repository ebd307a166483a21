#pragma once

#include <functional>
#include <map>

#include "controls/skinned_dialog.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace qm {

class AppModel;
class FButton;
class FCheckBox;
class FRadioButton;
class FStatic;

// The export settings dialog: what a page-list export produces (images, PDF or OCR),
// the image or document format, whether processed split pages are written, the OCR
// language and the output folder. It only changes settings; on Confirm the caller
// starts the export job (mode 7).
class CDlg_Export : public SkinnedDialog {
    Q_OBJECT
public:
    enum Control : int {
        IdConfirm = 1006,
        IdCancel = 1007,
        IdProcessedCheck = 1035,
        IdSourceCheck = 1038,
        IdSplitCheck = 1039,
        IdTypeImage = 1040,
        IdTypePdf = 1041,
        IdTypeOcr = 1056,
        IdJpg = 1042,
        IdBmp = 1043,
        IdTif = 1044,
        IdPng = 1050,
        IdMultiTiff = 1066,
        IdOcrWord = 1058,
        IdOcrText = 1059,
        IdOcrExcel = 1060,
        IdOcrPdf = 1064,
        IdDirectory = 1070,
        IdBrowse = 1071,
        IdLanguages = 1110,
    };

    explicit CDlg_Export(AppModel& model, QWidget* parent = nullptr);

    // Confirm (1006): checks and creates the folder, stores the settings, ends with OK.
    void OnConfirm();
    // An export-type radio: the layout of the format controls follows the type.
    void ApplyExportTypeLayout(int exportType);
    // Entry i of the language list: sets the run's OCR language string.
    void OnLanguageSelected(int index);

    // Hooks: the page list's split-dependent buttons, saving the settings, the folder
    // picker and the error box (replaceable in tests).
    std::function<void(bool split)> setSplitButtons;
    std::function<void()> saveSettings;
    std::function<QString(const QString& start)> chooseFolder;
    std::function<void(const QString& title, const QString& text)> showError;

    FRadioButton* Radio(int id) const;
    FCheckBox* Check(int id) const;
    QComboBox* Languages() const { return m_languages; }
    QLineEdit* Directory() const { return m_directory; }
    FButton* ConfirmButton() const { return m_confirm; }
    FButton* CancelButton() const { return m_cancel; }

private:
    QString Word(const char* section, const char* key, const char* fallback = "") const;
    FRadioButton* MakeRadio(int id, const QString& text, QButtonGroup* group, QPoint at);
    FCheckBox* MakeCheck(int id, const QString& text, QPoint at);
    void Save();

    AppModel& m_model;
    std::map<int, FRadioButton*> m_radios;
    std::map<int, FCheckBox*> m_checks;
    QButtonGroup* m_typeGroup;
    QButtonGroup* m_imageGroup;
    QButtonGroup* m_ocrGroup;
    FStatic* m_imageLabel;
    FStatic* m_ocrLabel;
    FStatic* m_languageLabel;
    QComboBox* m_languages;
    QLineEdit* m_directory;
    FButton* m_browse;
    FButton* m_confirm;
    FButton* m_cancel;
};

}  // namespace qm
