/*
 * Shows the library's nodes as rows of a tree and turns selection, menu commands, label edits and
 * folder imports into changes of the model and calls to the host. Each row holds a bare pointer to
 * its BookNode, so a row must go before its node is destroyed. A change of the current row leads
 * to HandleSelection, which tells the host what to show. Two flags separate the program's own
 * changes from the operator's: m_ready mutes selection signals and m_settingLabel mutes label
 * signals. Initialise must run before selection signals have any effect, since it stores the host,
 * fills the tree and sets m_ready.
 */
#include "library/ui/dlg_tree.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include "core/base/app_message.h"
#include "library/model/app_model.h"
#include "controls/host/view_state.h"
#include "controls/message_box.h"
#include "controls/tree_scroll_bar.h"
#include "library/actions/folder_import.h"
#include "library/actions/library_messages.h"
#include "library/actions/node_actions.h"
#include "library/actions/node_naming.h"
#include "library/paths/book_folders.h"
#include "library/paths/page_paths.h"
#include "library/tree/node_names.h"

namespace qm {
namespace {

const QColor kTreeBackground(83, 83, 83);

// Every row of the tree is 28 pixels high.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(CDlg_tree::kItemHeight);
        return size;
    }
};

// Reads back the pointer that AddItem stored as an integer under UserRole. The row does not own
// the node, so the result is valid just as long as the node lives in the model. No row gives null.
BookNode* NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<BookNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Host callbacks are optional. An unset one is skipped here, because calling an empty
// std::function throws.
template <typename F, typename... Args>
void Call(const F& service, Args&&... args) {
    if (service) service(std::forward<Args>(args)...);
}

}  // namespace

CDlg_tree::CDlg_tree(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model), m_tree(new CScrollBarTree(this)) {
    setObjectName(QStringLiteral("CDlg_tree"));
    setAutoFillBackground(true);
    setMouseTracking(true);
    setCursor(Qt::SizeHorCursor);  // only the resize grip at the right edge shows the panel itself
    QPalette p = palette();
    p.setColor(QPalette::Window, kTreeBackground);
    setPalette(p);

    m_tree->setObjectName(QStringLiteral("BookTreeControl"));
    m_tree->setProperty("controlId", kTreeControlId);
    m_tree->setCursor(Qt::ArrowCursor);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    // The view may measure one row and use its height for the rest, which holds because
    // RowHeightDelegate returns a fixed height.
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // editing starts from the menu
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setFrameShape(QFrame::NoFrame);
    // setItemDelegate takes no ownership, so the tree is made the parent and deletes the delegate.
    // The closeEditor connection further down reads itemDelegate() and therefore has to come after
    // this line.
    m_tree->setItemDelegate(new RowHeightDelegate(m_tree));
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);  // rows span the panel; long names scroll
    QFont font(QStringLiteral("tahoma"));
    font.setPointSize(11);
    font.setWeight(QFont::Normal);
    m_tree->setFont(font);
    QPalette tp = m_tree->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
        tp.setColor(role, kTreeBackground);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::HighlightedText})
        tp.setColor(role, Qt::white);
    tp.setColor(QPalette::Highlight, QColor(52, 118, 186));
    m_tree->setPalette(tp);

    // While m_ready is false, rows can be added, removed or made current without the host being
    // told. Code that clears the flag calls HandleSelection itself when the host must follow.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_ready) HandleSelection();
    });
    // The signal also fires when the program sets a text, a flag or the node pointer;
    // OnItemChanged sorts those out by m_settingLabel.
    connect(m_tree, &QTreeWidget::itemChanged, this, &CDlg_tree::OnItemChanged);
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { m_labelEditing = false; });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CDlg_tree::ShowContextMenu);

    showMessage = [this](const QString& title, const QString& text, bool twoButtons) {
        return CDlg_MessageBox::Show(this, text, title, twoButtons) == QDialog::Accepted;
    };
    plainMessage = [this](const QString& text) { QMessageBox::information(this, QString(), text); };
    chooseImportFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("请选择路径: ")); };
    openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // ImageQuality is read at each call, so a change of the setting applies from the next stored
    // page on.
    appendPage = [this](const QString& file, BookNode* book) {
        return StoreImportedPage(m_model.tree, book, file, TextToInt(m_model.settings.ImageQuality));
    };
}

CDlg_tree::~CDlg_tree() = default;

// Without a handler the answer is false, which RemoveSelected takes as a refusal, so nothing is
// deleted unasked.
bool CDlg_tree::Message(const QString& title, const QString& text, bool twoButtons) {
    return showMessage ? showMessage(title, text, twoButtons) : false;
}

void CDlg_tree::RefuseName(int problem, const QString& name) {
    Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"),
            NameProblemMessage(static_cast<NameProblem>(problem), name, m_model.settings.LanguageMode), false);
}

// The host's save goes first when it is set; otherwise the model is saved directly.
bool CDlg_tree::Save() {
    if (m_host.saveModel) return m_host.saveModel();
    return m_model.SaveModel();
}

// The host is stored before the selection is handled, as HandleSelection calls into it. Fill runs
// muted, so restoring the last node does not trigger a first pass, and the explicit call handles
// the selection exactly once.
void CDlg_tree::Initialise(const TreePanelHost& host) {
    m_host = host;
    m_ready = false;
    Fill();
    HandleSelection();
    m_ready = true;
}

// Rebuilds the rows without telling the host. The former m_ready is put back instead of true, so a
// call from a muted section leaves that section muted. Row pointers taken before the call are
// dangling afterwards.
void CDlg_tree::Reload() {
    const bool wasReady = m_ready;
    m_ready = false;
    Fill();
    m_ready = wasReady;
}

// Both callers clear m_ready first, because clear() and setCurrentItem() change the current row.
void CDlg_tree::Fill() {
    m_settingLabel = true;
    m_tree->clear();
    if (BookNode* root = m_model.tree.Root()) {
        QTreeWidgetItem* rootItem = AddItem(root, nullptr);
        rootItem->setExpanded(true);
    }
    m_settingLabel = false;
    // The last selection is remembered by creation time, not by pointer or name, so it survives a
    // restart and a rename. If no node or no row matches, nothing is selected here.
    if (BookNode* last = m_model.tree.FindByCreateTime(m_model.settings.lastSelNode)) {
        if (QTreeWidgetItem* item = ItemOf(last)) {
            // A row can be current inside a collapsed branch, so the ancestors are opened to make
            // it visible.
            for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
            m_tree->setCurrentItem(item);
        }
    }
}

// Adds rows for the node and its descendants and returns the node's own row. With no parent row
// the node becomes a top-level row.
QTreeWidgetItem* CDlg_tree::AddItem(BookNode* node, QTreeWidgetItem* parentItem) {
    const bool settingLabel = m_settingLabel;
    // A row made with a parent is already in the tree, so setText, setData and setFlags would each
    // emit itemChanged. Fill has the flag set when it calls, hence the old value is restored at
    // the end rather than false.
    m_settingLabel = true;
    QTreeWidgetItem* first = nullptr;
    // Depth first with a list of its own: a stored tree may nest deeper than recursion allows.
    std::vector<std::pair<BookNode*, QTreeWidgetItem*>> pending{{node, parentItem}};
    while (!pending.empty()) {
        auto [current, parent] = pending.back();
        pending.pop_back();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        // The list starts with the node alone, so the first row made is the one to return.
        if (!first) first = item;
        item->setText(0, current->name);
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(current)));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The root's label is not editable: every book folder lies inside the root's folder.
        if (current->type == NodeCategory || current->type == NodeBook) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        // Children are taken from the back of the list, so they go on in reverse.
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
            // Pages and ignored nodes get no row, and since they are not put on the list, nothing
            // below them gets one either. For children A, B the list receives B, then A; A is
            // popped first and its row comes first.
            if ((*it)->type == NodeIgnored || (*it)->type == NodePage) continue;
            pending.emplace_back(it->get(), item);
        }
    }
    m_settingLabel = settingLabel;
    return first;
}

// Walks the rows and compares pointers without reading the nodes. The result is null for a node
// that has no row, such as a page.
QTreeWidgetItem* CDlg_tree::ItemOf(const BookNode* node) const {
    if (!node) return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (NodeOf(*it) == node) return *it;
    return nullptr;
}

int CDlg_tree::ItemCount() const {
    int count = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) ++count;
    return count;
}

BookNode* CDlg_tree::SelectedNode() const { return NodeOf(m_tree->currentItem()); }

// Returns the row's text, not the node's name. The two can differ for the root, whose label
// SetRootLabel changes on its own.
QString CDlg_tree::SelectedName() const {
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->text(0) : QString();
}

QString CDlg_tree::SelectedParentName() const {
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item && item->parent() ? item->parent()->text(0) : QString();
}

void CDlg_tree::SelectNode(BookNode* node) {
    QTreeWidgetItem* item = ItemOf(node);
    // A node may have been added to the model after the last fill, so the rows are rebuilt once
    // before the search is repeated. A null node skips this and clears the selection.
    if (!item && node) {
        Reload();
        item = ItemOf(node);
    }
    for (QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent()) up->setExpanded(true);
    const bool wasReady = m_ready;
    // The signal is muted and HandleSelection called by hand: this gives one pass, also when the
    // row was current already and no signal would come.
    m_ready = false;
    m_tree->setCurrentItem(item);
    m_ready = wasReady;
    HandleSelection();
}

void CDlg_tree::RefreshSelection() { HandleSelection(); }

// Brings the host in line with the current row. The root, no node, a category and a book each have
// their own path, and the first three show no page list. It reads the current state afresh, so it
// can be repeated after a change that leaves the same row current, as FinishRename and
// ImportFolder do.
void CDlg_tree::HandleSelection() {
    QTreeWidgetItem* item = m_tree->currentItem();
    BookNode* node = NodeOf(item);
    const bool browsing = m_host.browseFlag ? m_host.browseFlag() : false;

    if (item && node && node->type == NodeRoot) {
        Call(m_host.showPageList, nullptr, false);
        Call(m_host.clearPreviewImages);
        Call(m_host.showPageTools, false);
        Call(m_host.setBottomPanelPicture, false);
        emit selectionChanged(node);
        return;
    }
    if (!node) {
        Call(m_host.showPageList, nullptr, false);
        Call(m_host.showPageTools, false);
        Call(m_host.setBottomPanelPicture, false);
        Call(m_host.showStartScan, true);
        emit selectionChanged(nullptr);
        return;
    }
    // The root and an empty selection have returned above, so the setting keeps the last other
    // node, which Fill selects again.
    m_model.settings.lastSelNode = node->createTime;
    Call(m_host.cancelEditTool);

    if (node->type == NodeCategory) {
        Call(m_host.showPreview, false);
        Call(m_host.showCameraPanels, !browsing);
        Call(m_host.setBottomPanelPicture, false);
        Call(m_host.showPageTools, false);
        Call(m_host.showPageList, nullptr, false);
        Call(m_host.clearPreviewImages);
        emit selectionChanged(node);
        return;
    }
    if (node->type != NodeBook) return;

    Call(m_host.showPreview, browsing);
    Call(m_host.showCameraPanels, !browsing);
    // Pages whose source image was deleted outside the program leave the book first;
    // while the book's folder or the whole library is missing, every record stays.
    const MissingSourcesResult sources = DropPagesWithMissingSources(m_model.tree, node);
    // Saving just when records were dropped keeps plain browsing through books from writing the
    // index each time.
    if (sources.removed > 0) Save();
    TellMissingFolder(sources, *node);
    // The list is handed over after the drop, and so is the last page read below; in the other
    // order a page just removed could still be shown.
    Call(m_host.showPageList, node, true);
    if (node->pages.empty()) {
        m_lastPagePaths.clear();
        Call(m_host.clearPreviewImages);
        Call(m_host.showSelectionFrame, false);
        Call(m_host.showPageTools, false);
        Call(m_host.showStartScan, true);
        Call(m_host.setBottomPanelPicture, false);
    } else {
        // A book opens at its last page. The branch for an empty book above makes back() valid
        // here.
        const PageRecord& last = *node->pages.back();
        const QString folder = m_model.tree.NodeFolderPath(node);
        // The order is source, left side, right side, and the showPage call relies on these
        // positions.
        m_lastPagePaths = {PageSourcePath(folder, last.path), PageProcessedPath(folder, last.path, PageSide::Left),
                           PageProcessedPath(folder, last.path, PageSide::Right)};
        Call(m_host.showPage, m_lastPagePaths[0], m_lastPagePaths[1], m_lastPagePaths[2]);
        Call(m_host.showSelectionFrame, true);
        Call(m_host.showColourCode, last.ColorMode);
        Call(m_host.enableAssist, last.ScanPaperType);
        Call(m_host.showPageTools, true);
        Call(m_host.setBottomPanelPicture, true);
    }
    emit selectionChanged(node);
}

// A 0 stands for a separator. The root gets no rename, remove or import command, and a null node
// or another type gives an empty list, which means no menu.
std::vector<int> CDlg_tree::MenuCommandsFor(const BookNode* node) {
    if (!node) return {};
    if (node->type == NodeRoot) return {CmdCreateCategory, CmdOpenFolder};
    if (node->type == NodeCategory || node->type == NodeBook)
        return {CmdCreateSubNode, 0, CmdRename, CmdRemove, 0, CmdOpenFolder, 0, CmdImportFolder};
    return {};
}

void CDlg_tree::ShowContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item) return;
    // The commands work on the current row, so the clicked row must become current before the menu
    // opens. This also runs HandleSelection if another row was current.
    m_tree->setCurrentItem(item);
    const std::vector<int> commands = MenuCommandsFor(NodeOf(item));
    if (commands.empty()) return;
    // The table maps commands to text keys; the order of the menu comes from MenuCommandsFor, not
    // from here.
    static const std::pair<int, const char*> kTexts[] = {
        {CmdCreateCategory, "CreateCategory"}, {CmdRename, "Rename"},         {CmdRemove, "Remove"},
        {CmdOpenFolder, "OpenInIE"},           {CmdCreateSubNode, "CreateSubNode"}, {CmdImportFolder, "OpenInDir"}};
    QMenu menu(this);
    for (int id : commands) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        for (const auto& [command, key] : kTexts)
            if (command == id) menu.addAction(m_model.texts.Text("TreeMenu", key).trimmed())->setData(id);
    }
    // The position is relative to the viewport, not to the tree widget. Closing the menu without a
    // choice gives null and no command runs.
    if (QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(pos))) OnCommand(chosen->data().toInt());
}

void CDlg_tree::OnCommand(int command) {
    switch (command) {
    case CmdCreateCategory: CreateCategory(); break;
    case CmdRename: StartRename(); break;
    case CmdRemove: RemoveSelected(); break;
    case CmdOpenFolder:
        if (openFolder) openFolder(NodeFolder());
        break;
    case CmdCreateSubNode: CreateSubNode(); break;
    case CmdImportFolder: ImportFolder(); break;
    default: break;
    }
}

// Makes a category together with a first book and selects the book.
void CDlg_tree::CreateCategory() {
    BookTree& tree = m_model.tree;
    BookNode* root = tree.Root();
    QTreeWidgetItem* rootItem = ItemOf(root);
    if (!root || !rootItem) return;
    const QString categoryName = NewCategoryName(tree, m_model.texts.TextOr("Wizard", "DefaultCategoryName", kFallbackCategoryName));
    const QString bookName = m_model.texts.TextOr("Wizard", "DefaultBookName", kFallbackBookName);
    const CategoryAndBook made = CreateCategoryAndBook(tree, categoryName, bookName, QDateTime::currentDateTime());
    if (!made.category || !made.book) {
        // A category without a book means the book's name was the one refused; no category means
        // it was the category's name. The check is then repeated to get the reason for the
        // message.
        const QString refused = made.category ? bookName : categoryName;
        RefuseName(int(CheckChildName(nullptr, refused)), refused);
        return;
    }
    // AddItem also walks the children, so the new book's row is made here and ItemOf can find it
    // on the next line.
    QTreeWidgetItem* categoryItem = AddItem(made.category, rootItem);
    // Selecting the book runs HandleSelection, which puts it into lastSelNode before the save
    // below.
    m_tree->setCurrentItem(ItemOf(made.book));
    rootItem->setExpanded(true);
    categoryItem->setExpanded(true);
    Save();
}

void CDlg_tree::CreateSubNode() {
    BookNode* node = SelectedNode();
    if (!node || (node->type != NodeCategory && node->type != NodeBook)) return;
    const QString base = node->type == NodeBook ? m_model.texts.TextOr("Wizard", "AddNewFolder", "New Folder")
                                                : m_model.texts.TextOr("Wizard", "DefaultBookName", kFallbackBookName);
    // The child is created and saved under a free name before the label editor opens, so
    // cancelling the edit keeps it under that name. It has to be selected, because StartRename
    // edits the current row.
    if (AddChildToSelected(FirstFreeChildName(node, base), true)) StartRename();
}

// Returns null when nothing is selected, the name is refused or the node cannot be made; in these
// cases neither a row is added nor the model saved. The folder import uses it too.
BookNode* CDlg_tree::AddChildToSelected(const QString& name, bool select) {
    QTreeWidgetItem* parentItem = m_tree->currentItem();
    BookNode* parent = NodeOf(parentItem);
    if (!parent) return nullptr;
    const NameProblem problem = CheckChildName(parent, name);
    if (problem != NameProblem::Ok) {
        RefuseName(int(problem), name);
        return nullptr;
    }
    BookNode* node = AddChildNode(m_model.tree, parent, name, QDateTime::currentDateTime());
    if (!node) return nullptr;
    QTreeWidgetItem* item = AddItem(node, parentItem);
    if (select) m_tree->setCurrentItem(item);
    parentItem->setExpanded(true);
    Save();
    return node;
}

void CDlg_tree::StartRename() {
    QTreeWidgetItem* item = m_tree->currentItem();
    const BookNode* node = NodeOf(item);
    // These are the two types whose rows AddItem marks editable.
    if (!node || (node->type != NodeCategory && node->type != NodeBook)) return;
    m_labelEditing = true;
    m_tree->editItem(item, 0);
}

void CDlg_tree::OnItemChanged(QTreeWidgetItem* item) {
    // Lets through just an edit of the current row by the operator; texts written under
    // m_settingLabel would otherwise start a rename.
    if (m_settingLabel || !item || item != m_tree->currentItem()) return;
    FinishRename(item->text(0));
}

// The row already shows the new text when this runs, while the node still has the old name. Each
// way out without a rename therefore has to write the old label back.
void CDlg_tree::FinishRename(const QString& text) {
    m_labelEditing = false;
    QTreeWidgetItem* item = m_tree->currentItem();
    BookNode* node = NodeOf(item);
    if (!item || !node) return;
    auto setLabel = [&](const QString& label) {
        // Without the flag, setText would come back through OnItemChanged and enter this method
        // again.
        m_settingLabel = true;
        item->setText(0, label);
        m_settingLabel = false;
    };
    if (node->type != NodeCategory && node->type != NodeBook) {
        if (node->type == NodeRoot) setLabel(RootLabel());
        return;
    }
    const QString oldName = node->name;
    if (text.isEmpty() || text == oldName) {
        setLabel(oldName);
        return;
    }
    const NameProblem problem = CheckChildName(node->parent, text, node);
    if (problem != NameProblem::Ok) {
        setLabel(oldName);
        RefuseName(int(problem), text);
        return;
    }
    Call(m_host.clearPreviewImages);
    if (RenameNodeAndFolder(m_model.tree, node, text) != RenameOutcome::Renamed) {
        setLabel(oldName);
        Message(m_model.texts.TextOr("MessageBox", "Error", "Error"), m_model.texts.TextOr("MessageBox", "FailToRename", "Fail To Rename"), false);
        return;
    }
    setLabel(node->name);
    // The row stays current, so no signal comes. For a book, the page paths held by the host and
    // in m_lastPagePaths contain the old folder name and are built anew here.
    HandleSelection();
    Save();
}

// Asks first, then removes the row, the node and its folder, in an order that keeps rows from
// pointing at a destroyed node.
void CDlg_tree::RemoveSelected() {
    QTreeWidgetItem* item = m_tree->currentItem();
    BookNode* node = NodeOf(item);
    if (!node || !node->parent || (node->type != NodeCategory && node->type != NodeBook)) return;
    const QString text = m_model.texts.Text("MessageBox", "RemoveAllImageUnderNode") + item->text(0) + u'\n' +
                         m_model.texts.Text("MessageBox", "Click_Tooltip") + u'\n' + m_model.texts.Text("MessageBox", "CannotRestore");
    if (!Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"), text, true)) return;
    Call(m_host.clearPreviewImages);
    Call(m_host.showPageList, nullptr, false);
    // The name is copied because the messages below need it when the node may be gone.
    const QString name = node->name;
    // Deleting the current row makes the tree choose another one. Unmuted, that would run
    // HandleSelection in the middle of the removal, and for a book it could drop pages and save as
    // well.
    m_ready = false;
    delete item;  // the item goes first: nothing may point at the node once it is destroyed
    // The index is saved without the node before its folder is deleted.
    const RemoveResult removed = RemoveNodeSavedFirst(m_model.tree, node, [this] { return Save(); });
    m_ready = true;
    // Handles whichever row became current, once the model has settled.
    HandleSelection();
    const QString& language = m_model.settings.LanguageMode;
    if (removed.outcome == RemoveOutcome::NotSaved && !removed.folder.isEmpty())
        Message(m_model.texts.TextOr("MessageBox", "Error", "Error"),
                RemoveNotSavedMessage(name, removed.folder, language), false);
    else if (removed.outcome == RemoveOutcome::FilesLeft)
        Message(m_model.texts.TextOr("MessageBox", "Error", "Error"),
                RemoveFilesLeftMessage(name, removed.folder, language), false);
}

// Warns once when the library folder is absent. It stays silent when there is no root node or the
// path is not usable on this system, as a missing folder is not the matter then.
void CDlg_tree::CheckLibraryFolder() {
    const QString root = m_model.tree.NodeFolderPath(nullptr);
    if (!m_model.tree.Root() || !IsUsableLibraryRoot(root) || QFileInfo(root).isDir()) return;
    if (m_toldMissing.contains(root)) return;
    m_toldMissing.insert(root);
    Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"),
            LibraryFolderMissingMessage(root, m_model.settings.LanguageMode), false);
}

// Warns once per missing folder: with a disk unplugged, selecting the same book twice gives one
// message. As soon as the folders are present again the note is erased.
void CDlg_tree::TellMissingFolder(const MissingSourcesResult& sources, const BookNode& book) {
    const QString root = m_model.tree.NodeFolderPath(nullptr);
    const QString folder = m_model.tree.NodeFolderPath(&book);
    if (sources.folder == BookFolderState::Present) {
        // Found again: a later loss is told again.
        m_toldMissing.remove(root);
        m_toldMissing.remove(folder);
        // The earlier warning may have noted the library root, the book folder or its source
        // folder, so all three paths are cleared.
        m_toldMissing.remove(JoinPath(folder, QString::fromLatin1(kSourceFolder)));
        return;
    }
    if (m_toldMissing.contains(sources.missingFolder)) return;
    m_toldMissing.insert(sources.missingFolder);
    const QString& language = m_model.settings.LanguageMode;
    const QString text = sources.folder == BookFolderState::LibraryMissing
                             ? LibraryFolderMissingMessage(sources.missingFolder, language)
                             : BookFolderMissingMessage(book.name, sources.missingFolder, language);
    Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"), text, false);
}

// Imports a folder of images as a new child of the selected node. The target and the listing are
// checked before anything is created, so a refusal leaves the library as it was.
void CDlg_tree::ImportFolder() {
    // Pages are written below the library root: it must be this system's folder and
    // be there (not a disk that is not connected).
    const QString root = m_model.tree.NodeFolderPath(nullptr);
    if (!IsUsableLibraryRoot(root) || !QFileInfo(root).isDir()) {
        const QString& language = m_model.settings.LanguageMode;
        Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"),
                IsUsableLibraryRoot(root) ? LibraryFolderMissingMessage(root, language)
                                          : UnusableOutputDirMessage(root, language),
                false);
        return;
    }
    const QString path = chooseImportFolder ? chooseImportFolder() : QString();
    if (path.isEmpty()) return;
    // The flag can be left set by an earlier run, as closing a QProgressDialog emits canceled too;
    // without the reset the next import could stop at once.
    m_stopImport = false;
    const ImportFolderListing listing = ListImportFolder(path);
    switch (CheckFolderImport(listing, SelectedNode())) {
    case ImportCheck::Ok: break;
    case ImportCheck::Missing:
        if (plainMessage) plainMessage(QStringLiteral("文件打开失败，请确认文件路径是否正确"));
        return;
    case ImportCheck::EmptyOrSubfolders:
        if (plainMessage) plainMessage(QStringLiteral("文件夹为空或存在子文件夹"));
        return;
    case ImportCheck::ProcessedFolder: return;
    case ImportCheck::NothingSelected:
    case ImportCheck::NameTaken:
        Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"), m_model.texts.TextOr("MessageBox", "FailToImportDir", "Fail To Import dir"),
                false);
        return;
    case ImportCheck::UnsafeName: RefuseName(int(CheckChildName(nullptr, listing.name)), listing.name); return;
    }

    // The beforeFile hook switches the view to ViewBusy, so the mode is noted now and put back
    // after the run.
    const int savedViewMode = m_host.viewMode ? m_host.viewMode() : ViewBrowse;
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setRange(0, int(listing.files.size()));
    // Shows the dialog without the usual delay. With automatic closing off, it stays up until
    // close() below, even at the last file.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    connect(&progress, &QProgressDialog::canceled, this, [this] { m_stopImport = true; });

    FolderImportHooks hooks;
    m_firstImport = true;
    hooks.addChild = [this](const QString& name) {
        // Selecting the new node goes through the normal path, with its name check, row, selection
        // and save.
        BookNode* node = AddChildToSelected(name, true);
        m_firstImport = false;
        return node;
    };
    hooks.beforeFile = [this] {
        m_model.settings.AutoFlat = QStringLiteral("0");
        m_model.settings.ClrMode = QStringLiteral("0");
        m_model.settings.ImageProcessType = QStringLiteral("2");
        Call(m_host.prepareImportedCapture);
        Call(m_host.setViewMode, int(ViewBusy));
    };
    hooks.appendPage = appendPage;
    hooks.progress = [&](int done, int total) {
        progress.setLabelText(QStringLiteral("%1/%2").arg(done).arg(total));
        progress.setValue(done);
        // The import runs on this thread. Handling events between files lets the Cancel click and
        // MsgStopFolderImport set m_stopImport while it is under way.
        QCoreApplication::processEvents();
    };
    const FolderImportResult result = RunFolderImport(listing, hooks, m_stopImport);
    progress.close();
    // AddChildToSelected saved the new node while it was still empty; this save comes after the
    // pages were added, also when the import was stopped.
    Save();
    Call(m_host.setViewMode, savedViewMode);
    // The node has been current since it was created without pages, so its selection is handled
    // again to show what was imported.
    if (result.node) RefreshSelection();
    if (!result.failed.isEmpty()) {
        QStringList names;
        for (const QString& file : result.failed) names << QFileInfo(file).fileName();
        // The count is complete but the list is cut at ten names: 14 failures give "14 file(s)"
        // followed by the first 10.
        Message(m_model.texts.TextOr("MessageBox", "Warning", "Warning"),
                QStringLiteral("%1 file(s) could not be read as images and were not imported:\n%2")
                    .arg(result.failed.size())
                    .arg(names.mid(0, 10).join(u'\n')),
                false);
    }
}

// Changes the row alone, not the root node's name, so the next Fill shows the node's name again.
void CDlg_tree::SetRootLabel(const QString& label) {
    QTreeWidgetItem* root = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    if (!root) return;
    m_settingLabel = true;
    root->setText(0, label.isEmpty() ? QStringLiteral("Books") : label);
    m_settingLabel = false;
}

QString CDlg_tree::RootLabel() const {
    const QTreeWidgetItem* root = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    return root ? root->text(0) : QString();
}

// Without a selection the output folder stands in, with a slash added if needed: "D:/Scans"
// becomes "D:/Scans/".
QString CDlg_tree::NodeFolder() const {
    if (const BookNode* node = SelectedNode()) return m_model.tree.NodeFolderPath(node);
    QString folder = m_model.settings.OutputDir;
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// The folder names are appended directly, so these methods rely on NodeFolder ending in a slash.
QString CDlg_tree::SourceFolder() const { return NodeFolder() + QLatin1String(kSourceFolder) + u'/'; }
QString CDlg_tree::ProcessedFolder() const { return NodeFolder() + QLatin1String(kProcessedFolder) + u'/'; }
QString CDlg_tree::LaserSourceFolder() const {
    return SourceFolder() + QLatin1String(kLaserSourceFolder) + u'/';
}

// The stop request arrives as a custom event, which the progress hook lets in during an import.
bool CDlg_tree::event(QEvent* event) {
    if (int(event->type()) == MsgStopFolderImport) {
        m_stopImport = true;
        return true;
    }
    return QWidget::event(event);
}

void CDlg_tree::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape are no dialog keys here; the label editor handles its own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CDlg_tree::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Leaves a strip of kGripWidth free at the right edge, where the panel itself gets the mouse.
    // The max keeps the tree's width from going negative when the panel is narrower than the
    // strip.
    m_tree->setGeometry(0, 0, std::max(0, width() - kGripWidth), height());
    // A nearly closed panel does not overwrite the remembered width, so the last real width stays
    // known.
    if (width() > kMinRememberedWidth) m_rememberedWidth = width();
    Call(m_host.showTreeSwitch, width() > 2);
}

void CDlg_tree::SetPanelWidth(int width) {
    // The limit is half the parent: in a parent 1200 wide, a request for 900 gives 600. The inner
    // max keeps the limit from falling below kGripWidth, since std::clamp needs its bounds in
    // order.
    const int limit = parentWidget() ? std::max(kGripWidth, parentWidget()->width() / 2) : 2000;
    m_preferredWidth = std::clamp(width, kGripWidth, limit);
    if (m_preferredWidth > kMinRememberedWidth) m_rememberedWidth = m_preferredWidth;
    // The host arranges the panels when it can; a panel without that callback resizes itself.
    if (m_host.layoutPanels)
        m_host.layoutPanels();
    else
        resize(m_preferredWidth, height());
}

void CDlg_tree::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().x() >= width() - kGripReach) {
        m_dragging = true;  // the press grabs the mouse until the release
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CDlg_tree::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        // The position counts from the panel's left edge, so x is the wanted width. Dragging past
        // that edge gives a negative x, which SetPanelWidth raises to kGripWidth.
        SetPanelWidth(int(event->position().x()));
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CDlg_tree::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace qm
