/*
 * Lets the operator pick a folder and stores the output folder made from it once the choice is
 * confirmed. The path starts as the stored OutputDir, OnBrowse replaces it, and OnConfirm copies
 * it into the settings, saves and closes the dialog. Until then the settings stay untouched, so a
 * cancelled dialog changes nothing. IsUsableLibraryRoot gates the confirm button and is asked
 * again on confirm.
 */
#include "library/ui/dlg_set_output_dir.h"

#include <QFileDialog>
#include <QLineEdit>

#include "library/model/app_model.h"
#include "controls/button.h"
#include "library/actions/output_folder.h"
#include "library/paths/book_folders.h"
#include "library/tree/book_node.h"

namespace qm {
namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 220;

}  // namespace

CDlg_SetOutputDir::CDlg_SetOutputDir(AppModel& model, QWidget* parent)
    : SkinnedDialog(parent, QSize(kWidth, kHeight)),
      m_model(model),
      m_path(model.settings.OutputDir),
      m_pathEdit(new QLineEdit(this)),
      m_browse(MakeTextButton(IdBrowse, QStringLiteral("..."))),
      m_confirm(MakeTextButton(IdCreate, m_model.texts.TextOr("Setting", "ButtonConfirm", "Confirm"))) {
    setObjectName(QStringLiteral("CDlg_SetOutputDir"));
    SetTitle(m_model.texts.TextOr("Wizard", "Caption_SetOutputDir", "Create wizard"));
    SetTip(m_model.texts.Text("Wizard", "WizardTooltip_SetOutputDir"));
    setStyleSheet(QStringLiteral("QLineEdit { background: rgb(70,70,74); color: white; border: 1px solid "
                                 "rgb(110,110,116); padding: 2px; font-family: Tahoma; font-size: 10pt; }"));
    m_pathEdit->setProperty("controlId", int(IdPathEdit));
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setText(m_path);
    // The field spans x 24 to 388 and the browse button starts at 460 - 64 = 396, which leaves 8
    // pixels between them.
    m_pathEdit->setGeometry(24, 118, kWidth - 24 - 24 - 48, 28);
    m_browse->resize(40, 28);
    m_browse->move(kWidth - 24 - 40, 118);
    m_confirm->move((kWidth - m_confirm->width()) / 2, kHeight - 29);
    connect(m_browse, &FButton::clicked, this, &CDlg_SetOutputDir::OnBrowse);
    connect(m_confirm, &FButton::clicked, this, &CDlg_SetOutputDir::OnConfirm);
    chooseFolder = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    saveModel = [this] { return m_model.SaveModel(); };
    m_confirm->setEnabled(IsUsableLibraryRoot(m_path));
}

void CDlg_SetOutputDir::SetReason(const QString& text) { SetTip(text); }

void CDlg_SetOutputDir::OnBrowse() {
    if (!chooseFolder) return;
    // An unusable path is not handed to the picker as its start; it gets an empty string instead.
    const QString start = IsUsableLibraryRoot(m_path) ? m_path : QString();
    const QString chosen = chooseFolder(m_model.texts.TextOr("Tooltip", "ChooseDstDir", "Choose Dest Directory"), start);
    if (chosen.isEmpty()) return;
    // A library that already has books is being located: the folder that holds its root
    // folder is taken as it is.
    const BookNode* root = m_model.tree.Root();
    m_path = OutputDirForChoice(chosen, m_model.settings.LanguageMode, QDateTime::currentDateTime(),
                                root ? root->name : QString());
    m_pathEdit->setText(m_path);
    m_confirm->setEnabled(IsUsableLibraryRoot(m_path));
}

void CDlg_SetOutputDir::OnConfirm() {
    // OnConfirm is public and can be called without the button, so the disabled state alone does
    // not keep an unusable path out of the settings.
    if (!IsUsableLibraryRoot(m_path)) return;
    m_model.settings.OutputDir = m_path;
    if (saveModel) saveModel();
    accept();
}

}  // namespace qm
