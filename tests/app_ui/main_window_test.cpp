#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/program_folder.h"

#include "core/base/app_message.h"
#include "app/ui/control_ids.h"
#include "app/ui/main_window.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "imaging/qm/qm.h"
#include "library/ui/dlg_tree.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

using namespace qm;

namespace {

struct MainWindowFixture : ::testing::Test {
    QTemporaryDir tmp;
    std::unique_ptr<CVelloraDlg> window;
    QStringList messages;  // titles and texts of the message boxes shown
    bool answer = false;

    void SetUp() override {
        window = std::make_unique<CVelloraDlg>();
        window->showMessage = [this](const QString& title, const QString& text, bool) {
            messages << title + "|" + text;
            return answer;
        };
        window->Initialise(tmp.path() + "/Config.xml");
        // A capture without a book would open the book dialogs: none in these tests.
        window->runOutputFolderDialog = [] { return true; };
        window->runBookWizard = [] { return false; };
        window->resize(1400, 900);
        window->show();
        // Camera discovery reports its cameras on its own thread; wait for the first.
        QElapsedTimer wait;
        wait.start();
        while (!window->Camera()->Device() && wait.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Message boxes that said a function is not available yet.
    int NotAvailableMessages() const {
        int n = 0;
        for (const QString& m : messages)
            if (m.contains("not available yet") || m.contains(QStringLiteral("尚未提供"))) ++n;
        return n;
    }
    void Post(AppMessage message) {
        QCoreApplication::postEvent(window.get(), new AppMessageEvent(message));
        QCoreApplication::processEvents();
    }
    // A library with one category and one book of `pages` pages, the book selected.
    BookNode* SelectBook(int pages) {
        BookTree& tree = window->Model().tree;
        BookNode* root = tree.AddNode("Books", NodeRoot, nullptr, "r");
        BookNode* book = tree.AddNode("Book", NodeBook, tree.AddNode("Cat", NodeCategory, root, "c"), "b");
        for (int i = 0; i < pages; ++i) {
            // The tree panel drops pages whose source file is missing, so the files exist.
            const PageRecord* page = tree.AddImage(QString("p%1.jpg").arg(i), book, "Book", true, false, false, 0, 1, 0, 1);
            QDir().mkpath(QFileInfo(page->path).absolutePath());
            QFile file(page->path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        window->TreePanel()->SelectNode(book);
        return book;
    }
};

}  // namespace

TEST_F(MainWindowFixture, StartsInTheScanViewWithTheCameraRunning) {
    EXPECT_EQ(window->ViewModeValue(), ViewScan);
    EXPECT_FALSE(window->BrowseFlag());
    EXPECT_TRUE(window->Camera()->isVisible());
    EXPECT_TRUE(window->Camera()->IsPreviewRunning());
    EXPECT_TRUE(window->ScanOperator()->isVisible());
    EXPECT_FALSE(window->Preview()->isVisible());
    EXPECT_FALSE(window->TreePanel()->isVisible());
    EXPECT_STREQ(window->TreePanel()->metaObject()->className(), "qm::CDlg_tree");
    EXPECT_TRUE(QFileInfo(tmp.path() + "/Config.xml").isFile());
}

TEST_F(MainWindowFixture, SwitchButtonTogglesBetweenCameraAndPreview) {
    window->OnSwitchView();
    EXPECT_TRUE(window->BrowseFlag());
    EXPECT_TRUE(window->Preview()->isVisible());
    EXPECT_FALSE(window->Camera()->isVisible());
    EXPECT_FALSE(window->Camera()->IsPreviewRunning());
    EXPECT_TRUE(window->TreePanel()->isVisible());
    EXPECT_EQ(window->CurrentLayout().preview, window->Preview()->geometry());

    window->OnSwitchView();
    EXPECT_FALSE(window->BrowseFlag());
    EXPECT_TRUE(window->Camera()->isVisible());
    EXPECT_TRUE(window->Camera()->IsPreviewRunning());
    EXPECT_FALSE(window->Preview()->isVisible());
}

TEST_F(MainWindowFixture, HomeCloseAndAssistTransitions) {
    window->OnHome();
    EXPECT_EQ(window->ViewModeValue(), ViewBrowse);
    EXPECT_TRUE(window->BrowseFlag());
    EXPECT_TRUE(window->PageList()->isVisible());

    window->EnterAssistMode();
    EXPECT_EQ(window->ViewModeValue(), ViewAssist);
    EXPECT_FALSE(window->PageList()->isVisible());
    EXPECT_EQ(window->Preview()->geometry().left(), window->CurrentLayout().tree.left());
    window->OnCloseButton();  // leaves the assist mode
    EXPECT_EQ(window->ViewModeValue(), ViewBrowse);
    EXPECT_TRUE(window->PageList()->isVisible());

    window->OnCloseButton();  // in the browse mode: back to the scan view, no question
    EXPECT_EQ(window->ViewModeValue(), ViewScan);
    EXPECT_FALSE(window->BrowseFlag());
    EXPECT_TRUE(messages.isEmpty());

    answer = false;
    window->OnCloseButton();  // in the scan view: asks, and stays on Cancel
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(window->isVisible());

    window->MutableState().viewMode = ViewRecording;
    window->OnCloseButton();
    EXPECT_EQ(window->ViewModeValue(), ViewBrowse);
    EXPECT_EQ(messages.size(), 2);

    window->MutableState().viewMode = ViewBusy;
    window->OnCloseButton();
    EXPECT_EQ(window->ViewModeValue(), ViewBusy);
}

TEST_F(MainWindowFixture, HomeDuringAWaitingImageMergeOnlyCancelsTheMerge) {
    window->MutableState().imageMergeFlag = true;
    window->OnHome();
    EXPECT_FALSE(window->State().imageMergeFlag);
    EXPECT_EQ(window->ViewModeValue(), ViewScan);
}

TEST_F(MainWindowFixture, MessagesAreGatedWhenProcessed) {
    // Take-picture presses the scan operator panel's button unless gated.
    Post(MsgTakePicture);
    EXPECT_EQ(window->ScanOperator()->ScanPresses(), 1);
    window->OnSwitchView();  // the preview is shown: hardware-key messages are ignored
    Post(MsgTakePicture);
    EXPECT_EQ(window->ScanOperator()->ScanPresses(), 1);
    window->OnSwitchView();
    Post(MsgTakePicture);
    EXPECT_EQ(window->ScanOperator()->ScanPresses(), 2);

    // Posted while scanning, processed after switching to the preview: ignored.
    QCoreApplication::postEvent(window.get(), new AppMessageEvent(MsgTakePicture));
    window->OnSwitchView();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ScanOperator()->ScanPresses(), 2);

    QCoreApplication::postEvent(window.get(), new AppMessageEvent(MsgOcrProgress, 0, 42));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->OcrProgressText(), "42%");
    QCoreApplication::postEvent(window.get(), new AppMessageEvent(MsgOcrProgress, 0, 99));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->OcrProgressText(), "文件保存中...");
}

TEST_F(MainWindowFixture, EnsureBookSelectedRunsTheDialogsOnlyWithoutABook) {
    int folderDialogs = 0;
    int wizards = 0;
    bool wizardCreates = false;
    window->runOutputFolderDialog = [&] { ++folderDialogs; return true; };
    window->runBookWizard = [&] {
        ++wizards;
        if (wizardCreates) SelectBook(0);
        return wizardCreates;
    };
    EXPECT_FALSE(window->EnsureBookSelected());  // wizard cancelled
    EXPECT_EQ(folderDialogs, 1);
    EXPECT_EQ(wizards, 1);
    window->MutableState().firstRunFolderPrompt = false;
    wizardCreates = true;
    EXPECT_TRUE(window->EnsureBookSelected());
    EXPECT_EQ(folderDialogs, 1);
    EXPECT_EQ(wizards, 2);
    EXPECT_TRUE(window->EnsureBookSelected());  // a book is selected now: no dialog
    EXPECT_EQ(wizards, 2);
}

TEST_F(MainWindowFixture, CaptureRequestUsesTheCameraOnlyInTheScanView) {
    SelectBook(0);
    window->CaptureRequest(3);
    EXPECT_FALSE(window->BrowseFlag());
    window->OnSwitchView();
    window->CaptureRequest(3);  // from the browse view it switches to the camera first
    EXPECT_FALSE(window->BrowseFlag());
    EXPECT_EQ(NotAvailableMessages(), 0);
}

TEST_F(MainWindowFixture, TheCameraComesFromTheDeviceLibraryAndItsZoomStaysWithinBounds) {
    EXPECT_EQ(window->Camera()->HasOpenCamera(), qmGetDevCount(QM_DEVICE_VIDEO) > 0);
    for (int i = 0; i < 30; ++i) Post(MsgZoomIn);
    EXPECT_DOUBLE_EQ(window->Camera()->Zoom(), 16.0);
    for (int i = 0; i < 40; ++i) Post(MsgZoomOut);
    EXPECT_DOUBLE_EQ(window->Camera()->Zoom(), 1.0);
    Post(MsgZoomIn);
    EXPECT_GT(window->Camera()->Zoom(), 1.0);
}

TEST_F(MainWindowFixture, PageToolsNeedThePreviewAndAPage) {
    window->OnSwitchView();
    window->ShowPageTools(true);
    EXPECT_FALSE(window->Control(IdNextPage)->isVisible());  // no page yet
    SelectBook(2);
    window->ShowPageTools(true);
    EXPECT_TRUE(window->Control(IdNextPage)->isVisible());
    window->ShowPageTools(false);
    EXPECT_FALSE(window->Control(IdNextPage)->isVisible());

    window->EnableAssist(2);
    EXPECT_TRUE(window->Control(IdAssist)->isEnabled());
    window->EnableAssist(0);
    EXPECT_FALSE(window->Control(IdAssist)->isEnabled());
    window->ShowColourCode(6);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(window->Control(IdRemoveBackgroundMode))->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(window->Control(IdColourMode))->isChecked());
}

TEST_F(MainWindowFixture, LanguageChangeRefreshesTheTitleKeepsMissingWordsAndSaves) {
    window->ChangeLanguage("English");
    EXPECT_EQ(window->windowTitle(), "Quillmere Book Scanner");
    const QString englishTip = window->Control(IdSwitchView)->toolTip();
    EXPECT_FALSE(englishTip.isEmpty());

    window->ChangeLanguage("中文");
    EXPECT_EQ(window->windowTitle(), "Quillmere 书籍扫描");
    const QString chineseTip = window->Control(IdSwitchView)->toolTip();
    EXPECT_NE(chineseTip, englishTip);

    // A language file with only the caption: every other word stays as it was.
    const QString partial = qm::ResourcePath("Language/Partial.xml");
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Language><MainDialog><Caption>Partial caption</Caption></MainDialog></Language>");
    file.close();
    window->ChangeLanguage("Partial");
    EXPECT_EQ(window->windowTitle(), "Partial caption");
    EXPECT_EQ(window->Control(IdSwitchView)->toolTip(), chineseTip);
    QFile::remove(partial);

    QFile config(tmp.path() + "/Config.xml");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("<LanguageMode>Partial</LanguageMode>"));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programDir;
    qputenv("QUILLMERE_PROGRAM_DIR", programDir.path().toUtf8());
    qputenv("HOME", programDir.path().toUtf8());  // the default library goes below it
    // The shipped language files, as an installed program folder holds them.
    const QString languages = programDir.path() + "/resource/Language/";
    QDir().mkpath(languages);
    for (const char* name : {"English.xml", "中文.xml"})
        QFile::copy(QString(QM_SOURCE_LANGUAGES) + QString::fromUtf8(name), languages + QString::fromUtf8(name));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
