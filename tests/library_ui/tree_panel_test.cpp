/*
 * Drives CDlg_tree through its selection, commands, label editor, mouse drag and folder import,
 * and compares the tree items, the model, the folders on disk and the saved settings file. A
 * typical test builds the nodes first, calls Build, selects a node and then runs a command, since
 * commands act on the current selection. Creating or importing moves that selection, which is why
 * loops select their start node again. The message lists add up until a test clears them, so a
 * check on their size covers everything since the last clear.
 */
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

#include "core/base/app_message.h"
#include "controls/tree_scroll_bar.h"
#include "tree_panel_fixture.h"

using namespace qm;
using qm::test::TreePanelFixture;

namespace {

// The iterator visits a parent before its children and includes collapsed items, so the list gives
// the full tree in display order.
QStringList ItemLabels(const CDlg_tree& panel) {
    QStringList labels;
    for (QTreeWidgetItemIterator it(panel.Tree()); *it; ++it) labels << (*it)->text(0);
    return labels;
}

// sendEvent delivers at once, so the effect can be checked on the next line. For a move, button is
// NoButton while buttons still holds the pressed one; for a release, buttons no longer contains
// it.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(TreePanelFixture, FillsOneItemPerNodeDepthFirstAndReselectsTheLastNode) {
    BookNode* history = Node("History", NodeCategory, Root());
    Node("Atlas", NodeBook, history);
    BookNode* maps = Node("Maps", NodeBook, history);
    Node("Part 1", NodeBook, maps);
    Node("Art", NodeCategory, Root());
    // The last selection is stored as a create time, not as a name, and must be set before Build
    // because the panel picks it up while initialising.
    model.settings.lastSelNode = maps->createTime;
    Build();

    EXPECT_TRUE(panel->IsReady());
    EXPECT_EQ(panel->ItemCount(), 6);
    // Part 1 comes before Art although Art is a direct child of the root: a branch is finished
    // before the next sibling starts.
    EXPECT_EQ(ItemLabels(*panel), (QStringList{"Books", "History", "Atlas", "Maps", "Part 1", "Art"}));
    EXPECT_EQ(panel->SelectedNode(), maps);
    EXPECT_EQ(panel->ItemOf(maps)->text(0), "Maps");
    EXPECT_EQ(panel->SelectedName(), "Maps");
    EXPECT_EQ(panel->SelectedParentName(), "History");
    EXPECT_EQ(panel->NodeFolder(), Library() + "Books/History/Maps/");
    EXPECT_EQ(panel->SourceFolder(), Library() + "Books/History/Maps/Source/");
    EXPECT_EQ(panel->ProcessedFolder(), Library() + "Books/History/Maps/Processed/");
    EXPECT_EQ(panel->LaserSourceFolder(), Library() + "Books/History/Maps/Source/LaserSource/");
    EXPECT_EQ(pageListBook, maps);  // the selection handling ran once at the start

    // An unknown create time leaves nothing selected, and NodeFolder then falls back to the
    // library folder itself.
    model.settings.lastSelNode = "no such node";
    panel->Reload();
    EXPECT_EQ(panel->SelectedNode(), nullptr);
    EXPECT_EQ(panel->NodeFolder(), Library());
}

TEST_F(TreePanelFixture, EmptyLibraryShowsNoItems) {
    Build();
    EXPECT_EQ(panel->ItemCount(), 0);
    EXPECT_EQ(panel->SelectedNode(), nullptr);
    // The field starts as false, so true proves that the panel asked for the start page without
    // any selection.
    EXPECT_TRUE(startScan);
}

TEST_F(TreePanelFixture, SelectionDrivesTheMainWindowByNodeKind) {
    BookNode* history = Node("History", NodeCategory, Root());
    BookNode* atlas = Node("Atlas", NodeBook, history);
    BookNode* empty = Node("Empty", NodeBook, history);
    Page(atlas, "a.jpg", 1, 0);
    Page(atlas, "b.jpg", 2, 0);
    Page(atlas, "c.jpg", 6, 2);
    Page(atlas, "d.jpg", 3, 1);
    // One file is removed from the middle and one from the end. Selecting the book drops both
    // records, so c.jpg becomes the last page.
    QFile::remove(model.tree.SourcePathFor(atlas, "b.jpg"));
    QFile::remove(model.tree.SourcePathFor(atlas, "d.jpg"));  // the last page is gone too
    Build();

    panel->SelectNode(atlas);
    ASSERT_EQ(atlas->pages.size(), 2u);
    EXPECT_EQ(atlas->pages[0]->baseName(), "a");
    EXPECT_EQ(atlas->pages[1]->baseName(), "c");
    EXPECT_EQ(pageListBook, atlas);
    EXPECT_TRUE(pageListVisible);
    EXPECT_TRUE(pageTools);
    EXPECT_TRUE(bottomPictureHidden);
    // The values come from the last page that is left: c.jpg was added with colour mode 6 and
    // process type 2. Had the record of d.jpg stayed in use, they would be 3 and 1.
    EXPECT_EQ(colourCode, 6);
    EXPECT_EQ(assistType, 2);
    const QString folder = Library() + "Books/History/Atlas/";
    // The page shown is given as three paths: the source, then the left and the right processed
    // picture, both named after the source's base name.
    EXPECT_EQ(pagePaths, (QStringList{folder + "Source/c.jpg", folder + "Processed/c_left.jpg",
                                      folder + "Processed/c_right.jpg"}));
    EXPECT_EQ(model.settings.lastSelNode, atlas->createTime);
    EXPECT_EQ(Reloaded()->tree.FindByCreateTime(atlas->createTime)->pages.size(), 2u);  // saved at once

    // A book without pages still shows the page list, but swaps the page tools for the start page.
    panel->SelectNode(empty);
    EXPECT_EQ(pageListBook, empty);
    EXPECT_FALSE(pageTools);
    EXPECT_TRUE(startScan);
    EXPECT_FALSE(bottomPictureHidden);

    // A category is remembered as the last selected node just like a book, although it has no page
    // list to show.
    panel->SelectNode(history);
    EXPECT_EQ(pageListBook, nullptr);
    EXPECT_FALSE(pageListVisible);
    EXPECT_EQ(model.settings.lastSelNode, history->createTime);

    // The root hides the page list and keeps the last selected node.
    panel->SelectNode(atlas);
    panel->SelectNode(Root());
    EXPECT_EQ(pageListBook, nullptr);
    EXPECT_FALSE(pageListVisible);
    EXPECT_FALSE(pageTools);
    EXPECT_FALSE(bottomPictureHidden);
    EXPECT_EQ(model.settings.lastSelNode, atlas->createTime);

    // An item without a node behaves like no selection.
    startScan = false;
    // The parent item takes ownership, so the test doesn't delete it. No BookNode belongs to this
    // item.
    auto* loose = new QTreeWidgetItem(panel->ItemOf(history), QStringList{"loose"});
    panel->Tree()->setCurrentItem(loose);
    EXPECT_EQ(panel->SelectedNode(), nullptr);
    EXPECT_TRUE(startScan);
    EXPECT_FALSE(pageListVisible);
    EXPECT_TRUE(CDlg_tree::MenuCommandsFor(panel->SelectedNode()).empty());
}

TEST_F(TreePanelFixture, ContextMenusOfferTheCommandsOfTheNodeKind) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* book = Node("Atlas", NodeBook, cat);
    // Categories and books share this list, whose order counts in the comparison. The root has a
    // shorter one, and a null node is allowed and gives an empty list.
    const std::vector<int> nodeMenu{1058, 0, 1043, 1044, 0, 1045, 0, 1109};
    EXPECT_EQ(CDlg_tree::MenuCommandsFor(Root()), (std::vector<int>{1041, 1045}));
    EXPECT_EQ(CDlg_tree::MenuCommandsFor(cat), nodeMenu);
    EXPECT_EQ(CDlg_tree::MenuCommandsFor(book), nodeMenu);
    EXPECT_TRUE(CDlg_tree::MenuCommandsFor(nullptr).empty());
}

TEST_F(TreePanelFixture, CreateCategoryNumbersTheDefaultNameAndSelectsTheNewBook) {
    Root();
    Build();
    QStringList created;
    for (int i = 0; i < 3; ++i) {
        // The command leaves the new book selected, so the root must be selected again before the
        // next round.
        panel->SelectNode(Root());
        panel->OnCommand(CDlg_tree::CmdCreateCategory);
        BookNode* book = panel->SelectedNode();
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->type, NodeBook);
        EXPECT_EQ(book->name, "Default Book");
        EXPECT_TRUE(panel->ItemOf(book->parent)->isExpanded());
        // The new book gets its folders on disk at once, not only when a first page arrives.
        EXPECT_TRUE(QFileInfo(model.tree.NodeFolderPath(book) + "Processed/PXThumbnail").isDir());
        created << book->parent->name;
    }
    EXPECT_EQ(created, (QStringList{"Default Category", "Default Category1", "Default Category2"}));
    // The root plus three categories with one book each: 1 + 3 * 2 = 7.
    EXPECT_EQ(panel->ItemCount(), 7);
    EXPECT_EQ(Reloaded()->tree.CategoryCount(), 3);
}

TEST_F(TreePanelFixture, CreateSubNodeNumbersTheNameAndStartsEditingIt) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* book = Node("Default Book", NodeBook, cat);
    Build();
    // The default name comes from the text table, so the test takes it from there and doesn't
    // depend on the language. An empty text would make the numbered names below meaningless.
    const QString folderWord = model.texts.Text("Wizard", "AddNewFolder");
    ASSERT_FALSE(folderWord.isEmpty());

    for (int i = 0; i < 2; ++i) {
        // Creating selects the new child; without this line the second folder would be created
        // inside the first one.
        panel->SelectNode(book);
        panel->OnCommand(CDlg_tree::CmdCreateSubNode);
    }
    EXPECT_EQ(ChildNames(book), (QStringList{folderWord, folderWord + "1"}));
    EXPECT_EQ(book->children[0]->type, NodeBook);
    EXPECT_TRUE(QFileInfo(model.tree.NodeFolderPath(book) + folderWord + "1").isDir());
    EXPECT_EQ(panel->SelectedName(), folderWord + "1");
    // Item views create the editor as a descendant of the tree, and findChild searches through all
    // levels, so a hit means that editing has started.
    EXPECT_NE(panel->Tree()->findChild<QLineEdit*>(), nullptr);  // the label editor is open

    panel->SelectNode(cat);
    panel->OnCommand(CDlg_tree::CmdCreateSubNode);
    // Under a category the default name is that of a book, not the folder word; beside the
    // existing Default Book the new one gets a 1.
    EXPECT_EQ(ChildNames(cat), (QStringList{"Default Book", "Default Book1"}));
}

TEST_F(TreePanelFixture, RenameMovesTheFolderOrKeepsEverythingOnFailure) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* atlas = Node("Atlas", NodeBook, cat);
    Node("Maps", NodeBook, cat);
    Page(atlas, "a.jpg");
    // This folder exists only on disk and has no node, so a check against the sibling names alone
    // would miss the clash.
    QDir().mkpath(Library() + "Books/History/Loose");
    Build();
    panel->SelectNode(atlas);

    // The text typed, the name expected afterwards, and whether the operator must be told.
    struct Case {
        QString text;
        QString nameAfter;
        bool message;
    };
    // An empty text cancels quietly. Loose is taken on disk, Maps is taken in both places, and the
    // names with a slash or two dots could point outside the parent folder. The valid rename comes
    // last because the cases before it expect the name to be Atlas still.
    const Case cases[] = {
        {"", "Atlas", false},       {"Loose", "Atlas", true}, {"Maps", "Atlas", true},
        {"a/b", "Atlas", true},     {"..", "Atlas", true},    {"World Atlas", "World Atlas", false},
    };
    for (const Case& c : cases) {
        messages.clear();
        panel->FinishRename(c.text);
        EXPECT_EQ(atlas->name, c.nameAfter) << c.text.toStdString();
        // The item label must go back together with the node name, or the tree would show a name
        // the model doesn't have.
        EXPECT_EQ(panel->SelectedName(), c.nameAfter) << c.text.toStdString();
        EXPECT_EQ(!messages.isEmpty(), c.message) << c.text.toStdString();
    }
    // The list is empty here, since the last case cleared it and then succeeded without a message.
    // The book, now World Atlas, is refused the taken name once more to check the exact text.
    panel->FinishRename("Loose");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Error|Fail To Rename");
    // The page file went along with the folder, and the old folder is gone rather than copied.
    EXPECT_TRUE(QFileInfo(Library() + "Books/History/World Atlas/Source/a.jpg").isFile());
    EXPECT_FALSE(QFileInfo::exists(Library() + "Books/History/Atlas"));
    EXPECT_EQ(atlas->pages.size(), 1u);  // the page is found in the moved folder
    EXPECT_EQ(Reloaded()->tree.FindByCreateTime(atlas->createTime)->name, "World Atlas");
}

TEST_F(TreePanelFixture, RenameThroughTheLabelEditor) {
    BookNode* cat = Node("History", NodeCategory, Root());
    Build();
    panel->show();
    panel->SelectNode(cat);
    panel->OnCommand(CDlg_tree::CmdRename);
    auto* editor = panel->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Geography");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the editor itself, where the item delegate watches for Return.
    QApplication::sendEvent(editor, &enter);
    // The delegate commits the text through a queued call, so the rename happens only once events
    // are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(cat->name, "Geography");
    EXPECT_TRUE(QFileInfo(Library() + "Books/Geography").isDir());
}

TEST_F(TreePanelFixture, TheRootLabelIsNotEditableAndFollowsTheLanguage) {
    Root();
    Build();
    QTreeWidgetItem* rootItem = panel->ItemOf(Root());
    // The flag keeps Qt from opening an editor on the root, which is why the rename command below
    // has no effect.
    EXPECT_FALSE(rootItem->flags() & Qt::ItemIsEditable);
    panel->SelectNode(Root());
    panel->OnCommand(CDlg_tree::CmdRename);
    EXPECT_EQ(panel->Tree()->findChild<QLineEdit*>(), nullptr);
    // A direct call goes round the item flag, so FinishRename has to refuse the root by itself.
    panel->FinishRename("Elsewhere");
    EXPECT_EQ(Root()->name, "Books");

    // The label is display only: the node keeps the name Books, which is also its folder name. An
    // empty label falls back to that name.
    panel->SetRootLabel(QStringLiteral("书籍列表"));
    EXPECT_EQ(rootItem->text(0), QStringLiteral("书籍列表"));
    panel->SetRootLabel("");
    EXPECT_EQ(rootItem->text(0), "Books");
    EXPECT_EQ(Root()->name, "Books");
}

TEST_F(TreePanelFixture, RemoveAsksAndDeletesNodeItemAndFolder) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* atlas = Node("Atlas", NodeBook, cat);
    Node("Maps", NodeBook, cat);
    Page(atlas, "a.jpg");
    Build();
    panel->SelectNode(atlas);

    // The message callback returns this value, so false stands for a "no" to the question, and the
    // node must stay.
    answer = false;
    panel->OnCommand(CDlg_tree::CmdRemove);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Warning|"));
    EXPECT_TRUE(messages[0].contains("Atlas\n"));
    EXPECT_EQ(ChildNames(cat), (QStringList{"Atlas", "Maps"}));

    answer = true;
    // The node behind atlas is destroyed by this call, so the checks that follow go by names and
    // paths and don't touch the pointer.
    panel->OnCommand(CDlg_tree::CmdRemove);
    EXPECT_EQ(ChildNames(cat), QStringList{"Maps"});
    EXPECT_EQ(ItemLabels(*panel), (QStringList{"Books", "History", "Maps"}));
    EXPECT_FALSE(QFileInfo::exists(Library() + "Books/History/Atlas"));
    EXPECT_TRUE(QFileInfo::exists(Library() + "Books/History/Maps"));
    // History is the root's only child, hence index 0. The lookup goes through the file to show
    // that the removal was saved.
    EXPECT_EQ(ChildNames(Reloaded()->tree.Root()->children[0].get()), QStringList{"Maps"});
}

TEST_F(TreePanelFixture, UnsafeNamesAreRefusedWithAMessage) {
    BookNode* cat = Node("History", NodeCategory, Root());
    Build();
    panel->SelectNode(cat);
    // The category's folder is Books/History, so "../Escape" would end up as Books/Escape. An
    // empty name is reported here, while an empty rename is silently ignored.
    for (const char* name : {"../Escape", "a/b", ".", "..", ""}) {
        messages.clear();
        EXPECT_EQ(panel->AddChildToSelected(name, true), nullptr) << name;
        EXPECT_EQ(messages.size(), 1) << name;
    }
    EXPECT_TRUE(cat->children.empty());
    // The root and the category: no item was left behind by a refused name.
    EXPECT_EQ(panel->ItemCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(Library() + "Books/Escape"));
}

// The index is saved without the node while its folder still exists; a failed save
// deletes nothing and says so.
TEST_F(TreePanelFixture, RemoveSavesTheIndexBeforeDeletingTheFolder) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* atlas = Node("Atlas", NodeBook, cat);
    BookNode* maps = Node("Maps", NodeBook, cat);
    Page(atlas, "a.jpg");
    Page(maps, "m.jpg");
    Build();
    // Path and create time are kept as strings because they are needed after the node has been
    // removed.
    const QString atlasPage = Library() + "Books/History/Atlas/Source/a.jpg";
    const QString atlasTime = atlas->createTime;  // the node is gone when the save runs
    QStringList savedWith;  // at each save: the folder's state and the book in the file
    bool saveWorks = true;
    TreePanelHost host;
    host.saveModel = [&] {
        // With saveWorks false the && skips the real save, so the file keeps its old content. The
        // file is read back afterwards to record what it holds at that moment.
        const bool saved = saveWorks && model.SaveModel();
        const auto reloaded = Reloaded();
        savedWith << QString("%1 %2").arg(QFileInfo::exists(atlasPage) ? "folder" : "no-folder",
                                          reloaded->tree.FindByCreateTime(atlasTime) ? "node" : "no-node");
        return saved;
    };
    // Hands the panel a host with saveModel alone, so the other services are unset for the rest of
    // this test.
    panel->Initialise(host);
    panel->SelectNode(atlas);
    answer = true;
    messages.clear();
    panel->OnCommand(CDlg_tree::CmdRemove);
    // One entry means one save, made while the folder was still there and the node already out of
    // the file. It also shows that selecting a book with its pages intact doesn't save.
    EXPECT_EQ(savedWith, QStringList{"folder no-node"});
    EXPECT_FALSE(QFileInfo::exists(Library() + "Books/History/Atlas"));
    EXPECT_EQ(messages.size(), 1);  // only the question

    saveWorks = false;
    savedWith.clear();
    messages.clear();
    panel->SelectNode(maps);
    panel->OnCommand(CDlg_tree::CmdRemove);
    // A failed save doesn't put the node back into the tree in memory; only the folder is spared.
    EXPECT_TRUE(cat->children.empty());
    EXPECT_TRUE(QFileInfo::exists(Library() + "Books/History/Maps/Source/m.jpg")) << "nothing deleted";
    // The question comes first, then the error, which names the folder that was left on disk.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("Error|"));
    EXPECT_TRUE(messages[1].contains("could not be saved")) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains(Library() + "Books/History/Maps/"));
}

// An unmounted disk or a renamed book folder is no reason to forget pages: the records
// stay, in memory and in the file, and the operator is told once.
TEST_F(TreePanelFixture, MissingLibraryOrBookFolderKeepsThePagesAndIsToldOnce) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* atlas = Node("Atlas", NodeBook, cat);
    Page(atlas, "a.jpg");
    Page(atlas, "b.jpg");
    // The records must be in the file before the folder goes missing, otherwise the reload below
    // would find no pages to compare.
    ASSERT_TRUE(model.SaveModel());
    Build();
    const QString folder = Library() + "Books/History/Atlas";

    ASSERT_TRUE(QDir().rename(folder, folder + " (renamed)"));
    panel->SelectNode(atlas);
    // Selecting the current node again would be no change, so the test goes to the category and
    // back to repeat the folder check. The single message shows that the second visit stays quiet.
    panel->SelectNode(cat);
    panel->SelectNode(atlas);
    EXPECT_EQ(atlas->pages.size(), 2u);
    EXPECT_EQ(Reloaded()->tree.FindByCreateTime(atlas->createTime)->pages.size(), 2u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("The folder of the book \"Atlas\" cannot be found")) << messages[0].toStdString();

    // The whole library gone: an unmounted disk.
    ASSERT_TRUE(QDir().rename(folder + " (renamed)", folder));
    // The book folder gets its name back first, so that from here on the missing library is the
    // only problem.
    const QString library = model.settings.OutputDir;
    ASSERT_TRUE(QDir().rename(library, tmp.path() + "/unmounted"));
    messages.clear();
    panel->SelectNode(cat);
    panel->SelectNode(atlas);
    // A direct check after the selections adds no further message. The one message is about the
    // library, not the book, although the book's folder can't be found either.
    panel->CheckLibraryFolder();
    EXPECT_EQ(atlas->pages.size(), 2u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("The library folder cannot be found")) << messages[0].toStdString();

    // Back again: pages deleted outside the program leave the book as before.
    ASSERT_TRUE(QDir().rename(tmp.path() + "/unmounted", library));
    // Library and book folder exist again, so a single missing file counts as deleted: its record
    // goes, and no message is shown.
    QFile::remove(folder + "/Source/a.jpg");
    messages.clear();
    panel->SelectNode(cat);
    panel->SelectNode(atlas);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(atlas->pages.size(), 1u);
    EXPECT_EQ(atlas->pages[0]->baseName(), "b");
}

TEST_F(TreePanelFixture, NamesWithControlCharactersAreRefusedWithAMessage) {
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* atlas = Node("Atlas", NodeBook, cat);
    Build();
    panel->SelectNode(cat);
    // Built from parts so that the invisible character can be seen in the code.
    const QString bad = QString("New") + QChar(0x01) + "Book";
    EXPECT_EQ(panel->AddChildToSelected(bad, true), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("control characters")) << messages[0].toStdString();
    // The message may describe the name but must not repeat the raw character.
    EXPECT_FALSE(messages[0].contains(QChar(0x01)));
    panel->SelectNode(atlas);
    messages.clear();
    // U+FFFE is a Unicode noncharacter rather than a control character, and it is refused all the
    // same. Here the rename path is checked, above it was the creation of a child.
    panel->FinishRename(QString("Atlas") + QChar(0xFFFE));
    EXPECT_EQ(atlas->name, "Atlas");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(Library() + "Books/History/Atlas"));
}

TEST_F(TreePanelFixture, DraggingTheRightEdgeResizesAndRemembersWidthsOver200) {
    Root();
    Build();
    panel->show();
    const int y = 100;
    // Two pixels inside the right edge lies on the grip, so the press starts a drag.
    SendMouse(panel.get(), QEvent::MouseButtonPress, QPoint(panel->width() - 2, y), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(panel->IsDragging());
    // The pointer's x position in the panel becomes the new width: 320 gives 320. The tree is
    // narrower by the grip, which stays free for the next drag.
    SendMouse(panel.get(), QEvent::MouseMove, QPoint(320, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->PreferredWidth(), 320);
    EXPECT_EQ(panel->width(), 320);
    EXPECT_EQ(panel->Tree()->width(), 320 - CDlg_tree::kGripWidth);
    EXPECT_EQ(panel->RememberedWidth(), 320);
    // The panel follows down to 150, but only widths over 200 are remembered, so the value stays
    // at 320.
    SendMouse(panel.get(), QEvent::MouseMove, QPoint(150, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->PreferredWidth(), 150);
    EXPECT_EQ(panel->RememberedWidth(), 320);
    SendMouse(panel.get(), QEvent::MouseButtonRelease, QPoint(150, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(panel->IsDragging());
    // At least one layout request for each of the two moves.
    EXPECT_GE(layouts, 2);
}

// Folder import ------------------------------------------------------------------------

struct ImportFixture : TreePanelFixture {
    // Writes real pictures named 1.png up to the given number, since the import has to accept them
    // as images, unlike the files made by Page. With 0 the folder exists but is empty. It lies
    // beside the library, not inside it.
    QString Incoming(const QString& name, int files) {
        const QString folder = tmp.path() + "/incoming/" + name;
        QDir().mkpath(folder);
        for (int i = 1; i <= files; ++i) {
            QImage image(24, 32, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(folder + QString("/%1.png").arg(i));
        }
        return folder;
    }
    void Import(const QString& folder) {
        // Stands in for the folder picker. The path is passed on unchecked, so a test can also
        // name a folder that doesn't exist. The import has finished when OnCommand returns, so
        // results can be read right away.
        panel->chooseImportFolder = [folder] { return folder; };
        panel->OnCommand(CDlg_tree::CmdImportFolder);
    }
};

TEST_F(ImportFixture, ImportsAFlatFolderAsANewBook) {
    BookNode* cat = Node("History", NodeCategory, Root());
    // Both settings start with values other than 0, so the zeros checked below prove that the
    // import resets them.
    model.settings.AutoFlat = "1";
    model.settings.ClrMode = "3";
    Build();
    panel->SelectNode(cat);
    // This is the mode the panel finds when it asks the host, and the one it has to bring back
    // after switching to the busy mode.
    viewMode = ViewScan;
    Import(Incoming("Letters", 3));

    ASSERT_EQ(ChildNames(cat), QStringList{"Letters"});
    BookNode* book = cat->children[0].get();
    EXPECT_EQ(book->type, NodeBook);
    EXPECT_EQ(book->pages.size(), 3u);
    EXPECT_EQ(panel->SelectedNode(), book);
    EXPECT_EQ(model.settings.AutoFlat, "0");
    EXPECT_EQ(model.settings.ClrMode, "0");
    EXPECT_EQ(model.settings.ImageProcessType, "2");
    EXPECT_TRUE(viewModes.contains(ViewBusy));
    EXPECT_EQ(viewMode, ViewScan);  // restored afterwards
    EXPECT_EQ(Reloaded()->tree.FindByCreateTime(book->createTime)->pages.size(), 3u);
}

TEST_F(ImportFixture, ImportStopsBeforeTheNextFileOnTheStopMessage) {
    BookNode* cat = Node("History", NodeCategory, Root());
    Build();
    panel->SelectNode(cat);
    // The panel's own function is kept and called from the wrapper, so pages are really stored
    // while the test counts them.
    auto store = panel->appendPage;
    int handed = 0;
    panel->appendPage = [&](const QString& file, BookNode* book) {
        // A posted event waits until events are processed, so the stop isn't seen while this file
        // is being handled. The second file is still stored, and the import ends before the third.
        // Qt takes ownership of the posted event.
        if (++handed == 2) QCoreApplication::postEvent(panel.get(), new AppMessageEvent(MsgStopFolderImport));
        return store(file, book);
    };
    Import(Incoming("Letters", 5));
    // The stop flag remains readable after the import has ended.
    EXPECT_TRUE(panel->StopRequested());
    EXPECT_EQ(handed, 2);
    EXPECT_EQ(cat->children[0]->pages.size(), 2u);  // the pages imported so far stay
}

TEST_F(ImportFixture, ImportCasesThatMakeNoBook) {
    BookNode* cat = Node("History", NodeCategory, Root());
    Node("Taken", NodeBook, cat);
    Build();
    // Processed is also the name of a folder inside the books, and a folder of that name is
    // ignored without any message.
    const QString processed = Incoming("Processed", 2);
    const QString taken = Incoming("Taken", 2);
    const QString empty = Incoming("Nothing", 0);

    panel->SelectNode(cat);
    Import(processed);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(plainMessages.isEmpty());
    // The name clashes with the existing book, so a skinned warning appears and no second Taken is
    // made.
    Import(taken);
    EXPECT_EQ(messages, QStringList{"Warning|Fail To Import dir"});
    // An empty and a missing folder use the plain message box with a different text each, in this
    // order.
    Import(empty);
    Import(tmp.path() + "/incoming/missing");
    EXPECT_EQ(plainMessages, (QStringList{QStringLiteral("文件夹为空或存在子文件夹"),
                                          QStringLiteral("文件打开失败，请确认文件路径是否正确")}));
    EXPECT_EQ(ChildNames(cat), QStringList{"Taken"});

    // Into the root the folder becomes an empty category.
    panel->SelectNode(Root());
    // The two pictures in the folder are not imported here, since the new category gets neither a
    // book nor pages.
    Import(Incoming("Letters", 2));
    ASSERT_EQ(ChildNames(Root()), (QStringList{"History", "Letters"}));
    EXPECT_EQ(Root()->children[1]->type, NodeCategory);
    EXPECT_TRUE(Root()->children[1]->children.empty());
    EXPECT_TRUE(Root()->children[1]->pages.empty());
}

TEST_F(ImportFixture, FilesThatAreNoImagesAreReportedAndSkipped) {
    BookNode* cat = Node("History", NodeCategory, Root());
    Build();
    panel->SelectNode(cat);
    const QString folder = Incoming("Mixed", 2);
    // A text file next to two good pictures: it must cost one message, not the whole import.
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    Import(folder);
    EXPECT_EQ(cat->children[0]->pages.size(), 2u);
    ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].contains("notes.txt"));
}

}  // namespace
