// The options menu of the main window: the settings dialog, the help files, the about
// box, the languages and leaving the program.
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/control_ids.h"
#include "library/ui/dlg_option.h"
#include "app/ui/main_window.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "capture/ui/dlg_start_video.h"
#include "controls/skin_path.h"
#include "controls/skinned_dialog.h"
#include "controls/static_label.h"
#include "core/base/app_message.h"
#include "core/base/program_folder.h"
#include "core/log/app_log.h"
#include "core/texts/language_files.h"
#include "imaging/qm/qm.h"
#include "library/ui/dlg_tree.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {
namespace {

// Builds the options menu as a list of ids and texts, shows it, and runs the chosen id through
// RunOptionsItem. Fixed entries carry the ids below, languages carry kLanguageItemBase plus their
// list position, and 0 marks a separator or no choice. The options dialog gets its links to the
// window through a host object filled with callbacks, so its changes reach the camera, the page
// list and the tree while it is still open. The menu, the options dialog and the help files can
// each be replaced by a function member.
enum OptionsItem : int {
    ItemOptions = 1064,
    ItemOperatorDetail = 1066,
    ItemAbout = 1067,
    ItemExit = 1068,
    ItemScanRequirement = 1072,
};

// The about box: the logo and four white lines on the dialog skin.
class AboutDialog : public SkinnedDialog {
public:
    AboutDialog(const QStringList& lines, QWidget* parent) : SkinnedDialog(parent, QSize(520, 230)) {
        setObjectName(QStringLiteral("AboutDialog"));
        SetTipVisible(false);
        // The first line serves twice, as the dialog title and as the first label; value(0) gives
        // an empty title for an empty list.
        SetTitle(lines.value(0));
        auto* logo = new QLabel(this);
        logo->setPixmap(QIcon(SkinPath(QStringLiteral("logo.ico"))).pixmap(48, 48));
        logo->setGeometry(24, 70, 48, 48);
        int y = 64;
        for (const QString& line : lines) {
            FStatic* label = MakeLabel(0, line);
            label->SetLabelFont(QStringLiteral("Tahoma"), 10, false, false, false);
            label->SetLabelColor(Qt::white);
            label->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Rows start at 64 and step by 30, so four lines sit at 64, 94, 124 and 154, the last
            // ending at 178 of the 230 high dialog. The width leaves 12 pixels free at the right:
            // 88 + width - 100.
            label->setGeometry(88, y, width() - 100, 24);
            y += 30;
        }
    }
};

}  // namespace

QStringList CVelloraDlg::LanguageTitles() const { return AvailableLanguages(); }

std::vector<std::pair<int, QString>> CVelloraDlg::OptionsMenuItems() const {
    const auto menuText = [this](const char* key) { return Text("TreeMenu", key); };
    std::vector<std::pair<int, QString>> items = {
        {ItemOptions, menuText("OptionSetting")},   {0, {}}, {ItemScanRequirement, menuText("ScanRequirement")},
        {ItemOperatorDetail, menuText("OperatorDetail")}, {0, {}}, {ItemAbout, menuText("QuillmereAbout")},
        {0, {}}};
    const QStringList languages = LanguageTitles();
    // The id encodes the list position: the third language gets 5002, and RunOptionsItem subtracts
    // the base to get index 2. Both read LanguageTitles afresh, so its order must not change in
    // between.
    for (int i = 0; i < languages.size(); ++i) items.emplace_back(kLanguageItemBase + i, languages[i]);
    items.emplace_back(0, QString());
    items.emplace_back(ItemExit, m_model.texts.TextOr(QStringLiteral("Tooltip"), QStringLiteral("Exit"), QStringLiteral("Exit")));
    return items;
}

void CVelloraDlg::OnOptionsMenu() {
    const auto items = OptionsMenuItems();
    // Zero stands for a dismissed menu. RunOptionsItem(0) matches no fixed item and gives the
    // language index -5000, so nothing happens.
    int chosen = 0;
    if (runOptionsMenu) {
        chosen = runOptionsMenu(items, QCursor::pos());
    } else {
        QMenu menu(this);
        for (const auto& [id, text] : items) {
            if (id == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(text);
            action->setData(id);
            if (id >= kLanguageItemBase) {
                action->setCheckable(true);
                // The titles double as the stored language setting, so comparing the text is
                // enough to tick the current one.
                action->setChecked(text == m_model.settings.LanguageMode);
            }
        }
        if (QAction* action = menu.exec(QCursor::pos())) chosen = action->data().toInt();
    }
    RunOptionsItem(chosen);
}

void CVelloraDlg::RunOptionsItem(int item) {
    const auto open = [this](const QString& file) {
        // A missing help file is not reported, nor a desktop that cannot open it.
        if (!QFileInfo(file).isFile()) return;
        if (openHelpFile) openHelpFile(file);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    // This refers to the live setting, not a copy, so it is read only before ChangeLanguage is
    // called.
    const QString& language = m_model.settings.LanguageMode;
    switch (item) {
    case ItemOptions:
        if (runOptionsDialog) runOptionsDialog();
        else RunOptionsDialog();
        return;
    case ItemScanRequirement: open(ResourcePath(QStringLiteral("doc/") + ScanRequirementPictureName(language))); return;
    case ItemOperatorDetail: open(ResourcePath(QStringLiteral("doc/quillmere/") + ManualFileName(language))); return;
    case ItemAbout: ShowAbout(); return;
    case ItemExit:
        if (ShowMessage(Text("MessageBox", "Tooltip"), Text("MessageBox", "Exit"), true)) close();
        return;
    default: break;
    }
    const QStringList languages = LanguageTitles();
    const int index = item - kLanguageItemBase;
    // The range check drops ids that are neither a fixed item nor a listed language, and choosing
    // the current language again does not reload it.
    if (index >= 0 && index < languages.size() && languages[index] != language) ChangeLanguage(languages[index]);
}

void CVelloraDlg::ShowAbout() {
    const QString caption = Text("MainDialog", "Caption");
    AboutDialog about({caption.isEmpty() ? QStringLiteral("Quillmere Book Scanner") : caption,
                       Text("MainDialog", "Version") + QStringLiteral("4.5(3)"), Text("MainDialog", "CompanyName"),
                       Text("MainDialog", "CopyRight")},
                      this);
    about.exec();
}

void CVelloraDlg::RunOptionsDialog() {
    OptionDialogHost host;
    host.languages = LanguageTitles();
    // The dialog gets a camera only while one is open; otherwise the pointer is null.
    host.camera = m_camera->HasOpenCamera() ? m_camera : nullptr;
    // This is read once, when the dialog is prepared, and does not follow later changes of the
    // mode.
    host.jobRunning = m_state.viewMode == ViewBusy;
    // Without a device the resolution list stays empty. Entries keep the device's index order and
    // read like "1920 x 1080".
    if (QMDEVICE device = m_camera->Device()) {
        const int count = qmGetResolutionCountEx(device, 1);
        for (int i = 0; i < count; ++i)
            host.resolutions << QStringLiteral("%1 x %2").arg(qmGetResolutionWidthEx(device, 1, i)).arg(qmGetResolutionHeightEx(device, 1, i));
    }
    host.changeLanguage = [this](const QString& title) { ChangeLanguage(title); };
    host.resolutionChanged = [this](bool restart) {
        if (!restart) return;
        // Scanning waits for the first frame of the restarted preview. The restart is not
        // posted: a frame drawn before it was handled would end the wait too early.
        HoldCaptureUntilPreview();
        m_camera->RestartPreview();
    };
    // Setting the same book again makes the list take it up anew with the changed names.
    host.pageNamesChanged = [this] { m_fileList->SetBook(m_fileList->Book()); };
    host.outputFolderChanged = [this] {
        // The library holds no book (checked before): its root moves with OutputDir.
        m_preview->ClearImages();
        m_fileList->SetBook(nullptr);
        // The folder has now been chosen, so EnsureBookSelected need not offer the first-run
        // folder dialog before the book wizard.
        m_state.firstRunFolderPrompt = false;
        SaveModel();
        m_tree->Reload();
        m_scanOperator->show();
    };
    host.recordSettings = [this] {
        const ScanViewPanels panels{this, m_camera, m_cameraScale, m_cameraSetting, m_scanOperator, m_autoScan};
        CDlg_StartVideo dialog(panels, this);
        dialog.exec();
    };
    host.saveSettings = [this] { return SaveSettings(); };
    host.showMessage = [this](const QString& title, const QString& text, bool two) { return ShowMessage(title, text, two); };
    host.chooseFolder = [this](const QString& title) {
        // The chooser starts in the current output folder and returns an empty string when
        // cancelled.
        return QFileDialog::getExistingDirectory(this, title, m_model.settings.OutputDir);
    };
    // The host is moved into the dialog, so every field and callback must be set before this line.
    CDlg_Option dialog(m_model, std::move(host), this);
    // The zero timer fires only once exec() runs its event loop, so the callback gets a dialog
    // that is already running. With the dialog as context, the call is dropped if the dialog is
    // destroyed first.
    if (optionsDialogOpened) QTimer::singleShot(0, &dialog, [this, &dialog] { optionsDialogOpened(dialog); });
    dialog.exec();
    // The scan panel is repainted because the settings it draws from may have changed in the
    // dialog.
    m_scanOperator->update();
}

}  // namespace qm
