// The page list window over a small library: buttons by page count and order-adjust
// mode, ticking with the replace queue, deleting with confirmation, moving at the ends,
// the context menu's greying, and the operator told when files stand in the way.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QImage>
#include <QMutex>
#include <QThread>

#include "controls/host/main_window_host.h"
#include "jobs/runner/job_context.h"
#include "jobs/ui/dlg_waitting.h"
#include "pipeline/capture/still_handover.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/flat_placeholders.h"
#include "pipeline/flow/page_pipeline.h"
#include "controls/listbox/list_box.h"
#include "core/base/app_message.h"
#include "core/texts/language_refresh.h"
#include "library/model/app_model.h"
#include "library/paths/page_paths.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

namespace qm {
namespace {

// The main window's services, recorded.
struct StandInHost : MainWindowHost {
    AppModel model;
    ViewState state;
    LanguageRefreshList refresh;
    QStringList messages;  // "title|text"
    // What the operator answers to every message: true agrees to a deletion or a flattening, false
    // declines it.
    bool answer = true;
    int saves = 0;
    int captureMode = 3;
    BookNode* selected = nullptr;
    bool pageTools = false;
    bool startScan = false;
    int colourCode = 0;
    // Stays at -1 until the list calls EnableAssist, so a test can tell "never called" from a real
    // type.
    int assist = -1;

    AppModel& Model() override { return model; }
    const ViewState& State() const override { return state; }
    // Counts the call and really saves, so a test can load the library again from disk and compare
    // it.
    bool SaveModel() override {
        ++saves;
        return model.SaveModel();
    }
    bool ShowMessage(const QString& title, const QString& text, bool) override {
        messages << title + "|" + text;
        return answer;
    }
    bool EnsureBookSelected() override { return selected != nullptr; }
    bool EnterScanView() override { return true; }
    void EnterBrowseView() override {}
    void ShowPageTools(bool show) override { pageTools = show; }
    void ShowColourCode(int code) override { colourCode = code; }
    LanguageRefreshList& LanguageRefresh() override { return refresh; }
    void EnableAssist(int processType) override { assist = processType; }
    void ShowStartScan(bool show) override { startScan = show; }
    void SetViewMode(int mode) override { state.viewMode = mode; }
    int ChosenCaptureMode() const override { return captureMode; }
    BookNode* SelectedTreeNode() const override { return selected; }
    void CaptureRequest(int) override {}
    // Nobody receives stills through the host here; the camera test posts its event straight to
    // the list.
    QObject* StillReceiver() override { return nullptr; }
    QString SelectedBookFolder() const override { return {}; }
    void LeaveScanView() override {}
    void SetImageMergeFlag(bool on) override { state.imageMergeFlag = on; }
    bool AppendFileToSelectedBook(const QString&) override { return false; }
};

// Members are destroyed from the last to the first, so the list goes before the preview and the
// host it was given, and the temporary folder goes last. Keep this order when adding members.
struct FileListTest : ::testing::Test {
    QTemporaryDir tmp;
    StandInHost host;
    std::unique_ptr<CDlg_ImgPreview> preview;
    std::unique_ptr<CDlg_FileList> list;
    BookNode* book = nullptr;

    // Settings and pages both go into the temporary folder. The view starts in browse mode, to
    // which the job tests expect it to return.
    void SetUp() override {
        host.model.Load(tmp.path() + "/Config.xml");
        host.model.settings.OutputDir = tmp.path() + "/lib/";
        host.state.viewMode = ViewBrowse;
        host.state.browseFlag = true;
    }
    // Makes a root, a category and a book, with three files for each page. The creation time "t2"
    // is how the camera test finds the book again after reloading.
    void Build(int pages) {
        BookTree& tree = host.model.tree;
        BookNode* root = tree.CreateNode("Root", NodeRoot, nullptr, "t0");
        BookNode* category = tree.CreateNode("Cat", NodeCategory, root, "t1");
        book = tree.CreateNode("Book", NodeBook, category, "t2");
        for (int i = 0; i < pages; ++i) {
            PageRecord* page = tree.AddImage(QString::asprintf("p%02d.jpg", i), book, "Book", true, false, false, 0, 1, 0, 0);
            for (const QString& path : {PageSourcePath(Folder(), page->path),
                                        PageProcessedPath(Folder(), page->path, PageSide::Left),
                                        PageProcessedPath(Folder(), page->path, PageSide::Right)}) {
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // Each file contains its own name, so a test can see which file lies under a path
                // after renames. These are not pictures; tests that need real ones overwrite them.
                file.write(QFileInfo(path).fileName().toUtf8());
            }
        }
        host.selected = book;
        preview = std::make_unique<CDlg_ImgPreview>();
        list = std::make_unique<CDlg_FileList>(host);
        // Answers the import options without opening a dialog, and counts how often they were
        // asked for.
        list->confirmLoadOptions = [this] {
            ++loadOptionsShown;
            return loadOptionsAccepted;
        };
        // The preview is attached before the book is set, because setting the book already selects
        // a page that the list may have to show.
        list->SetPreview(preview.get());
        list->resize(290, 700);
        list->show();
        list->SetBook(book);
    }
    int loadOptionsShown = 0;
    bool loadOptionsAccepted = true;
    QString Folder() const { return host.model.tree.NodeFolderPath(book); }
    QString Text(const char* section, const char* key) const {
        return host.model.texts.Text(QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // Delivers the message before it returns, so the effects can be checked on the next line. The
    // event queue owns the event and deletes it. The record travels as a bare address.
    void Post(AppMessage message, PageRecord* page) {
        QCoreApplication::postEvent(list.get(), new AppMessageEvent(message, quintptr(page)));
        QCoreApplication::sendPostedEvents(list.get());
    }
    // isHidden asks about the button's own state, so the answer does not depend on its parents
    // being on screen. A button that does not exist counts as not visible.
    bool Visible(int id) const { return list->Button(id) && !list->Button(id)->isHidden(); }
    QStringList Names() const {
        QStringList names;
        for (const auto& page : book->pages) names << page->baseName();
        return names;
    }
};

TEST_F(FileListTest, AnEmptyBookHidesThePageButtonsAndGreysTheMenu) {
    Build(0);
    for (int id : {CDlg_FileList::IdCheck, CDlg_FileList::IdDelete, CDlg_FileList::IdOrderAdjust,
                   CDlg_FileList::IdExport, CDlg_FileList::IdExportAll, CDlg_FileList::IdExportPart})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_TRUE(Visible(CDlg_FileList::IdLoadFiles));
    const auto items = list->MenuFor(nullptr);
    ASSERT_EQ(items.size(), 7u);
    // An empty book leaves import as the one enabled command, since the others need a page.
    for (const auto& item : items) EXPECT_EQ(item.enabled, item.command == CDlg_FileList::CmdImportImage) << item.command;
}

TEST_F(FileListTest, SelectingABookSelectsItsLastPageAndARowClickShowsThePage) {
    Build(3);
    EXPECT_EQ(list->CurrentPage(), book->pages[2].get());
    EXPECT_TRUE(Visible(CDlg_FileList::IdCheck));
    EXPECT_TRUE(Visible(CDlg_FileList::IdOrderAdjust));
    // These two values should reach the host on the click: the colour code as 3 and the assist
    // type as 2.
    book->pages[0]->ColorMode = 3;
    book->pages[0]->ScanPaperType = 2;
    list->List()->SelectRow(0);
    Post(MsgRowClicked, book->pages[0].get());
    EXPECT_EQ(list->CurrentPage(), book->pages[0].get());
    EXPECT_EQ(list->CurrentPageId(), book->pages[0]->id);
    EXPECT_EQ(preview->RecordedPath(CDlg_ImgPreview::ViewLeft), PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Left));
    EXPECT_EQ(preview->View(CDlg_ImgPreview::ViewRight)->ImagePath(),
              PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Right));
    EXPECT_TRUE(preview->View(CDlg_ImgPreview::ViewSource)->ImagePath().isEmpty());
    EXPECT_EQ(host.colourCode, 3);
    EXPECT_EQ(host.assist, 2);
}

// A row message may arrive after its record was deleted. The list has to look the address up among
// the book's pages before using it, so a record outside the book changes nothing and brings up no
// question.
TEST_F(FileListTest, AMessageForARecordThatIsGoneIsIgnored) {
    Build(2);
    PageRecord gone;
    Post(MsgRowClicked, &gone);
    Post(MsgRowDeleteClicked, &gone);
    EXPECT_EQ(book->pages.size(), 2u);
    EXPECT_TRUE(host.messages.isEmpty());
}

// CheckAllState says what the check button will do next. It is true while a page is still
// unticked, and turns false once the third tick completes the set. Pressing the button twice then
// clears all ticks and sets them again.
TEST_F(FileListTest, TickingFollowsTheCheckButtonAndFillsTheReplaceQueue) {
    Build(3);
    host.captureMode = 1;  // Replace
    list->List()->SelectRow(1);
    Post(MsgRowCheckClicked, book->pages[1].get());
    EXPECT_TRUE(book->pages[1]->ticked);
    // In replace mode a tick also queues the selected row, here row 1 as the text "1".
    EXPECT_EQ(list->Model().ReplacePositions(), QStringList{"1"});
    EXPECT_TRUE(list->CheckAllState());
    for (int row : {0, 2}) {
        list->List()->SelectRow(row);
        Post(MsgRowCheckClicked, book->pages[size_t(row)].get());
    }
    EXPECT_FALSE(list->CheckAllState());  // every page ticked: the button unticks next
    EXPECT_EQ(list->Button(CDlg_FileList::IdCheck)->toolTip(), Text("Tooltip", "ChooseNone"));
    list->OnButton(CDlg_FileList::IdCheck);
    EXPECT_FALSE(list->Model().AnyTicked());
    EXPECT_TRUE(list->CheckAllState());
    list->OnButton(CDlg_FileList::IdCheck);
    EXPECT_TRUE(list->Model().AllTicked());

    // Replace mode with no page selected: the tick still toggles, the operator is told.
    SelectRow(list->Model().Rows(), -1);
    // Every page was ticked above, so this click takes the tick off page 0 and the next one puts
    // it back; the notice is looked for after both.
    Post(MsgRowCheckClicked, book->pages[0].get());
    EXPECT_FALSE(book->pages[0]->ticked);
    Post(MsgRowCheckClicked, book->pages[0].get());
    EXPECT_TRUE(host.messages.contains(Text("MessageBox", "Tooltip") + "|" + Text("MessageBox", "NoImageSelected")));
}

TEST_F(FileListTest, DeletingAPageAsksThenRemovesFilesAndSaves) {
    Build(3);
    const QString source = PageSourcePath(Folder(), book->pages[2]->path);
    // A refusal must leave the pages alone after exactly one question. The same click is then
    // repeated with consent.
    host.answer = false;
    Post(MsgRowDeleteClicked, book->pages[2].get());
    EXPECT_EQ(book->pages.size(), 3u);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(Text("MessageBox", "Warning") + "|" + Text("MessageBox", "Remove_Tooltip")));
    host.answer = true;
    const int saves = host.saves;
    Post(MsgRowDeleteClicked, book->pages[2].get());
    EXPECT_EQ(Names(), (QStringList{"p00", "p01"}));
    EXPECT_FALSE(QFileInfo::exists(source));
    // The deleted page was the last of three, so the selection falls back to p01, the new last
    // page.
    EXPECT_EQ(list->CurrentPage(), book->pages[1].get());
    EXPECT_GT(host.saves, saves);
}

// An empty book has no current page, shown by the id -1. The window then offers to start scanning
// and takes away the page tools and the check button, which have nothing to act on.
TEST_F(FileListTest, DeletingTheOnlyPageEmptiesTheViewAndShowsStartScan) {
    Build(1);
    book->scrollPosition = 50;
    Post(MsgRowDeleteClicked, book->pages[0].get());
    EXPECT_TRUE(book->pages.empty());
    EXPECT_EQ(list->CurrentPageId(), -1);
    EXPECT_EQ(book->scrollPosition, 0);
    EXPECT_TRUE(host.startScan);
    EXPECT_FALSE(host.pageTools);
    EXPECT_FALSE(Visible(CDlg_FileList::IdCheck));
}

TEST_F(FileListTest, AFileThatCannotBeRemovedKeepsThePageAndTellsTheOperator) {
    Build(2);
    PageRecord* page = book->pages[0].get();
    const QString left = PageProcessedPath(Folder(), page->path, PageSide::Left);
    // A folder sitting where the file would be set aside blocks the delete for any user.
    QDir().mkpath(FileTransaction::AsideName(left) + "/blocker");
    Post(MsgRowDeleteClicked, page);
    EXPECT_EQ(book->pages.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(PageSourcePath(Folder(), page->path)));
    // The first message is the question and the second the failure report. The latter must contain
    // the path, so that the operator knows which file to free.
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_TRUE(host.messages[1].contains(left));
}

TEST_F(FileListTest, DeletingTickedPagesNeedsATickAndConfirmation) {
    Build(7);
    // Nothing is ticked yet, so the list tells the operator and does not ask for confirmation. The
    // exact comparison shows that this was the single message.
    list->OnButton(CDlg_FileList::IdDelete);
    EXPECT_EQ(host.messages, QStringList{Text("MessageBox", "Tooltip") + "|" + Text("MessageBox", "NoExportImageSelected")});
    book->pages[1]->ticked = true;
    book->pages[4]->ticked = true;
    list->OnButton(CDlg_FileList::IdDelete);
    EXPECT_EQ(Names(), (QStringList{"p00", "p02", "p03", "p05", "p06"}));
    // Pages p01 and p04 are deleted. The page before the last deleted one is p03, and the list's
    // selection and the current page must both be on it.
    EXPECT_EQ(list->CurrentPage()->baseName(), "p03");
    EXPECT_EQ(list->List()->SelectedPage(), list->CurrentPage());
}

TEST_F(FileListTest, MovingAtTheEndsChangesNothingAndSaysSo) {
    Build(3);
    list->List()->SelectRow(0);
    Post(MsgRowClicked, book->pages[0].get());
    list->OnButton(CDlg_FileList::IdMoveUp);
    list->OnButton(CDlg_FileList::IdMoveTop);
    EXPECT_EQ(Names(), (QStringList{"p00", "p01", "p02"}));
    // Both buttons were refused on row 0, and each refusal gives its own message.
    EXPECT_EQ(host.messages.size(), 2);
    EXPECT_TRUE(host.messages[0].endsWith(Text("MessageBox", "FirstImageYet")));
    // A page shown in the preview stays shown when nothing moved.
    EXPECT_FALSE(preview->View(CDlg_ImgPreview::ViewLeft)->ImagePath().isEmpty());

    book->pages[0]->ticked = true;
    // A move that succeeds takes p00 with its tick to the end. The list scrolls as far down as it
    // goes, so the moved page stays in sight.
    list->OnButton(CDlg_FileList::IdMoveBottom);
    EXPECT_EQ(Names(), (QStringList{"p01", "p02", "p00"}));
    EXPECT_TRUE(book->pages[2]->ticked);
    EXPECT_EQ(list->List()->ScrollOffset(), list->List()->Geometry().MaxOffset());
}

// The mode exchanges two sets of buttons and hides the check boxes. It is stored as the text "1"
// or "0" at each switch, so the setting matches what is on screen.
TEST_F(FileListTest, OrderAdjustSwapsTheButtonsAndIsStored) {
    Build(2);
    list->OnButton(CDlg_FileList::IdOrderAdjust);
    EXPECT_TRUE(list->OrderAdjustOn());
    EXPECT_EQ(host.model.settings.OrderAdjust, "1");
    for (int id : {CDlg_FileList::IdMoveTop, CDlg_FileList::IdMoveUp, CDlg_FileList::IdMoveDown, CDlg_FileList::IdMoveBottom})
        EXPECT_TRUE(Visible(id));
    for (int id : {CDlg_FileList::IdCheck, CDlg_FileList::IdDelete, CDlg_FileList::IdExport, CDlg_FileList::IdLoadFiles})
        EXPECT_FALSE(Visible(id));
    EXPECT_FALSE(list->List()->ShowsCheckBoxes());
    list->OnButton(CDlg_FileList::IdOrderAdjust);
    EXPECT_EQ(host.model.settings.OrderAdjust, "0");
    EXPECT_TRUE(list->List()->ShowsCheckBoxes());
    EXPECT_TRUE(Visible(CDlg_FileList::IdCheck));
}

TEST_F(FileListTest, TheContextMenuOffersHalfDeletionForDoublePagesOnly) {
    Build(2);
    book->pages[1]->ScanPaperType = 1;
    // A double page gets ten menu entries, a page with ScanPaperType 1 the seven common ones.
    EXPECT_EQ(list->MenuFor(book->pages[0].get()).size(), 10u);
    EXPECT_EQ(list->MenuFor(book->pages[1].get()).size(), 7u);
    // While the preview's tool strip is open, the last two entries stay in the menu but are
    // greyed.
    preview->ShowToolStrip(true);
    const auto busy = list->MenuFor(book->pages[0].get());
    EXPECT_FALSE(busy[8].enabled);
    EXPECT_FALSE(busy[9].enabled);

    // The chosen command runs on the page under the cursor.
    preview->ShowToolStrip(false);
    // Returns the choice without opening a menu, so the click below runs straight on to the
    // command.
    list->runMenu = [](const std::vector<CDlg_FileList::MenuItem>&, QPoint) { return int(CDlg_FileList::CmdDeleteLeft); };
    Post(MsgRowContextMenu, book->pages[0].get());
    EXPECT_EQ(book->pages[0]->ScanPaperType, 1);
    QFile left(PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Left));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    // The right half has taken the left name, as its content shows.
    EXPECT_EQ(left.readAll(), QByteArray("p00_right.jpg"));
}

TEST_F(FileListTest, TheBarcodeReportAppendsXlsAndSaysWhenNoCodeIsFound) {
    Build(1);
    book->pages[0]->ticked = true;
    // A plain file where the report's folder would be: no report could be created below it. The
    // path is still completed with ".xls", and the single message is about the missing code.
    QFile blocker(tmp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    list->chooseReportPath = [this] { return tmp.path() + "/file/report"; };
    list->OnCommand(CDlg_FileList::CmdBarcode);
    EXPECT_EQ(list->ReportPath(), tmp.path() + "/file/report.xls");
    // The source file holds no picture: no code is found, and nothing is written.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], Text("MessageBox", "Tooltip") + "|" + Text("MessageBox", "BarcodeIdentificationFailure"));
}

TEST_F(FileListTest, DoubleClickOpensTheProcessedFilesThatExist) {
    Build(1);
    QStringList opened;
    list->openFile = [&](const QString& path) { opened << path; };
    list->List()->SelectRow(0);
    // The message carries no record, so the page has to come from the selected row.
    Post(MsgRowDoubleClicked, nullptr);
    EXPECT_EQ(opened, (QStringList{PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Left),
                                   PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Right)}));
    opened.clear();
    // With the right half gone, just the left one is opened; the missing file is left out and not
    // passed on.
    QFile::remove(PageProcessedPath(Folder(), book->pages[0]->path, PageSide::Right));
    Post(MsgRowDoubleClicked, nullptr);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(FileListTest, ScrollOffsetsAreRememberedForTheBook) {
    Build(2);
    // For this message the value is a plain number and not the address of a record, so it must not
    // be looked up among the pages.
    QCoreApplication::postEvent(list.get(), new AppMessageEvent(MsgScrollOffset, 340));
    QCoreApplication::sendPostedEvents(list.get());
    EXPECT_EQ(book->scrollPosition, 340);
}

// Watches a job window: records every progress text and presses Esc when the job
// reaches `cancelAt` (the job waits until the press was handled).
struct JobWatch {
    // Progress texts can come from the job's thread while the test reads them from its own, so
    // both sides take this lock before touching texts.
    QMutex mutex;
    QStringList texts;
    QString cancelAt;

    // The job's window does not exist until the job starts, so the watch is hung on a hook that
    // receives each new window. Attach before pressing the button, and keep the watch alive until
    // the job is over, since the callbacks hold its address.
    void Attach(CDlg_FileList& list) {
        list.prepareJobWindow = [this](CDlg_Waitting& window) {
            window.Context().SetTextObserver([this, &window](const QString& text) {
                {
                    // The lock ends with this inner block, before the press. If cancelling sets a
                    // text, the observer runs again on the window's thread and needs the lock;
                    // holding it here while waiting for that thread would stop both for good.
                    QMutexLocker lock(&mutex);
                    texts << text;
                }
                // The blocking call waits for the window's thread to run the press. Made from that
                // same thread it would wait for itself forever, hence the thread check.
                if (text == cancelAt && QThread::currentThread() != window.thread())
                    QMetaObject::invokeMethod(&window, [&window] { window.OnCancelButton(); },
                                              Qt::BlockingQueuedConnection);
            });
        };
    }
};

// Makes the folder if needed and writes a 400 x 300 JPEG, whatever the name's suffix. It returns
// the path, so it can be used directly in a list of files.
QString WritePicture(const QString& path, QColor colour) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "JPG")) << path.toStdString();
    return path;
}

// What one import run should lead to, shared by the cancelled run and the complete one.
struct ImportCase {
    QString cancelAt;  // the progress at which Esc is pressed ("" never)
    int pagesAdded;
    bool brokenFileReported;
};

// Loads five files, the fourth no picture, through the load-files job.
void RunImport(FileListTest& t, const ImportCase& c) {
    t.Build(0);
    QStringList files;
    for (int i = 0; i < 5; ++i) files << WritePicture(t.tmp.path() + QString::asprintf("/in/%d.jpg", i), Qt::darkGreen);
    // The file at index 3 is emptied and overwritten with text. It is closed before the job
    // starts, so that the job reads the finished content.
    QFile broken(files[3]);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    t.list->chooseFiles = [&] { return files; };
    JobWatch watch;
    watch.cancelAt = c.cancelAt;
    watch.Attach(*t.list);

    t.list->OnButton(CDlg_FileList::IdLoadFiles);

    EXPECT_EQ(int(t.book->pages.size()), c.pagesAdded);
    EXPECT_EQ(t.list->PageCount(), c.pagesAdded);
    EXPECT_EQ(t.host.state.viewMode, ViewBrowse);  // the busy mode ends with the job
    QMutexLocker lock(&watch.mutex);
    ASSERT_GE(watch.texts.size(), 3);
    EXPECT_EQ(watch.texts.mid(0, 2), (QStringList{"1/5", "2/5"}));
    // Esc at "2/5" lets the second file finish but does not start a third, so two pages are added
    // and the exit text comes last. Without a cancel the count goes through to "5/5".
    if (!c.cancelAt.isEmpty()) {
        EXPECT_FALSE(watch.texts.contains("3/5"));
        EXPECT_EQ(watch.texts.last(), t.Text("WaittingDlg", "Exit"));
    } else {
        EXPECT_TRUE(watch.texts.contains("5/5"));
    }
    // The complete run adds four of five files and names the broken one in a single message. The
    // cancelled run ends before it reaches that file and so has nothing to report.
    ASSERT_EQ(t.host.messages.size(), c.brokenFileReported ? 1 : 0);
    if (c.brokenFileReported) {
        EXPECT_TRUE(t.host.messages[0].endsWith(files[3]));
    }
}

TEST_F(FileListTest, ImportingFilesStopsAtEscAfterTheFileInHand) { RunImport(*this, {"2/5", 2, false}); }

TEST_F(FileListTest, ImportingFilesRunsThroughAndNamesTheFileThatIsNoPicture) {
    RunImport(*this, {"", 4, true});
    EXPECT_EQ(loadOptionsShown, 1);  // the import options come before the files
}

// The options come before the file choice. If they are declined, the operator must not be asked
// for files at all, which the flag shows.
TEST_F(FileListTest, CancelledImportOptionsLoadNothing) {
    Build(0);
    loadOptionsAccepted = false;
    bool filesAsked = false;
    list->chooseFiles = [&] {
        filesAsked = true;
        return QStringList{WritePicture(tmp.path() + "/in/0.jpg", Qt::darkGreen)};
    };
    list->OnButton(CDlg_FileList::IdLoadFiles);
    EXPECT_EQ(loadOptionsShown, 1);
    EXPECT_FALSE(filesAsked);
    EXPECT_TRUE(book->pages.empty());
}

// Re-flattens a book of three pages: the first ticked and black-and-white, the second
// ticked but keeping its source, the third not ticked.
void RunReflatten(FileListTest& t, bool confirmed) {
    t.host.answer = confirmed;
    // Turns on the page number drawn into the thumbnails, which the red pixels at the end look
    // for.
    t.host.model.settings.AddPageIndex = "1";
    t.Build(3);
    PageRecord* coloured = t.book->pages[0].get();
    coloured->ticked = true;
    coloured->ColorMode = 3;
    coloured->PaperType = true;
    t.book->pages[1]->ticked = true;
    t.book->pages[1]->ScanPaperType = 2;
    t.book->pages[2]->ticked = false;
    QStringList flattened;
    VistrelFlatOptions options;
    // Takes the engine's place: it notes the source and the options and writes plain blue halves,
    // the right one only when a split is asked for. The blue makes the result easy to tell from a
    // grey page and from the red number.
    t.list->flattenEngine = [&](const QString& source, const QString& left, const QString& right,
                                const VistrelFlatOptions& o) {
        flattened << source;
        options = o;
        WritePicture(left, QColor(20, 60, 200));
        if (o.split) WritePicture(right, QColor(20, 60, 200));
        return 10;
    };
    JobWatch watch;
    watch.Attach(*t.list);

    t.list->OnButton(CDlg_FileList::IdFlatten);

    ASSERT_EQ(t.host.messages.size(), 1);  // the confirmation; no failure reported
    EXPECT_TRUE(t.host.messages[0].startsWith(t.Text("MessageBox", "Flat_Caption") + "|"));
    QMutexLocker lock(&watch.mutex);
    ASSERT_FALSE(watch.texts.isEmpty());
    // The job window did open, but its last text is the cancel text and the engine was not called
    // for any page.
    if (!confirmed) {
        EXPECT_TRUE(flattened.isEmpty());
        EXPECT_EQ(watch.texts.last(), t.Text("WaittingDlg", "Cancel"));
        return;
    }
    // Two pages are ticked, but the one with ScanPaperType 2 keeps its source and is left out. It
    // is not counted in the progress either, which therefore reads "1/1".
    EXPECT_EQ(flattened, QStringList{PageSourcePath(t.Folder(), coloured->path)});
    EXPECT_TRUE(options.removeFinger);
    EXPECT_TRUE(options.split);
    EXPECT_TRUE(watch.texts.contains("1/1"));
    const QString left = PageProcessedPath(t.Folder(), coloured->path, PageSide::Left);
    const QColor page = QImage(left).pixelColor(10, 10);
    // The blue written has 200 against 20 for red, a difference of 180; a grey page would have
    // nearly equal values. JPEG shifts colours a little, so the limit is set at 100.
    EXPECT_GT(page.blue() - page.red(), 100) << "the page kept its colours";
    const QImage thumb(PageThumbnailFilePath(t.Folder(), left));
    ASSERT_FALSE(thumb.isNull());
    // Counts clearly red pixels in the lower half of the thumbnail. The page there has a red value
    // of about 20, so pixels above 150 must come from the drawn number.
    int red = 0;
    for (int y = thumb.height() / 2; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x) {
            const QColor p = thumb.pixelColor(x, y);
            red += p.red() > 150 && p.green() < 100 && p.blue() < 100;
        }
    EXPECT_GT(red, 20) << "the thumbnail carries its number";
}

TEST_F(FileListTest, FlatteningAgainFlattensTheTickedPagesInTheirColoursWithNumberedThumbnails) {
    RunReflatten(*this, true);
}

TEST_F(FileListTest, FlatteningAgainCancelledAtTheQuestionTouchesNoPage) { RunReflatten(*this, false); }

// Only the ticked pages are changed and counted, hence "2/2" for a book of three. Row 0 is clicked
// first so that a page is current, and the host is then told that page's new type, 1.
TEST_F(FileListTest, PageKindIsSetOnTheTickedPagesByAJob) {
    Build(3);
    for (int i : {0, 2}) book->pages[size_t(i)]->ticked = true;
    book->pages[1]->ticked = false;
    list->List()->SelectRow(0);
    Post(MsgRowClicked, book->pages[0].get());
    JobWatch watch;
    watch.Attach(*list);
    const int savesBefore = host.saves;

    list->OnButton(CDlg_FileList::IdSinglePage);

    for (int i : {0, 2}) {
        EXPECT_FALSE(book->pages[size_t(i)]->PaperType);
        EXPECT_EQ(book->pages[size_t(i)]->ScanPaperType, 1);
    }
    EXPECT_EQ(book->pages[1]->ScanPaperType, 0);  // not ticked: unchanged
    EXPECT_GT(host.saves, savesBefore);
    EXPECT_EQ(host.assist, 1);
    QMutexLocker lock(&watch.mutex);
    EXPECT_TRUE(watch.texts.contains("2/2"));
    EXPECT_EQ(watch.texts.last(), Text("WaittingDlg", "Success"));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Halves a double page; the engine's contract without its cost.
bool Halves(const cv::Mat& photo, const VistrelFlatOptions& options, const std::string&, std::vector<cv::Mat>& pages) {
    // colRange only points into the photo's pixels, so each half is cloned to stand on its own.
    // With an odd width the second half gets the extra column.
    pages = {photo.colRange(0, photo.cols / 2).clone()};
    if (options.split) pages.push_back(photo.colRange(photo.cols / 2, photo.cols).clone());
    return true;
}

TEST_F(FileListTest, AStillFromTheCameraBecomesAFinishedPageWhileTheCameraWaits) {
    Build(1);
    list->captureFlattener = Halves;
    auto busy = std::make_shared<capture::StillBusyFlag>();
    // The flag is taken as the camera would take it. The event carries its release, so the flag is
    // freed when the list is finished with the still and not when the event has been delivered.
    ASSERT_TRUE(busy->TryAcquire());
    QImage still(480, 320, QImage::Format_BGR888);
    still.fill(QColor(200, 190, 180));
    QCoreApplication::postEvent(list.get(), new capture::StillHandoverEvent(MsgStillAppend, still, 300, 300, 3,
                                                                            capture::BusyRelease(busy)));
    QCoreApplication::sendPostedEvents(list.get());
    EXPECT_TRUE(busy->Busy()) << "the camera waits until the page is finished";
    QElapsedTimer clock;
    clock.start();
    // The loop must process events, because finishing the page needs this thread's event loop;
    // just sleeping could leave the flag taken until the minute is over.
    while (busy->Busy() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_FALSE(busy->Busy());
    ASSERT_EQ(book->pages.size(), 2u);
    PageRecord* page = book->pages[1].get();
    EXPECT_EQ(list->CurrentPage(), page);
    EXPECT_EQ(list->List()->SelectedPage(), page);
    const QString left = PageProcessedPath(Folder(), page->path, PageSide::Left);
    // The 480 pixel wide still is cut in two, so the left half is 240 x 320. It must be the
    // finished page and no longer the picture shown while loading.
    EXPECT_EQ(QImage(left).size(), QSize(240, 320));
    EXPECT_FALSE(HoldsLoadingPicture(left));
    EXPECT_EQ(preview->RecordedPath(CDlg_ImgPreview::ViewLeft), left);
    // The record was saved with its file on disk.
    AppModel reloaded;
    // A second model reads the saved file, which shows that the new record reached the disk and is
    // not just in memory.
    reloaded.Load(host.model.SettingsPath());
    BookNode* stored = reloaded.tree.FindByCreateTime("t2");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pages.size(), 2u);
}

TEST_F(FileListTest, FlatteningTheSelectedPageAgainRewritesItsHalves) {
    Build(2);
    list->captureFlattener = Halves;
    PageRecord* page = book->pages[0].get();
    // Build wrote text into the source file, so a real picture has to replace it before it can be
    // flattened. At 400 x 300 each half comes out as 200 x 300.
    WritePicture(PageSourcePath(Folder(), page->path), QColor(40, 90, 160));
    list->Model().SelectCurrent(0);
    EXPECT_EQ(list->FlattenSelectedAgain(), 0);
    EXPECT_EQ(QImage(PageProcessedPath(Folder(), page->path, PageSide::Right)).size(), QSize(200, 300));
    EXPECT_TRUE(host.messages.isEmpty());
    // The same page is refused with -1 once its type says that it keeps its source; before that it
    // returned 0.
    page->ScanPaperType = 2;
    EXPECT_EQ(list->FlattenSelectedAgain(), -1) << "a page that keeps its source is not flattened";
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Batch colour over three ticked pages, one of which has a damaged half: the others get
// the new code (files and records), the damaged one keeps its files and is named at the
// end, and the progress counts every page (skipped or failed too) in page order.
TEST_F(FileListTest, BatchColourChangesTheWritablePagesAndNamesTheOneItCouldNot) {
    Build(3);
    // All halves and sources become real pictures first, so that the one damaged below is the sole
    // reason for a failure.
    for (const auto& page : book->pages) {
        for (const PageSide side : {PageSide::Left, PageSide::Right}) {
            WritePicture(PageSourceHalfPath(Folder(), page->path, side), Qt::darkRed);
            WritePicture(PageProcessedPath(Folder(), page->path, side), Qt::darkRed);
        }
        WritePicture(PageSourcePath(Folder(), page->path), Qt::darkRed);
    }
    // Just the right source half of the middle page is damaged. Its left half could be converted,
    // but the page must change as a whole or not at all.
    const QString damaged = PageSourceHalfPath(Folder(), book->pages[1]->path, PageSide::Right);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no picture");
    }
    // The bytes are kept from before the job, so that the comparison afterwards notices even a
    // rewrite of the same picture.
    const QByteArray keptLeft = [&] {
        QFile file(PageProcessedPath(Folder(), book->pages[1]->path, PageSide::Left));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    list->OnButton(CDlg_FileList::IdCheck);
    ASSERT_TRUE(list->Model().AllTicked());
    JobWatch watch;
    watch.Attach(*list);
    JobRequest request = JobRequest::Mode(JobModeBatchColour);
    request.JobColourCode = 2;

    list->RunBatchJob(request);

    EXPECT_EQ(book->pages[0]->ColorMode, 2);
    // Code 1 is what the page had before the job. The record must not claim the new colour while
    // its files still have the old one.
    EXPECT_EQ(book->pages[1]->ColorMode, 1);
    EXPECT_EQ(book->pages[2]->ColorMode, 2);
    EXPECT_EQ(host.state.viewMode, ViewBrowse);
    QFile left(PageProcessedPath(Folder(), book->pages[1]->path, PageSide::Left));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), keptLeft);
    // Colour code 2 writes grey files; the third page shows that the job went on after the failure
    // of the second.
    EXPECT_EQ(QImage(PageProcessedPath(Folder(), book->pages[2]->path, PageSide::Left)).format(),
              QImage::Format_Grayscale8);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(book->pages[1]->path)) << host.messages[0].toStdString();
    QMutexLocker lock(&watch.mutex);
    // Pages run two at a time, so the count may skip ahead, but it only grows and ends at 3/3.
    ASSERT_FALSE(watch.texts.isEmpty());
    EXPECT_EQ(watch.texts.last(), "3/3");
    // Comparing the texts works because the counts have one digit: "1/3" sorts before "2/3". With
    // ten pages or more, "10/10" would sort before "2/10". The strict comparison also rules out a
    // repeated count.
    for (int i = 1; i < watch.texts.size(); ++i) EXPECT_LT(watch.texts[i - 1], watch.texts[i]);
    // Three pages with two halves each give six files: the failed page is still ticked and still
    // counted.
    EXPECT_EQ(list->TickedHalfFiles().size(), 6);
}

}  // namespace
}  // namespace qm
