// The toolbar's page commands, the keys, the options menu and the options dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <opencv2/core.hpp>

#include "library/ui/dlg_option.h"
#include "core/base/program_folder.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "pipeline/ui/dlg_file_list.h"
#include "editing/ui/dlg_assist.h"
#include "jobs/ui/dlg_batch_process.h"
#include "editing/ui/edit_panels.h"
#include "editing/ui/page_editor.h"
#include "pipeline/ui/dlg_img_preview.h"

#include "main_window_fixture.h"

namespace {

// Uses Qt's file name encoding, so that the codec opens the same file as QFile does.
std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A failed ASSERT leaves only this helper, and the calling test runs on.
void WriteJpeg(const QString& path, cv::Size size, cv::Scalar colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    codec::CodecError error;
    ASSERT_TRUE(codec::WriteImageFile(Std(path), cv::Mat(size, CV_8UC3, colour), 300, 300, 90, error)) << error.text;
}

// An unreadable file gives an empty size, so a comparison fails with a readable message instead of
// the test crashing.
cv::Size SizeOf(const QString& path) {
    codec::CodecError error;
    const auto image = codec::ReadImageFile(Std(path), error);
    return image ? image->pixels.size() : cv::Size();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Drives the main window through its real buttons and checks the files, settings and widgets
// afterwards. Left() dereferences the current page and uses the folder, so it can be called only
// after BookWithPages has set both.
struct CommandsFixture : MainWindowFixture {
    BookNode* book = nullptr;
    QString folder;
    int jobWindows = 0;  // waiting windows opened: a job ran

    // A selected book whose pages have their camera photo, both processed halves and
    // their colour copies on disk, shown in the browse view.
    void BookWithPages(int count, int scanPaperType, cv::Size half = {300, 200}) {
        book = SelectBook(0);
        folder = window->Model().tree.NodeFolderPath(book);
        for (int i = 0; i < count; ++i) {
            PageRecord* page = window->Model().tree.AddImage(QString("p%1.jpg").arg(i), book, "Book", true, false, false,
                                                             scanPaperType, 1, 0, 1);
            // The photo is as wide as both halves together: the default half of 300 x 200 gives a
            // photo of 600 x 200. The different sizes let a test tell which file a command
            // touched.
            WriteJpeg(page->path, {half.width * 2, half.height}, cv::Scalar(40, 120, 200));
            for (PageSide side : {PageSide::Left, PageSide::Right}) {
                WriteJpeg(PageProcessedPath(folder, page->path, side), half, cv::Scalar(40, 120, 200));
                WriteJpeg(PageSourceHalfPath(folder, page->path, side), half, cv::Scalar(40, 120, 200));
            }
        }
        // Counts job windows through the page list's hook, so a test can tell that a job ran, or
        // did not, without looking at its output.
        window->PageList()->prepareJobWindow = [this](CDlg_Waitting&) { ++jobWindows; };
        window->OnHome();
        // The selection comes after the files are written and the Home view is open; it fills the
        // page list and sets the current page, which the two assertions confirm before a test goes
        // on.
        window->TreePanel()->SelectNode(book);
        ASSERT_EQ(window->PageList()->PageCount(), count);
        ASSERT_NE(window->PageList()->CurrentPage(), nullptr);
    }
    PageRecord* Current() const { return window->PageList()->CurrentPage(); }
    QString Left() const { return PageProcessedPath(folder, Current()->path, PageSide::Left); }
    // Goes through the button's own click(), so the signal wiring is tested too. Qt ignores
    // click() on a disabled button, so "nothing happens" holds for a disabled command as well as
    // for one that returns early.
    void Click(int id) { qobject_cast<QAbstractButton*>(window->Control(id))->click(); }
};

TEST_F(CommandsFixture, RotateTurnsBothHalvesRebuildsTheThumbnailsAndShowsThePageAgain) {
    BookWithPages(1, 0, {3000, 2000});
    ASSERT_TRUE(window->PageExists());
    // The path is taken before the turn: the thumbnail must be rewritten in place under the same
    // name.
    const QString thumbnail = PageThumbnailPath(folder, Current()->path, PageFolderKind::Processed, PageSide::Left);
    Click(IdRotateLeft);
    for (PageSide side : {PageSide::Left, PageSide::Right}) {
        EXPECT_EQ(SizeOf(PageProcessedPath(folder, Current()->path, side)), cv::Size(2000, 3000));
        EXPECT_EQ(SizeOf(PageSourceHalfPath(folder, Current()->path, side)), cv::Size(2000, 3000));
    }
    // Only the orientation is compared, which keeps the test free of the thumbnail's pixel size.
    // The landscape half of 3000 x 2000 has to give a portrait thumbnail after one turn.
    const cv::Size thumb = SizeOf(thumbnail);
    EXPECT_GT(thumb.height, thumb.width);
    EXPECT_EQ(SizeOf(Current()->path), cv::Size(6000, 2000)) << "the camera photo stays as taken";
    EXPECT_EQ(window->Preview()->RecordedPath(CDlg_ImgPreview::ViewLeft), Left());
    // The opposite turn brings 2000 x 3000 back to 3000 x 2000, which also shows that each command
    // works on the file as the last one left it.
    Click(IdRotateRight);
    EXPECT_EQ(SizeOf(Left()), cv::Size(3000, 2000));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CommandsFixture, PageCommandsWithoutAPageDoNothing) {
    // Opens the Home view without selecting a book, so there is no page for the commands to work
    // on.
    window->OnHome();
    for (int id : {IdRotateLeft, IdRotateRight, IdZoomIn, IdZoomOut, IdFlattenAgain, IdPrint, IdColourMode, IdGreyMode})
        Click(id);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CommandsFixture, AColourButtonRunsTheColourJobOnlyForAnotherCode) {
    BookWithPages(1, 0);
    // Comparing bytes rather than pixels also catches a file that was needlessly encoded again.
    const QByteArray before = ReadAll(Left());
    Click(IdColourMode);  // the page is already in colour
    EXPECT_EQ(jobWindows, 0);
    EXPECT_EQ(ReadAll(Left()), before);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(window->Control(IdColourMode))->isChecked());

    Click(IdGreyMode);
    // The count is still 0 after the colour click, so 1 means that the grey click alone started a
    // job. The job must record code 2 on the page and write the half with a single channel.
    EXPECT_EQ(jobWindows, 1);
    EXPECT_EQ(Current()->ColorMode, 2);
    codec::CodecError error;
    EXPECT_EQ(codec::ReadImageFile(Std(Left()), error)->pixels.channels(), 1);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(window->Control(IdGreyMode))->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(window->Control(IdColourMode))->isChecked());
}

TEST_F(CommandsFixture, FlattenAgainLeavesAKeptSourcePageAlone) {
    // The page is added with scanPaperType 2. Flattening it again must neither open a job window
    // nor change a byte of the left half.
    BookWithPages(1, 2);
    const QByteArray before = ReadAll(Left());
    Click(IdFlattenAgain);
    EXPECT_EQ(jobWindows, 0);
    EXPECT_EQ(ReadAll(Left()), before);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CommandsFixture, ArrowKeysChangeThePageInTheScanViewAndAreConsumed) {
    BookWithPages(3, 0);
    window->OnCloseButton();  // back to the scan view
    ASSERT_EQ(window->ViewModeValue(), ViewScan);
    struct Case {
        Qt::Key key;
        int step;
    };
    // The starting row is read anew for each key and the expected row is clamped to 0..2. Starting
    // at row 2, the four keys lead to 1, 0, 1 and 2; starting at row 0, the first two stay at 0. A
    // key at the end of the list must still be accepted.
    for (const Case& c : {Case{Qt::Key_Up, -1}, Case{Qt::Key_Left, -1}, Case{Qt::Key_Down, 1}, Case{Qt::Key_Right, 1}}) {
        const int before = window->PageList()->Model().RowOf(Current());
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        EXPECT_TRUE(press.isAccepted()) << c.key;
        EXPECT_EQ(window->PageList()->Model().RowOf(Current()), std::clamp(before + c.step, 0, 2)) << c.key;
    }
    // These keys can close an ordinary Qt dialog; the main window has to stay open.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(CommandsFixture, TheAssistTitleNamesTheBookAndPage) {
    BookWithPages(3, 2);
    window->EnterAssistMode();
    const int row = window->PageList()->Model().RowOf(Current());
    // The row counts from 0 and the title from 1, padded to four digits: row 0 ends the title with
    // "Book 0001".
    EXPECT_TRUE(window->windowTitle().endsWith(QString("  -  Book %1").arg(row + 1, 4, 10, QChar('0'))))
        << window->windowTitle().toStdString();
    window->OnCloseButton();
    EXPECT_EQ(window->windowTitle(), "Quillmere Book Scanner");
}

TEST_F(CommandsFixture, PrintHandsThePreviewsFileToThePrintDialog) {
    BookWithPages(1, 0);
    QStringList printed;
    // Stands in for the modal print dialog and records what it is given. Comparing the whole list
    // also proves that the dialog is opened just once.
    window->runPrintDialog = [&](const QString& file) { printed << file; };
    Click(IdPrint);
    EXPECT_EQ(printed, QStringList{Left()});
}

TEST_F(CommandsFixture, TheOptionsMenuOpensExistingHelpFilesSilentlyAndSwitchesLanguage) {
    std::vector<std::pair<int, QString>> shown;
    int choice = 0;
    // The hook reads choice when the menu opens, so the test picks another item by changing the
    // variable before the next click.
    window->runOptionsMenu = [&](const std::vector<std::pair<int, QString>>& items, QPoint) {
        shown = items;
        return choice;
    };
    QStringList opened;
    window->openHelpFile = [&](const QString& file) { opened << file; };
    window->ChangeLanguage("English");
    const QString manual = ResourcePath("doc/quillmere/quillmere_eng.pdf");
    // Removes any manual already there, so the first click on item 1066 meets a missing file.
    QFile::remove(manual);
    choice = 1066;
    Click(IdOptions);
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ(shown[0].first, 1064);
    EXPECT_TRUE(opened.isEmpty()) << "a missing manual is not reported";
    EXPECT_TRUE(messages.isEmpty());

    // An empty file is enough, because the hook only receives the path and nothing opens the
    // document.
    QDir().mkpath(QFileInfo(manual).path());
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Click(IdOptions);
    // One entry after two clicks: the click without the file added nothing.
    EXPECT_EQ(opened, QStringList{manual});

    const QStringList languages = window->LanguageTitles();
    const int chinese = int(languages.indexOf(QStringLiteral("中文")));
    ASSERT_GE(chinese, 0);
    // Language items are numbered from kLanguageItemBase in the order of LanguageTitles, so the
    // title at index 1 has the id kLanguageItemBase + 1.
    choice = CVelloraDlg::kLanguageItemBase + chinese;
    Click(IdOptions);
    EXPECT_EQ(window->Model().settings.LanguageMode, "中文");
    EXPECT_EQ(window->windowTitle(), "Quillmere 书籍扫描");
    QFile::remove(manual);
}

TEST_F(CommandsFixture, TheOptionsDialogClampsTheTrimCouplesTheFormatsAndSwitchesLanguageLive) {
    window->ChangeLanguage("English");
    // Must be installed before RunOptionsItem(1064) opens the dialog. All checks on the dialog's
    // controls run inside this hook, and its reject() at the end closes the dialog again.
    window->optionsDialogOpened = [this](CDlg_Option& dialog) {
        auto* desk = qobject_cast<QLineEdit*>(dialog.Control(CDlg_Option::IdDeskVal));
        // The value is held within 0..100 in both the field and the setting: 250 becomes 100 and
        // -5 becomes 0. The 37 comes last because the test looks for it in the written Config.xml.
        for (const auto& [typed, shown] : {std::pair{"250", "100"}, std::pair{"-5", "0"}, std::pair{"37", "37"}}) {
            desk->setText(typed);
            EXPECT_EQ(desk->text(), shown);
            EXPECT_EQ(window->Model().settings.DeskVal, shown);
        }
        auto* image = qobject_cast<QComboBox*>(dialog.Control(CDlg_Option::IdImageFormat));
        auto* flat = qobject_cast<QComboBox*>(dialog.Control(CDlg_Option::IdFlatFormat));
        image->setCurrentIndex(2);
        flat->setCurrentIndex(1);
        // The list index is not the stored code: index 1 of the flat format is saved as "2".
        EXPECT_EQ(window->Model().settings.FlatOutputFormat, "2");
        image->setCurrentIndex(1);  // Gray
        EXPECT_EQ(window->Model().settings.OutputImageFormat, "1");
        // Choosing grey resets the flat format to "0" in the setting and in the list, and the next
        // attempt to change it is undone in both places.
        EXPECT_EQ(window->Model().settings.FlatOutputFormat, "0");
        EXPECT_EQ(flat->currentIndex(), 0);
        flat->setCurrentIndex(1);  // refused while grey
        EXPECT_EQ(window->Model().settings.FlatOutputFormat, "0");
        EXPECT_EQ(flat->currentIndex(), 0);

        auto* finger = qobject_cast<QCheckBox*>(dialog.Control(CDlg_Option::IdRemoveFinger));
        // Toggles from whatever state the dialog opened with, so the check doesn't depend on the
        // default.
        finger->setChecked(!finger->isChecked());
        EXPECT_EQ(window->Model().settings.RemoveFinger, finger->isChecked() ? "1" : "0");

        auto* name = qobject_cast<QLineEdit*>(dialog.Control(CDlg_Option::IdNamePrefix));
        name->clear();
        // Sends one key event per character, since setText would bypass an input validator. The
        // "/", ":" and "?" are dropped from "Bo/o:k?", leaving "Book".
        for (QChar c : QStringLiteral("Bo/o:k?")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(name, &press);
        }
        EXPECT_EQ(name->text(), "Book");
        EXPECT_EQ(window->Model().settings.ImageNamePrefix, "Book");

        auto* nameLabel = qobject_cast<QLabel*>(dialog.Control(CDlg_Option::IdNameLabel));
        EXPECT_EQ(nameLabel->text(), "Naming rule");
        auto* language = qobject_cast<QComboBox*>(dialog.Control(CDlg_Option::IdLanguage));
        // The change has to reach the setting, the main window's title and the labels of the
        // dialog that is still open.
        language->setCurrentText(QStringLiteral("中文"));
        EXPECT_EQ(window->Model().settings.LanguageMode, "中文");
        EXPECT_EQ(window->windowTitle(), "Quillmere 书籍扫描");
        EXPECT_EQ(nameLabel->text(), QStringLiteral("命名规则"));
        // Words from the main window's table too.
        EXPECT_EQ(qobject_cast<QCheckBox*>(dialog.Control(CDlg_Option::IdPageIndex))->text(),
                  QStringLiteral("在处理后的页面上添加页码"));
        dialog.reject();
    };
    window->RunOptionsItem(1064);
    // The dialog was closed with reject(), yet the changes must be in the file: options take
    // effect as they are edited, and rejecting doesn't roll them back. Finding them here also
    // proves that the hook ran.
    QFile config(tmp.path() + "/Config.xml");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray written = config.readAll();
    EXPECT_TRUE(written.contains("<DeskVal>37</DeskVal>"));
    EXPECT_TRUE(written.contains("<LanguageMode>中文</LanguageMode>"));
}

TEST_F(CommandsFixture, TheOutputFolderStaysWhileTheLibraryHoldsBooks) {
    BookWithPages(1, 0);
    const QString before = window->Model().settings.OutputDir;
    // Answers yes to the warning, so the refusal that follows comes from the books in the library
    // and not from the user backing out.
    answer = true;
    window->optionsDialogOpened = [](CDlg_Option& dialog) {
        qobject_cast<QAbstractButton*>(dialog.Control(CDlg_Option::IdOutputDir))->click();
        dialog.reject();
    };
    window->RunOptionsItem(1064);
    EXPECT_EQ(window->Model().settings.OutputDir, before);
    ASSERT_EQ(messages.size(), 2);  // the warning, then why it is refused
    EXPECT_TRUE(messages[1].contains("still holds books"));
}

// Every page command and colour button clicked in the scan view, the browse view and the
// assist mode: each acts (or does nothing) without a message.
TEST_F(CommandsFixture, EveryPageCommandActsInEachViewMode) {
    BookWithPages(2, 2);
    // An empty hook keeps the print command from opening a modal dialog that would hold up the
    // test.
    window->runPrintDialog = [](const QString&) {};
    // The colour button comes last, after the other colour modes, so each pass should leave the
    // page in colour; the ColorMode of 1 at the end relies on this order.
    const int commands[] = {IdPreviousPage, IdNextPage, IdZoomIn,   IdZoomOut,   IdFit,           IdActualSize,
                            IdRotateLeft,   IdRotateRight, IdOcr,   IdPrint,     IdFlattenAgain,  IdColourMode,
                            IdGreyMode,     IdBlackWhiteMode, IdRemoveBackgroundMode, IdWhitePaperSealMode, IdColourMode};
    const auto clickAll = [&](int expectedMode) {
        for (int id : commands) {
            Click(id);
            // Checked after each click, so a failure names the control that changed the view.
            EXPECT_EQ(window->ViewModeValue(), expectedMode) << "control " << id;
        }
    };
    clickAll(ViewBrowse);
    window->EnterAssistMode();
    clickAll(ViewAssist);
    // Two steps lead back from the assist mode: the first close returns to the browse view, the
    // second to the scan view.
    window->OnCloseButton();
    window->OnCloseButton();
    ASSERT_EQ(window->ViewModeValue(), ViewScan);
    clickAll(ViewScan);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Current()->ColorMode, 1);
    // Each pass turns the page once left and once right. A single turn lost in one of the views
    // would leave the half at 200 x 300.
    EXPECT_EQ(SizeOf(Left()), cv::Size(300, 200)) << "three left turns and three right turns";
}

// The edit tool buttons open the editor's tools on the page shown, and nothing without one.
TEST_F(CommandsFixture, EditToolButtonsOpenTheEditorsToolsOnlyOverAPage) {
    window->OnHome();
    for (int id : {IdPen, IdCrop, IdFreeRotate, IdSource}) Click(id);
    // Without a page, the pen and source buttons must leave the pen panel and the source view
    // closed.
    EXPECT_FALSE(window->Editor()->PenPanel()->isVisible());
    EXPECT_FALSE(window->Preview()->SourceViewShown());

    BookWithPages(1, 0);
    // Selects a view first, since the tool has to know which half it works on.
    window->Editor()->OnViewClicked(CDlg_ImgPreview::ViewLeft);  // as a click on the left page
    Click(IdPen);
    EXPECT_TRUE(window->Editor()->PenPanel()->isVisible());
    Click(IdPen);  // a second press ends the tool
    EXPECT_FALSE(window->Editor()->PenPanel()->isVisible());
    Click(IdSource);
    EXPECT_TRUE(window->Preview()->SourceViewShown());
    // The source view gets the file named by PageSourcePath, while the two page views keep their
    // own halves.
    EXPECT_EQ(window->Preview()->RecordedPath(CDlg_ImgPreview::ViewSource), PageSourcePath(folder, Current()->path));
    Click(IdSource);
    EXPECT_FALSE(window->Preview()->SourceViewShown());
    EXPECT_TRUE(messages.isEmpty());
}

// A double click on a page view shows that page alone (mode 6); another shows both again.
TEST_F(CommandsFixture, DoubleClickTogglesSinglePageViewing) {
    // Posts the message a PageView sends on a real double click, then runs the event loop so that
    // it is handled before the next check.
    const auto doubleClick = [&](int view) {
        QCoreApplication::postEvent(window->Preview(), new AppMessageEvent(MsgViewDoubleClicked, quintptr(view)));
        QCoreApplication::processEvents();
    };
    window->OnHome();
    doubleClick(CDlg_ImgPreview::ViewRight);  // no page: nothing changes
    EXPECT_EQ(window->ViewModeValue(), ViewBrowse);

    BookWithPages(1, 0);
    doubleClick(CDlg_ImgPreview::ViewRight);
    EXPECT_EQ(window->ViewModeValue(), ViewSingleSide);
    EXPECT_TRUE(window->Preview()->ViewShown(CDlg_ImgPreview::ViewRight));
    EXPECT_FALSE(window->Preview()->ViewShown(CDlg_ImgPreview::ViewLeft));
    // The same double click toggles back. The left page returns, and the source view, which was
    // not open before, stays closed.
    doubleClick(CDlg_ImgPreview::ViewRight);
    EXPECT_EQ(window->ViewModeValue(), ViewBrowse);
    EXPECT_TRUE(window->Preview()->ViewShown(CDlg_ImgPreview::ViewLeft));
    EXPECT_FALSE(window->Preview()->ViewShown(CDlg_ImgPreview::ViewSource));

    window->EnterAssistMode();  // not in the assist mode
    doubleClick(CDlg_ImgPreview::ViewLeft);
    EXPECT_EQ(window->ViewModeValue(), ViewAssist);
}

// Start scan from a page shown alone with a tool open: the tool closes, both pages return.
TEST_F(CommandsFixture, StartScanClosesTheToolsAndEndsSinglePageViewing) {
    BookWithPages(1, 0);
    window->ToggleSinglePageView(CDlg_ImgPreview::ViewLeft);
    ASSERT_EQ(window->ViewModeValue(), ViewSingleSide);
    // The view is selected after the switch to a single page, so the pen opens on the page shown
    // alone.
    window->Editor()->OnViewClicked(CDlg_ImgPreview::ViewLeft);
    Click(IdPen);
    ASSERT_TRUE(window->Editor()->PenPanel()->isVisible());
    window->OnStartScan();
    EXPECT_FALSE(window->Editor()->PenPanel()->isVisible());
    // The right page was hidden by the single-page view of the left one, so its return shows that
    // this view has ended.
    EXPECT_TRUE(window->Preview()->ViewShown(CDlg_ImgPreview::ViewRight));
    EXPECT_EQ(window->ViewModeValue(), ViewScan);
}

// The batch panel beside the preview gives way to an editing mode and comes back after
// it, but never into a view that does not show it.
TEST_F(CommandsFixture, AnEditingModeHidesTheBatchPanelUntilItEnds) {
    BookWithPages(1, 0);
    QWidget* batch = window->BatchPanel();
    // isHidden() reports the panel's own state, whereas isVisible() would also depend on its
    // parent windows.
    ASSERT_FALSE(batch->isHidden());
    window->Editor()->OnViewClicked(CDlg_ImgPreview::ViewLeft);
    Click(IdCrop);
    ASSERT_TRUE(window->Editor()->CropPanel()->isVisible());
    EXPECT_TRUE(batch->isHidden());
    Click(IdCrop);  // the second press ends the mode
    EXPECT_FALSE(batch->isHidden());

    window->Editor()->OpenTool(CDlg_Assist::IdWatermark);
    EXPECT_TRUE(batch->isHidden());
    // OpenTool toggles: a second call for the same tool closes it, just as a second press of a
    // toolbar button does.
    window->Editor()->OpenTool(CDlg_Assist::IdWatermark);  // closes it
    EXPECT_FALSE(batch->isHidden());

    window->EnterAssistMode();
    ASSERT_TRUE(batch->isHidden());
    window->Editor()->OnViewClicked(CDlg_ImgPreview::ViewLeft);
    // Opening and closing a tool would bring the panel back in the browse view. Here it must stay
    // hidden until LeaveAssistMode restores it.
    Click(IdPen);
    Click(IdPen);
    EXPECT_TRUE(batch->isHidden()) << "the assist mode has no batch panel";
    window->LeaveAssistMode();
    EXPECT_FALSE(batch->isHidden());
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
