#pragma once

#include <functional>

#include "controls/skinned_dialog.h"

class QLineEdit;

namespace qm {

class AppModel;
class FButton;

// The output-folder dialog: the operator picks the folder that holds the library, before
// the first book is made, or when the stored one cannot be used on this system (a path
// of another system, a relative path, none at all). Confirm takes only a usable folder.
class CDlg_SetOutputDir : public SkinnedDialog {
    Q_OBJECT
public:
    enum Control : int { IdBrowse = 1002, IdPathEdit = 1010 };

    explicit CDlg_SetOutputDir(AppModel& model, QWidget* parent = nullptr);

    QString KeptPath() const { return m_path; }
    QLineEdit* PathEdit() const { return m_pathEdit; }
    FButton* ConfirmButton() const { return m_confirm; }

    // "..." (1002): asks for a folder and keeps the output folder made from it.
    void OnBrowse();
    // Confirm (1006): stores the kept path as OutputDir, saves, closes; nothing happens
    // while the kept path is not usable (IsUsableLibraryRoot).
    void OnConfirm();

    // Tells why the folder is asked for (shown as the dialog's tip).
    void SetReason(const QString& text);

    // The folder picker; replaceable in tests. An empty answer is a cancel.
    std::function<QString(const QString& title, const QString& start)> chooseFolder;
    // Saves the model (the main window's save, which reports a failure); replaceable.
    std::function<bool()> saveModel;

private:

    AppModel& m_model;
    QString m_path;
    QLineEdit* m_pathEdit;
    FButton* m_browse;
    FButton* m_confirm;
};

}  // namespace qm
