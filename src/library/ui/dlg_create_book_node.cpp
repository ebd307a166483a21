/*
 * Runs a small wizard that adds nodes to the library tree. The constructor reads the selection of
 * the tree panel, fixes m_state from it and fills, locks or hides the fields to match; OnCreate
 * later branches on that state. The names of a new category with its book must pass EditsUsable
 * before a node is made from them. After a success the model is saved and the dialog accepted,
 * while a refusal returns early and leaves it open.
 */
#include "library/ui/dlg_create_book_node.h"

#include <QLineEdit>
#include <QSpinBox>

#include "library/model/app_model.h"
#include "controls/button.h"
#include "controls/message_box.h"
#include "controls/static_label.h"
#include "library/actions/node_actions.h"
#include "library/actions/node_naming.h"
#include "library/tree/node_names.h"
#include "library/ui/dlg_tree.h"

namespace qm {
namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 300;
const char kWelcomeTip[] =
    "Welcome, For the first time, we should create category and book name. Input name and then click create button to "
    "start";

QString EditStyle() {
    return QStringLiteral(
        "QLineEdit, QSpinBox { background: rgb(70,70,74); color: white; border: 1px solid rgb(110,110,116);"
        " padding: 2px; font-family: Tahoma; font-size: 10pt; }"
        "QLineEdit:disabled, QSpinBox:disabled { color: rgb(170,170,170); background: rgb(58,58,62); }");
}

}  // namespace

// The button captions read m_model inside the initialiser list. That works because m_model is
// declared before the buttons in the class; members are initialised in the order of declaration.
CDlg_CreateBookNode::CDlg_CreateBookNode(CDlg_tree& tree, AppModel& model, QWidget* parent)
    : SkinnedDialog(parent, QSize(kWidth, kHeight)),
      m_tree(tree),
      m_model(model),
      m_state(State::TreeEmpty),
      m_categoryEdit(new QLineEdit(this)),
      m_bookEdit(new QLineEdit(this)),
      m_chapterLabel(MakeLabel(IdChapterLabel, QString())),
      m_chapterCount(new QSpinBox(this)),
      m_create(MakeTextButton(IdCreate, m_model.texts.TextOr("Wizard", "ButtonCreate", "Confirm"))),
      m_cancel(MakeTextButton(IdCancel, m_model.texts.TextOr("Wizard", "ButtonCancel", "Cancel"))) {
    setObjectName(QStringLiteral("CDlg_CreateBookNode"));
    // The handler takes the title first and CDlg_MessageBox::Show the text first, hence the
    // swapped arguments.
    showMessage = [this](const QString& title, const QString& text) { CDlg_MessageBox::Show(this, text, title, false); };
    setStyleSheet(EditStyle());
    SetTitle(m_model.texts.TextOr("Wizard", "Caption", "Create wizard"));

    // The edits are 420 - 130 - 28 = 262 wide, and the three rows start at 120, 160 and 200.
    const int labelX = 24, editX = 130, rowTop = 120, rowGap = 40, editWidth = kWidth - editX - 28;
    FStatic* categoryLabel = MakeLabel(IdLabelCategory, m_model.texts.TextOr("Wizard", "LabelCategoryName", "CategoryName"));
    FStatic* bookLabel = MakeLabel(IdLabelBook, m_model.texts.TextOr("Wizard", "LabelBookName", "BookName"));
    categoryLabel->setGeometry(labelX, rowTop, editX - labelX - 6, 26);
    bookLabel->setGeometry(labelX, rowTop + rowGap, editX - labelX - 6, 26);
    m_categoryEdit->setProperty("controlId", int(IdCategoryEdit));
    m_bookEdit->setProperty("controlId", int(IdBookEdit));
    m_categoryEdit->setGeometry(editX, rowTop, editWidth, 26);
    m_bookEdit->setGeometry(editX, rowTop + rowGap, editWidth, 26);
    m_chapterLabel->SetText(m_model.texts.TextOr("Wizard", "Num", "Num"));
    m_chapterLabel->setGeometry(labelX, rowTop + 2 * rowGap, editX - labelX - 6, 26);
    m_chapterCount->setProperty("controlId", int(IdChapterCount));
    // The range bounds the number that OnCreate passes to AddChapters.
    m_chapterCount->setRange(1, 100);
    m_chapterCount->setValue(1);
    m_chapterCount->setGeometry(editX, rowTop + 2 * rowGap, 80, 26);
    m_create->move(kWidth / 2 - 100, kHeight - 29);
    m_cancel->move(kWidth / 2 + 12, kHeight - 29);
    connect(m_create, &FButton::clicked, this, &CDlg_CreateBookNode::OnCreate);
    connect(m_cancel, &FButton::clicked, this, &QDialog::reject);

    // The state of the tree panel decides what the wizard offers.
    const BookNode* selected = m_tree.SelectedNode();
    const QString categoryBase = m_model.texts.TextOr("Wizard", "DefaultCategoryName", kFallbackCategoryName);
    const QString bookBase = m_model.texts.TextOr("Wizard", "DefaultBookName", kFallbackBookName);
    // Worked out against the current tree for a new category; the two branches for a selected
    // category or book replace it with an existing name.
    const QString defaultCategory = NewCategoryName(m_model.tree, categoryBase);
    m_categoryEdit->setText(defaultCategory);
    m_bookEdit->setText(bookBase);
    // Tested first, so the branches below can count on a root. A panel without items counts as
    // empty even if the model already has a root.
    if (m_tree.ItemCount() == 0 || !m_model.tree.Root()) {
        m_state = State::TreeEmpty;
        SetTip(QString::fromLatin1(kWelcomeTip));
    } else if (!selected) {
        m_state = State::NoSelection;
        SetTip(m_model.texts.Text("Wizard", "WizardTooltip_Default"));
    } else if (selected->type == NodeRoot) {
        m_state = State::RootSelected;
        SetTip(m_model.texts.Text("Wizard", "WizardTooltip_Root"));
    } else if (selected->type == NodeCategory) {
        m_state = State::CategorySelected;
        SetTip(m_model.texts.Text("Wizard", "WizardTooltip_Category"));
        m_categoryEdit->setText(selected->name);
        // The field only shows where the book will go; OnCreate does not read it in this state.
        m_categoryEdit->setEnabled(false);
        // A second book of the same name would share the first one's folder.
        m_bookEdit->setText(FirstFreeChildName(selected, bookBase));
    } else {
        // Every type other than root and category ends here, and a node without a parent shows an
        // empty category.
        m_state = State::BookSelected;
        SetTip(m_model.texts.Text("Wizard", "WizardTooltip_Book"));
        m_categoryEdit->setText(selected->parent ? selected->parent->name : QString());
        m_categoryEdit->setEnabled(false);
        m_bookEdit->setText(selected->name);
        m_bookEdit->setEnabled(false);
        m_chapterGroupShown = true;
    }
    m_chapterLabel->setVisible(m_chapterGroupShown);
    m_chapterCount->setVisible(m_chapterGroupShown);
    m_create->setFocus(Qt::OtherFocusReason);
}

// Checks both edits and reports at most one problem, the category's before the book's. If
// showMessage is empty, the refusal is silent but still returns false.
bool CDlg_CreateBookNode::EditsUsable() {
    const QString categoryName = m_categoryEdit->text();
    const QString bookName = m_bookEdit->text();
    // The book is new inside a new category, so only the category can clash with a sibling.
    const NameProblem categoryProblem = CheckChildName(m_model.tree.Root(), categoryName);
    const NameProblem problem = categoryProblem != NameProblem::Ok ? categoryProblem : CheckChildName(nullptr, bookName);
    if (problem == NameProblem::Ok) return true;
    if (showMessage)
        showMessage(m_model.texts.TextOr("MessageBox", "Warning", "Warning"),
                    NameProblemMessage(problem, categoryProblem != NameProblem::Ok ? categoryName : bookName,
                                       m_model.settings.LanguageMode));
    return false;
}

// Shared by the three states that make a new category. It checks the names itself, so in the
// TreeEmpty state they are checked twice: before the root is made and again with the root in
// place. The panel is reloaded before the selection, since it has to show the new book first.
bool CDlg_CreateBookNode::CreateCategoryAndBookFromEdits() {
    if (!EditsUsable()) return false;
    const CategoryAndBook made =
        CreateCategoryAndBook(m_model.tree, m_categoryEdit->text(), m_bookEdit->text(), QDateTime::currentDateTime());
    if (!made.book) return false;
    m_tree.Reload();
    m_tree.SelectNode(made.book);
    return true;
}

void CDlg_CreateBookNode::OnCreate() {
    bool created = false;
    switch (m_state) {
    case State::TreeEmpty:
        // The root first, named by the language's root name, then category and book.
        if (!EditsUsable()) return;
        // The root may exist already, because TreeEmpty is also chosen for a panel without items.
        if (!m_model.tree.Root() &&
            !CreateRootNode(m_model.tree, m_model.texts.TextOr("MainDialog", "RootName", "Books"), QDateTime::currentDateTime()))
            return;
        created = CreateCategoryAndBookFromEdits();
        break;
    case State::NoSelection:
    case State::RootSelected: created = CreateCategoryAndBookFromEdits(); break;
    case State::CategorySelected: created = m_tree.AddChildToSelected(m_bookEdit->text(), true) != nullptr; break;
    case State::BookSelected: {
        // Asks the panel again, as the constructor keeps only the state and not the node.
        BookNode* book = m_tree.SelectedNode();
        const auto chapters = AddChapters(m_model.tree, book, m_model.texts.TextOr("MainDialog", "Chapter", "Chapter"),
                                          m_chapterCount->value(), QDateTime::currentDateTime());
        // Nothing was made, so the wizard stays open; back() below also needs at least one
        // chapter.
        if (chapters.empty()) return;
        m_tree.Reload();
        m_tree.SelectNode(chapters.back());
        created = true;
        break;
    }
    }
    if (!created) return;
    m_tree.SaveModel();  // a failure is reported by the main window
    accept();
}

}  // namespace qm
