// The export dialog: its controls show the settings, change them, and Confirm checks
// and creates the folder. And the export job in the waiting window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "controls/button.h"
#include "core/base/program_folder.h"
#include "controls/radio_button.h"
#include "jobs/export/page_list_export.h"
#include "jobs/runner/job_modes.h"
#include "core/base/program_folder.h"
#include "jobs/ui/dlg_export.h"
#include "jobs/ui/dlg_waitting.h"
#include "jobs/ui/export_jobs.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

// Tests the export dialog against an AppModel in memory: a test puts strings into model.settings,
// calls Open, works a control or handler, and reads the strings back. The settings are taken in
// while the dialog is built, so they have to be set before Open. Saving is replaced by a counter.
// The OCR language is the exception, as it is kept outside the model and read through
// SessionOcrLanguage. The last test opens no export dialog; it connects the export modes to a
// table and runs one in the waiting window.
struct ExportDialogTest : ::testing::Test {
    AppModel model;
    int saves = 0;

    std::unique_ptr<CDlg_Export> Open() {
        auto dialog = std::make_unique<CDlg_Export>(model);
        dialog->saveSettings = [this] { ++saves; };
        return dialog;
    }
};

TEST_F(ExportDialogTest, ControlsShowTheSettings) {
    // Stored numbers select the radios: type 0 is images, image format 4 is multi-page TIFF and
    // OCR format 3 is PDF.
    model.settings.ExportType = "0";
    model.settings.Image = "4";
    model.settings.OcrSaveType = "3";
    model.settings.SplitCheck = "0";
    model.settings.ExportDirectory = " /srv/exports/ ";
    auto dialog = Open();
    EXPECT_TRUE(dialog->Radio(CDlg_Export::IdTypeImage)->isChecked());
    EXPECT_TRUE(dialog->Radio(CDlg_Export::IdMultiTiff)->isChecked());
    EXPECT_TRUE(dialog->Radio(CDlg_Export::IdOcrPdf)->isChecked());
    EXPECT_FALSE(dialog->Check(CDlg_Export::IdSplitCheck)->isChecked());
    // isHidden is asked because the dialog is never shown, and isVisible would be false for every
    // control.
    EXPECT_TRUE(dialog->Check(CDlg_Export::IdSourceCheck)->isHidden());
    EXPECT_TRUE(dialog->Check(CDlg_Export::IdProcessedCheck)->isHidden());
    EXPECT_EQ(dialog->Directory()->text(), "/srv/exports/");
    // An empty directory makes a newly opened dialog fall back to the writable path.
    model.settings.ExportDirectory.clear();
    EXPECT_EQ(Open()->Directory()->text(), qm::WritablePath(QString()));
}

TEST_F(ExportDialogTest, ExportTypeDecidesWhichFormatsCanBeChosen) {
    auto dialog = Open();
    // A child counts as visible only while its window is shown, which the check on the language
    // list needs.
    dialog->show();
    for (int type : {0, 1, 2}) {
        // Reset so that each type has to save for itself.
        saves = 0;
        dialog->ApplyExportTypeLayout(type);
        EXPECT_EQ(model.settings.ExportType, QString::number(type));
        EXPECT_GT(saves, 0);
        // Type 1 disables both groups, since it belongs to neither images (0) nor OCR (2).
        for (int id : {CDlg_Export::IdJpg, CDlg_Export::IdPng, CDlg_Export::IdBmp, CDlg_Export::IdTif,
                       CDlg_Export::IdMultiTiff})
            EXPECT_EQ(dialog->Radio(id)->IsDisabled(), type != 0) << type << " " << id;
        for (int id : {CDlg_Export::IdOcrWord, CDlg_Export::IdOcrExcel, CDlg_Export::IdOcrText, CDlg_Export::IdOcrPdf})
            EXPECT_EQ(dialog->Radio(id)->IsDisabled(), type != 2) << type << " " << id;
        EXPECT_EQ(dialog->Languages()->isVisible(), type == 2) << type;
    }
}

TEST_F(ExportDialogTest, RadiosStoreTheirSettings) {
    auto dialog = Open();
    dialog->show();
    // The image radios are disabled under the other types, so the layout comes before the click.
    dialog->ApplyExportTypeLayout(0);
    dialog->Radio(CDlg_Export::IdBmp)->click();
    EXPECT_EQ(model.settings.Image, "2");
    EXPECT_TRUE(dialog->Radio(CDlg_Export::IdBmp)->isChecked());
    EXPECT_FALSE(dialog->Radio(CDlg_Export::IdJpg)->isChecked());
    dialog->ApplyExportTypeLayout(2);
    dialog->Radio(CDlg_Export::IdOcrExcel)->click();
    EXPECT_EQ(model.settings.OcrSaveType, "1");
    dialog->Radio(CDlg_Export::IdTypePdf)->click();
    EXPECT_EQ(model.settings.ExportType, "1");
    EXPECT_FALSE(dialog->Languages()->isVisible());
}

TEST_F(ExportDialogTest, LanguageListHasTwentyEntriesAndSetsTheRunsLanguageString) {
    // Cleared so that the value found after opening cannot be left over from an earlier test.
    SetSessionOcrLanguage(QString());
    auto dialog = Open();
    ASSERT_EQ(dialog->Languages()->count(), 20);
    EXPECT_EQ(SessionOcrLanguage(), "English,ChinesePRC");  // entry 0, selected at opening
    EXPECT_EQ(dialog->Languages()->itemText(2), model.texts.Text("Setting", "chkEng").isEmpty()
                                                    ? QString("English")
                                                    : model.texts.Text("Setting", "chkEng"));
    const QStringList expected = {"English,ChinesePRC", "English,ChineseTaiwan", "English", "ChinesePRC",
                                  "ChineseTaiwan", "Thai", "German", "Russian", "Greek", "Korean", "Spanish",
                                  "PortugueseStandard", "Italian", "Swedish", "French", "Indonesian", "Polish",
                                  "Hungarian", "Croatian", "Romanian"};
    // Rows map to language strings by position alone: row 0 gives two languages, row 2 English
    // only. Reordering the list without the strings would run OCR in the wrong language.
    for (int i = 0; i < 20; ++i) {
        dialog->OnLanguageSelected(i);
        EXPECT_EQ(SessionOcrLanguage(), expected[i]) << i;
    }
}

TEST_F(ExportDialogTest, ConfirmCreatesTheFolderAndStoresIt) {
    QTemporaryDir dir;
    auto dialog = Open();
    std::vector<bool> splitCalls;
    dialog->setSplitButtons = [&](bool split) { splitCalls.push_back(split); };
    dialog->Check(CDlg_Export::IdSplitCheck)->setChecked(false);
    // Neither a nor a/b exists yet. The spaces are cut off, both levels are created and the stored
    // path gains a closing slash.
    dialog->Directory()->setText("  " + dir.filePath("a/b") + "  ");
    dialog->OnConfirm();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
    EXPECT_EQ(model.settings.ExportDirectory, dir.filePath("a/b") + "/");
    EXPECT_EQ(model.settings.SplitCheck, "0");
    EXPECT_EQ(splitCalls, std::vector<bool>{false});
}

TEST_F(ExportDialogTest, ConfirmWithoutAFolderSaysSoAndCancels) {
    auto dialog = Open();
    QStringList errors;
    dialog->showError = [&](const QString& title, const QString& text) { errors << title + ": " + text; };
    // Blanks alone count as no folder.
    dialog->Directory()->setText("   ");
    dialog->OnConfirm();
    EXPECT_EQ(errors, QStringList{"Error: Output dir must not null."});
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(ExportDialogTest, ModeSevenWithNothingTickedClosesShowingSuccess) {
    QTemporaryDir dir;
    model.settings.OutputDir = dir.path() + "/";
    BookNode* category = model.tree.AddNode("Cat", NodeCategory, nullptr, "c");
    BookNode* book = model.tree.AddNode("Book", NodeBook, category, "b");
    model.tree.AddImage("p1.jpg", book, "Book", true, false, false, 0, 1, 0, 0);
    // The window gets only a pointer to the table, so the table is declared first and outlives it.
    JobModeTable table;
    ConnectExportJobModes(table, model, [book] { return book; }, [] {});
    CDlg_Waitting window(model.texts, "English");
    window.SetModeTable(&table);
    window.SetJob(JobModeExportTicked);
    window.exec();
    EXPECT_EQ(window.WaitText(), model.texts.Text("WaittingDlg", "Success"));
    EXPECT_EQ(window.DrawnText(), model.texts.Text("WaittingDlg", "Success"));
    // Success here means no work: the output folder must still be empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace qm
