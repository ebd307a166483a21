#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "core/base/program_folder.h"

#include "core/base/app_message.h"
#include "app/ui/control_ids.h"
#include "app/ui/main_window.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "imaging/qm/qm.h"
#include "pipeline/capture/still_handover.h"
#include "library/ui/dlg_option.h"
#include "library/ui/dlg_tree.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

using namespace qm;

#include "main_window_fixture.h"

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
    // The whole button takes clicks: nothing of the title bar lies over it. (Without the
    // skin's pictures here the button is given the size of its picture.)
    QWidget* switchButton = window->Control(IdSwitchView);
    switchButton->resize(60, 44);
    window->resize(1401, 900);
    QCoreApplication::processEvents();
    ASSERT_LT(switchButton->x(), window->width() / 2 + 16) << "it reaches under the title";
    for (const QPoint at : {switchButton->rect().center(), QPoint(4, switchButton->height() / 2)})
        EXPECT_EQ(window->childAt(switchButton->mapTo(window.get(), at)), switchButton) << at.x();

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
    auto homeLabel = [&] { return qobject_cast<QAbstractButton*>(window->Control(IdHomeLabel)); };
    auto tooltipText = [&](const char* key) { return window->Model().texts.Text(QStringLiteral("Tooltip"), key); };
    ASSERT_NE(homeLabel(), nullptr);
    EXPECT_TRUE(homeLabel()->isVisible());
    EXPECT_EQ(homeLabel()->text(), tooltipText("MainMenu_AppendFile"));

    // The camera settings' merge button: the label says which still to take.
    QAbstractButton* merge = window->CameraSettings()->Control(CDlg_CameraSetting::IdImageMerge);
    merge->click();
    EXPECT_TRUE(window->State().imageMergeFlag);
    EXPECT_FALSE(window->CameraSettings()->isVisible());
    EXPECT_EQ(homeLabel()->text(), tooltipText("StartScan_ImageMerge"));
    auto busy = std::make_shared<capture::StillBusyFlag>();
    busy->TryAcquire();
    QImage first(300, 200, QImage::Format_RGB888);
    first.fill(Qt::red);
    capture::StillHandoverEvent still(MsgImageMergeStill, first, 400, 400, 5, capture::BusyRelease(busy));
    QApplication::sendEvent(window->ScanOperator(), &still);
    ASSERT_EQ(window->ScanOperator()->MergeCounter(), 1);
    EXPECT_EQ(homeLabel()->text(), tooltipText("StartScan_ImageMerge_AppendFile"));
    EXPECT_NE(tooltipText("StartScan_ImageMerge_AppendFile"), tooltipText("MainMenu_AppendFile"));

    // Home drops the first still and the merge, and nothing else.
    window->OnHome();
    EXPECT_FALSE(window->State().imageMergeFlag);
    EXPECT_EQ(window->ScanOperator()->MergeCounter(), 0);
    EXPECT_FALSE(QFileInfo::exists(TempImagePath(TempImage::MergeLeft)));
    EXPECT_NE(window->Camera()->CaptureModeValue(), 5) << "the next still is a page again";
    EXPECT_EQ(window->ViewModeValue(), ViewScan);
    EXPECT_TRUE(window->CameraSettings()->isVisible());
    EXPECT_TRUE(window->ScanOperator()->isVisible());
    EXPECT_EQ(homeLabel()->text(), tooltipText("MainMenu_AppendFile"));
    // The still the merge button asked for is not taken any more.
    ASSERT_TRUE(DrawsAgain(3));
    EXPECT_EQ(window->ScanOperator()->MergeCounter(), 0);

    // Without a merge, home goes to the browse view and its label goes with the button.
    window->OnHome();
    EXPECT_EQ(window->ViewModeValue(), ViewBrowse);
    EXPECT_FALSE(window->Control(IdHome)->isVisible());
    EXPECT_FALSE(homeLabel()->isVisible());
}

TEST_F(MainWindowFixture, StartScanHoldsCaptureAndCameraSettingsUntilThePreviewDraws) {
    QAbstractButton* scan = window->ScanOperator()->Control(CDlg_ScanOperator::IdScan);
    window->OnHome();
    // No book and the book wizard cancelled: the browse view stays and so does the hold.
    window->OnStartScan();
    EXPECT_TRUE(window->BrowseFlag());
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_FALSE(window->CameraSettings()->isEnabled());
    window->OnSwitchView();
    ASSERT_TRUE(DrawsAgain());
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_TRUE(window->CameraSettings()->isEnabled());

    // With a book: into the scan view, held until the preview shows a frame.
    window->OnSwitchView();
    SelectBook(0);
    window->OnStartScan();
    ASSERT_EQ(window->ViewModeValue(), ViewScan);
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_FALSE(window->CameraSettings()->isEnabled());
    ASSERT_TRUE(DrawsAgain());
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_TRUE(window->CameraSettings()->isEnabled());
}

// A resolution change in the options dialog restarts the preview at once, and scanning
// waits for its first frame.
TEST_F(MainWindowFixture, AResolutionChangeRestartsThePreviewAndHoldsScanningUntilItDraws) {
    if (!window->Camera()->HasOpenCamera()) GTEST_SKIP() << "no camera, not even the virtual one";
    QAbstractButton* scan = window->ScanOperator()->Control(CDlg_ScanOperator::IdScan);
    SelectBook(0);
    window->OnStartScan();
    ASSERT_TRUE(DrawsAgain());
    ASSERT_TRUE(scan->isEnabled());
    const QSize before = window->Camera()->FrameSize();
    bool heldInTheDialog = false;
    window->optionsDialogOpened = [&](CDlg_Option& dialog) {
        auto* resolution = qobject_cast<QComboBox*>(dialog.Control(CDlg_Option::IdResolution));
        ASSERT_GE(resolution->count(), 2);
        resolution->setCurrentIndex(resolution->currentIndex() == 0 ? resolution->count() - 1 : 0);
        heldInTheDialog = !scan->isEnabled() && !window->CameraSettings()->isEnabled();
        dialog.reject();
    };
    window->RunOptionsDialog();
    EXPECT_TRUE(heldInTheDialog);
    ASSERT_TRUE(DrawsAgain());
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_TRUE(window->CameraSettings()->isEnabled());
    EXPECT_NE(window->Camera()->FrameSize(), before) << "the preview runs at the new resolution";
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
    EXPECT_TRUE(messages.isEmpty());
}

// The page editor's tools, opened by the editor's own code, say so when clicked until
// it connects them instead of doing nothing.
TEST_F(MainWindowFixture, TheCameraComesFromTheDeviceLibraryAndItsZoomStaysWithinBounds) {
    EXPECT_EQ(window->Camera()->HasOpenCamera(), qmGetDevCount(QM_DEVICE_VIDEO) > 0);
    for (int i = 0; i < 30; ++i) Post(MsgZoomIn);
    EXPECT_DOUBLE_EQ(window->Camera()->Zoom(), 16.0);
    for (int i = 0; i < 40; ++i) Post(MsgZoomOut);
    EXPECT_DOUBLE_EQ(window->Camera()->Zoom(), 1.0);
    Post(MsgZoomIn);
    EXPECT_GT(window->Camera()->Zoom(), 1.0);
}

// A book chosen while the scan view is on: the page list hides its export buttons there
// and shows them once the operator goes to the pages.
TEST_F(MainWindowFixture, ExportButtonsShowWhenTheBrowseViewIsEntered) {
    SelectBook(2);
    EXPECT_FALSE(window->PageList()->Button(CDlg_FileList::IdExport)->isVisible());
    window->OnHome();
    EXPECT_TRUE(window->PageList()->Button(CDlg_FileList::IdExport)->isVisible());
}

TEST_F(MainWindowFixture, PageToolsNeedThePreviewAndAPage) {
    window->OnSwitchView();
    window->ShowPageTools(true);
    EXPECT_FALSE(window->Control(IdNextPage)->isVisible());  // no page yet
    SelectBook(2);
    window->ShowPageTools(true);
    EXPECT_TRUE(window->Control(IdNextPage)->isVisible());
    // The start-scan button and its label belong to an empty book, the assist label
    // is never shown: nothing is drawn over the preview with the page tools.
    for (int id : {IdStartScan, IdStartScanLabel, IdAssistLabel}) EXPECT_FALSE(window->Control(id)->isVisible()) << id;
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

    QAbstractButton* scan = window->ScanOperator()->Control(CDlg_ScanOperator::IdScan);
    QAbstractButton* colour = window->CameraSettings()->Control(CDlg_CameraSetting::IdColour);
    QAbstractButton* bookPreset = window->CameraSettings()->Control(CDlg_CameraSetting::IdBook);
    EXPECT_EQ(scan->text(), "Capture");
    EXPECT_EQ(colour->text(), "Color");
    EXPECT_EQ(bookPreset->text(), "Book");

    window->ChangeLanguage("中文");
    EXPECT_EQ(window->windowTitle(), "Quillmere 书籍扫描");
    const QString chineseTip = window->Control(IdSwitchView)->toolTip();
    EXPECT_NE(chineseTip, englishTip);
    // The scan view's panels follow at once.
    EXPECT_EQ(scan->text(), "拍照");
    EXPECT_EQ(colour->text(), "彩色");
    EXPECT_EQ(bookPreset->text(), "书籍");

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

namespace {

// A main window started on a settings file of the test's choosing, its message boxes
// recorded instead of shown.
struct StartFixture : ::testing::Test {
    QTemporaryDir tmp;
    QString config = tmp.path() + "/Config.xml";
    QStringList messages;
    int folderDialogs = 0;

    std::unique_ptr<CVelloraDlg> Start() {
        auto started = std::make_unique<CVelloraDlg>();
        started->showMessage = [this](const QString& title, const QString& text, bool) {
            messages << title + "|" + text;
            return true;
        };
        started->Initialise(config);
        started->runOutputFolderDialog = [this] {
            ++folderDialogs;
            return false;  // cancelled
        };
        return started;
    }
    static QByteArray Library(const QString& outputDir) {
        return QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<Setting><LanguageMode>English</LanguageMode><OutputDir>%1</OutputDir><lastSelNode>b</lastSelNode>
<Node name="Books" type="0" createTime="r"><Node name="Cat" type="1" createTime="c"><Node name="Book" type="2" createTime="b">
<Node name="x/Source/p1.jpg" type="3"/><Node name="x/Source/p2.jpg" type="3"/></Node></Node></Node></Setting>)")
            .arg(outputDir)
            .toUtf8();
    }
    QByteArray Read() const {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool Write(const QByteArray& bytes) const {
        QFile file(config);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

}  // namespace

// The operator hears of a failed save once, with the reason; later saves keep trying,
// and once one succeeds a new failure is told again.
TEST_F(MainWindowFixture, AFailedSaveIsToldOnceUntilASaveSucceeds) {
    const QString config = tmp.path() + "/Config.xml";
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    messages.clear();
    ASSERT_TRUE(QFile::remove(config));
    EXPECT_FALSE(window->SaveModel());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("The library index cannot be saved")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("no longer exists"));
    EXPECT_TRUE(messages[0].contains(config));
    EXPECT_FALSE(window->SaveModel());
    EXPECT_FALSE(window->SaveSettings());
    window->ChangeLanguage("English");  // ends with a settings save
    EXPECT_EQ(messages.size(), 1);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(good);
    file.close();
    EXPECT_TRUE(window->SaveModel());
    ASSERT_TRUE(QFile::remove(config));
    EXPECT_FALSE(window->SaveModel());
    EXPECT_EQ(messages.size(), 2);
}

// Config.xml in place but unreadable (a folder here, which fails for root too): told
// once the window shows, left untouched, and no second message about saving.
TEST_F(StartFixture, AnUnreadableSettingsFileIsToldAndLeftUntouched) {
    ASSERT_TRUE(QDir().mkpath(config));
    auto window = Start();
    EXPECT_TRUE(messages.isEmpty()) << "told once the window is shown";
    window->show();
    window->RunStartupSteps();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("cannot be read")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("left untouched"));
    EXPECT_EQ(folderDialogs, 0);
    EXPECT_FALSE(window->SaveModel());
    EXPECT_EQ(messages.size(), 1);
    window.reset();
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_EQ(QDir(tmp.path()).entryList({"Config.xml*"}, QDir::AllEntries | QDir::Hidden), QStringList{"Config.xml"});
}

// A library on a disk that is not connected: its records survive the start and the
// saves of this run, and the operator is told once that the folder cannot be found.
TEST_F(StartFixture, AnUnreachableLibraryPrunesNothing) {
    const QString unmounted = tmp.path() + "/media/disk/PXOutput Books";
    ASSERT_TRUE(Write(Library(unmounted)));
    auto window = Start();
    BookNode* book = window->Model().tree.FindByCreateTime("b");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(window->TreePanel()->SelectedNode(), book);
    EXPECT_EQ(book->pages.size(), 2u);
    window->RunStartupSteps();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("The library folder cannot be found")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(unmounted));
    // No capture goes into the empty mount point.
    EXPECT_FALSE(window->EnsureBookSelected());
    EXPECT_FALSE(QFileInfo::exists(unmounted));
    EXPECT_TRUE(window->SaveModel());
    EXPECT_EQ(Read().count("type=\"3\""), 2);
    window.reset();
    EXPECT_EQ(Read().count("type=\"3\""), 2);
}

// A library folder written on Windows, a relative one or none: never used; the operator
// is asked for the library folder, and nothing is captured until it is usable.
TEST_F(StartFixture, AForeignOrRelativeLibraryFolderIsAskedFor) {
    for (const QString& outputDir : {QString("C:\\Users\\op\\Documents\\PXOutput Books\\"), QString("PXOutput Books"),
                                    QString()}) {
        SCOPED_TRACE(outputDir.toStdString());
        folderDialogs = 0;
        messages.clear();
        QByteArray text = Library(outputDir);
        if (outputDir.isEmpty()) text.replace("<OutputDir></OutputDir>", "");
        ASSERT_TRUE(Write(text));
        auto window = Start();
        window->RunStartupSteps();
        EXPECT_EQ(folderDialogs, 1);
        EXPECT_FALSE(window->EnsureBookSelected());
        EXPECT_EQ(folderDialogs, 2);
        EXPECT_EQ(window->Model().tree.FindByCreateTime("b")->pages.size(), 2u);
        // Chosen: the library is found where the operator says.
        const QString located = tmp.path() + "/located/";
        window->runOutputFolderDialog = [&] {
            window->Model().settings.OutputDir = located;
            return true;
        };
        QDir().mkpath(located + "Books/Cat/Book/Source");
        EXPECT_TRUE(window->EnsureBookSelected());
        window.reset();
        EXPECT_TRUE(Read().contains("<OutputDir>" + located.toUtf8() + "</OutputDir>"));
        QDir(tmp.path() + "/located").removeRecursively();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/PXOutput Books"));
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
