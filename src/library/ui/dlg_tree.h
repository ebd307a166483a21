#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <vector>

#include "library/ui/tree_panel_host.h"

class QTreeWidgetItem;

namespace qm {
class AppModel;
class BookNode;
class CScrollBarTree;
struct MissingSourcesResult;

// The category and book tree on the left of the main window: shows the book tree, creates,
// renames, removes and opens categories and books, imports a folder as a book, and tells
// the main window what to show for the selected node.
class CDlg_tree : public QWidget {
    Q_OBJECT
public:
    // Command ids of the context menus.
    enum Command : int {
        CmdCreateCategory = 1041,
        CmdRename = 1043,
        CmdRemove = 1044,
        CmdOpenFolder = 1045,
        CmdCreateSubNode = 1058,
        CmdImportFolder = 1109,
    };
    static constexpr int kTreeControlId = 1025;
    static constexpr int kItemHeight = 28;
    static constexpr int kGripWidth = 3;     // right edge left free for resizing
    static constexpr int kGripReach = 10;    // the size cursor shows this close to the edge
    static constexpr int kMinRememberedWidth = 200;

    explicit CDlg_tree(AppModel& model, QWidget* parent = nullptr);
    ~CDlg_tree() override;

    // Connects the main window's services and fills the tree from the model: one item per
    // node, depth first; re-selects the node of `lastSelNode`, runs the selection handling
    // once and sets the ready flag.
    void Initialise(const TreePanelHost& host);
    // Empties the tree control and fills it again from the model (the output folder changed).
    void Reload();
    bool IsReady() const { return m_ready; }

    // Items shown in the tree (0 when the library has no root yet).
    int ItemCount() const;
    // The node of the selected item, or null (nothing selected or an item without a node).
    BookNode* SelectedNode() const;
    QString SelectedName() const;
    QString SelectedParentName() const;
    // Selects the item of `node` (the tree is filled again first when the node was added to
    // the model behind the panel's back) and runs the selection handling.
    void SelectNode(BookNode* node);
    // Runs the selection handling for the current item.
    void RefreshSelection();
    // Makes a child of the selected node with its folder and an item for it.
    BookNode* AddChildToSelected(const QString& name, bool select);
    // The root item's label after a language change; the root node keeps its name.
    void SetRootLabel(const QString& label);
    QString RootLabel() const;

    // Folder paths of the selected book, each ending in '/'.
    QString NodeFolder() const;
    QString SourceFolder() const;
    QString ProcessedFolder() const;
    QString LaserSourceFolder() const;

    // The commands of the context menus.
    void OnCommand(int command);
    // Ids of the context menu for a node type (0 stands for a separator); empty for none.
    static std::vector<int> MenuCommandsFor(const BookNode* node);
    // Ends a label edit of the selected item with `text` (an empty text changes nothing).
    void FinishRename(const QString& text);
    // Tells the operator once when the library has books but its folder (OutputDir)
    // cannot be found, as after a start with the library's disk not connected.
    void CheckLibraryFolder();
    // Saves the model through the main window, which reports a failure; false then.
    bool SaveModel() { return Save(); }
    // The folder import of command 1109, run with a progress window.
    void ImportFolder();

    // Width the main window gives the panel, and the last width over 200 pixels.
    int PreferredWidth() const { return m_preferredWidth; }
    int RememberedWidth() const { return m_rememberedWidth; }
    bool IsDragging() const { return m_dragging; }

    // The paths last given to the preview (kept while the preview cannot show them).
    const QStringList& LastPagePaths() const { return m_lastPagePaths; }
    // Stop flag of the folder import (message 2046).
    bool StopRequested() const { return m_stopImport.load(); }

    CScrollBarTree* Tree() const { return m_tree; }
    QTreeWidgetItem* ItemOf(const BookNode* node) const;

    // Replaceable in tests: the skinned message box (title, text, two buttons) -> OK; the
    // plain system message; the folder picker of the import; the file manager; the page
    // hand-off of the import.
    std::function<bool(const QString&, const QString&, bool)> showMessage;
    std::function<void(const QString&)> plainMessage;
    std::function<QString()> chooseImportFolder;
    std::function<void(const QString&)> openFolder;
    std::function<bool(const QString& file, BookNode* book)> appendPage;

signals:
    void selectionChanged(qm::BookNode* node);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    QTreeWidgetItem* AddItem(BookNode* node, QTreeWidgetItem* parentItem);
    void HandleSelection();
    void ShowContextMenu(const QPoint& pos);
    void CreateCategory();
    void CreateSubNode();
    void StartRename();
    void RemoveSelected();
    void OnItemChanged(QTreeWidgetItem* item);
    bool Message(const QString& title, const QString& text, bool twoButtons);
    void RefuseName(int problem, const QString& name);
    bool Save();
    // Tells the operator once that the library or a book's folder cannot be found.
    void TellMissingFolder(const MissingSourcesResult& sources, const BookNode& book);
    void SetPanelWidth(int width);

    AppModel& m_model;
    TreePanelHost m_host;
    CScrollBarTree* m_tree;
    bool m_ready = false;
    bool m_labelEditing = false;
    bool m_settingLabel = false;  // the panel itself changes an item's label
    bool m_firstImport = false;
    bool m_dragging = false;
    std::atomic<bool> m_stopImport{false};
    int m_preferredWidth = 270;
    int m_rememberedWidth = 270;
    QStringList m_lastPagePaths;
    QSet<QString> m_toldMissing;  // missing folders the operator was told about
};

}  // namespace qm
