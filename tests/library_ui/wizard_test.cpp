/*
 * Tests the dialogs that set up a library: CDlg_CreateBookNode, which creates categories, books
 * and chapters, and CDlg_SetOutputDir, which chooses the library folder. The wizard tests select a
 * node in the panel first and then make the wizard, because the selection decides which fields are
 * open and what OnCreate adds. The folder dialog gets its picker through a callback and keeps the
 * choice until OnConfirm stores it. Results are checked in the dialog, the model, the folders on
 * disk and the saved file.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "controls/button.h"
#include "library/ui/dlg_create_book_node.h"
#include "library/ui/dlg_set_output_dir.h"
#include "tree_panel_fixture.h"

using namespace qm;
using qm::test::TreePanelFixture;

namespace {

using State = CDlg_CreateBookNode::State;

struct WizardFixture : TreePanelFixture {
    QStringList wizardMessages;
    // The wizard refers to the panel, so Build must have run before. Its messages go into a list
    // of their own, apart from those of the panel.
    std::unique_ptr<CDlg_CreateBookNode> Wizard() {
        auto wizard = std::make_unique<CDlg_CreateBookNode>(*panel, model);
        wizard->showMessage = [this](const QString& title, const QString& text) { wizardMessages << title + "|" + text; };
        return wizard;
    }
};

TEST_F(WizardFixture, OffersWhatTheTreeSelectionAllows) {
    struct Case {
        const char* label;
        State state;
        QString tip;
        bool categoryEnabled, bookEnabled, chapters;
        QString category, book;
    };
    // The library is built up as the cases go: empty, then a root, category and book.
    Build();
    // Makes a new wizard for the selection of the moment. The label is printed with a failure,
    // since the checks run from the same lines for every case.
    auto check = [&](const Case& c) {
        auto wizard = Wizard();
        EXPECT_EQ(wizard->WizardState(), c.state) << c.label;
        EXPECT_EQ(wizard->Tip(), c.tip) << c.label;
        EXPECT_EQ(wizard->CategoryEdit()->isEnabled(), c.categoryEnabled) << c.label;
        EXPECT_EQ(wizard->BookEdit()->isEnabled(), c.bookEnabled) << c.label;
        EXPECT_EQ(wizard->ChapterGroupShown(), c.chapters) << c.label;
        EXPECT_EQ(wizard->ChapterCount()->value(), 1) << c.label;
        EXPECT_EQ(wizard->CategoryEdit()->text(), c.category) << c.label;
        EXPECT_EQ(wizard->BookEdit()->text(), c.book) << c.label;
    };
    const QString welcome =
        "Welcome, For the first time, we should create category and book name. Input name and then click create "
        "button to start";
    check({"empty tree", State::TreeEmpty, welcome, true, true, false, "Default Category", "Default Book"});

    // These nodes are added after Build, so the panel learns of them only through Reload.
    BookNode* cat = Node("History", NodeCategory, Root());
    BookNode* book = Node("Default Book", NodeBook, cat);
    panel->Reload();
    // Null clears the selection, which differs from an empty tree: the root and a category exist,
    // but none is chosen.
    panel->SelectNode(nullptr);
    const QString tipDefault = model.texts.Text("Wizard", "WizardTooltip_Default");
    // History alone is enough to give the suggested category a 1, although nothing is called
    // Default Category yet. The book name has no number because the new category would be empty.
    check({"nothing selected", State::NoSelection, tipDefault, true, true, false, "Default Category1", "Default Book"});
    panel->SelectNode(Root());
    check({"root", State::RootSelected, model.texts.Text("Wizard", "WizardTooltip_Root"), true, true, false,
           "Default Category1", "Default Book"});
    panel->SelectNode(cat);
    // The category is given by the selection and locked. Its existing Default Book makes the
    // suggestion Default Book1.
    check({"category", State::CategorySelected, model.texts.Text("Wizard", "WizardTooltip_Category"), false, true,
           false, "History", "Default Book1"});
    panel->SelectNode(book);
    // With a book selected both names are fixed, and the chapter count is the only thing left to
    // choose.
    check({"book", State::BookSelected, model.texts.Text("Wizard", "WizardTooltip_Book"), false, false, true,
           "History", "Default Book"});
}

TEST_F(WizardFixture, CreateOnAnEmptyTreeMakesRootCategoryAndBook) {
    Build();
    auto wizard = Wizard();
    wizard->CategoryEdit()->setText("Letters");
    wizard->BookEdit()->setText("1921");
    wizard->OnCreate();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    ASSERT_NE(model.tree.Root(), nullptr);
    // The operator enters only category and book; the root is added on the way with its fixed
    // name.
    EXPECT_EQ(model.tree.Root()->name, "Books");
    BookNode* book = panel->SelectedNode();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->name, "1921");
    EXPECT_EQ(book->parent->name, "Letters");
    // Root, category and book: the panel shows the new nodes without a Reload from the test.
    EXPECT_EQ(panel->ItemCount(), 3);
    EXPECT_TRUE(QFileInfo(Library() + "Books/Letters/1921/Source/PXThumbnail").isDir());
}

TEST_F(WizardFixture, CreateUnderTheRootOrACategory) {
    BookNode* cat = Node("History", NodeCategory, Root());
    Build();
    panel->SelectNode(Root());
    auto wizard = Wizard();
    // The fields are left alone, so the suggested names are the ones created.
    wizard->OnCreate();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(ChildNames(Root()), (QStringList{"History", "Default Category1"}));
    EXPECT_EQ(panel->SelectedName(), "Default Book");

    // OnCreate moved the selection to the new book, so the category is selected again before the
    // second wizard is made.
    panel->SelectNode(cat);
    auto second = Wizard();
    second->BookEdit()->setText("Atlas");
    second->OnCreate();
    // With a category selected, only the book is created, and it goes into that category.
    EXPECT_EQ(ChildNames(cat), QStringList{"Atlas"});
    EXPECT_EQ(panel->SelectedNode(), cat->children[0].get());
}

TEST_F(WizardFixture, ChaptersBecomeSubBooksThatSurviveARestart) {
    BookNode* book = Node("Atlas", NodeBook, Node("History", NodeCategory, Root()));
    Build();
    panel->SelectNode(book);
    auto wizard = Wizard();
    // Three chapters become three child books numbered from 1, and the last one ends up selected.
    // With root, category and book that makes 6 items.
    wizard->ChapterCount()->setValue(3);
    wizard->OnCreate();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(ChildNames(book), (QStringList{"Chapter1", "Chapter2", "Chapter3"}));
    EXPECT_EQ(panel->SelectedName(), "Chapter3");
    EXPECT_EQ(panel->ItemCount(), 6);

    const auto reloaded = Reloaded();
    // The reloaded model has its own nodes, so the book is found by its create time and not
    // through the old pointer.
    const BookNode* again = reloaded->tree.FindByCreateTime(book->createTime);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ChildNames(again), (QStringList{"Chapter1", "Chapter2", "Chapter3"}));
    EXPECT_TRUE(QFileInfo(Library() + "Books/History/Atlas/Chapter2/Source").isDir());
}

TEST_F(WizardFixture, RefusedNamesKeepTheWizardOpenAndCreateNothing) {
    Node("History", NodeCategory, Root());
    Build();
    panel->SelectNode(Root());
    // In the pairs beginning with Fine the category is valid and the book is not. Nothing may be
    // created for them either, so both names have to be checked before the first folder is made.
    // History is already taken.
    const std::pair<QString, QString> cases[] = {
        {"..", "Book"}, {"a/b", "Book"}, {"Fine", "."}, {"Fine", "x/../../y"}, {"History", "Book"}, {"", "Book"},
    };
    for (const auto& [category, book] : cases) {
        wizardMessages.clear();
        auto wizard = Wizard();
        wizard->CategoryEdit()->setText(category);
        wizard->BookEdit()->setText(book);
        wizard->OnCreate();
        EXPECT_NE(wizard->result(), QDialog::Accepted) << category.toStdString() << "/" << book.toStdString();
        // One message per attempt, even though the wizard checks two names.
        EXPECT_EQ(wizardMessages.size(), 1) << category.toStdString() << "/" << book.toStdString();
    }
    EXPECT_EQ(ChildNames(Root()), QStringList{"History"});
    // Looks at the disk as well, since a leftover folder wouldn't show in the tree.
    EXPECT_EQ(QDir(Library() + "Books").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"History"});
}

TEST_F(WizardFixture, CancelCloseAndKeysDoNotCreate) {
    Build();
    auto wizard = Wizard();
    wizard->show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // A plain QDialog may press its default button on Return and rejects on Escape. Here both keys
    // must leave the wizard open, so a key press can't create or discard anything by accident.
    QApplication::sendEvent(wizard.get(), &enter);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(wizard.get(), &escape);
    EXPECT_TRUE(wizard->isVisible());
    wizard->CancelButton()->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);

    // The first wizard is finished after Cancel, so the close button is tried on a second one.
    auto closed = Wizard();
    closed->show();
    closed->CloseButton()->click();
    EXPECT_EQ(closed->result(), QDialog::Rejected);
    EXPECT_EQ(model.tree.Root(), nullptr);
}

TEST_F(TreePanelFixture, OutputFolderDialogKeepsTheChoiceAndSavesItOnConfirm) {
    const QString fresh = tmp.path() + "/fresh";
    const QString used = tmp.path() + "/used";
    QDir().mkpath(fresh);
    // A folder that already holds something, here Books, while the model itself has no tree.
    QDir().mkpath(used + "/Books");
    CDlg_SetOutputDir dialog(model);
    EXPECT_EQ(dialog.PathEdit()->text(), Library());
    // Captured by reference, so the test changes the picker's answer between calls; as long as it
    // is empty, the picker counts as cancelled.
    QString answerPath;
    dialog.chooseFolder = [&](const QString&, const QString&) { return answerPath; };

    dialog.OnBrowse();  // the picker was cancelled
    EXPECT_EQ(dialog.KeptPath(), Library());
    answerPath = used;
    dialog.OnBrowse();
    // The used folder isn't taken directly: the dialog keeps a subfolder of it whose name starts
    // with 20. The empty folder below is taken as it is, with a slash added.
    EXPECT_TRUE(dialog.KeptPath().startsWith(used + "/20"));
    EXPECT_TRUE(dialog.KeptPath().endsWith('/'));
    answerPath = fresh;
    dialog.OnBrowse();
    EXPECT_EQ(dialog.KeptPath(), fresh + "/");
    EXPECT_EQ(dialog.PathEdit()->text(), fresh + "/");
    EXPECT_TRUE(dialog.PathEdit()->isReadOnly());

    // Confirming puts the kept path into the settings and saves them, which the reload shows.
    dialog.OnConfirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(model.settings.OutputDir, fresh + "/");
    EXPECT_EQ(Reloaded()->settings.OutputDir, fresh + "/");
}

// A stored library folder of another system is not offered; the operator locates the
// library by choosing the folder that holds its root folder, taken as it is.
TEST_F(TreePanelFixture, OutputFolderDialogTakesOnlyAUsableFolderAndLocatesAnExistingLibrary) {
    Root();  // the library has books: its root folder is "Books"
    model.settings.OutputDir = "C:\\Users\\op\\Documents\\PXOutput Books";
    // The same layout as the used folder in the test before, but this time the model has a root
    // called Books that matches it.
    const QString moved = tmp.path() + "/moved";
    QDir().mkpath(moved + "/Books");
    CDlg_SetOutputDir dialog(model);
    int saves = 0;
    // Counts the saves and reports success without writing a file.
    dialog.saveModel = [&] { ++saves; return true; };
    // A start value that tells an empty start path apart from a picker that was never opened.
    QString start = "unset";
    dialog.chooseFolder = [&](const QString&, const QString& from) {
        start = from;
        return moved;
    };
    EXPECT_FALSE(dialog.ConfirmButton()->isEnabled());
    // A direct call goes round the disabled button, so the dialog itself must refuse: it doesn't
    // save, and the stored path stays as it was.
    dialog.OnConfirm();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(model.settings.OutputDir, "C:\\Users\\op\\Documents\\PXOutput Books");

    dialog.OnBrowse();
    EXPECT_EQ(start, "") << "the picker does not start in a foreign path";
    // Because the folder contains the library's root folder, it is kept without a new subfolder,
    // and confirming becomes possible.
    EXPECT_EQ(dialog.KeptPath(), moved + "/");
    EXPECT_TRUE(dialog.ConfirmButton()->isEnabled());
    dialog.OnConfirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(model.settings.OutputDir, moved + "/");
}

}  // namespace
