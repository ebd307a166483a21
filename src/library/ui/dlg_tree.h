#pragma once

#include <QWidget>

namespace qm {
class AppModel;
class BookNode;

// The category and book tree on the left of the main window.
class CDlg_tree : public QWidget {
    Q_OBJECT
public:
    explicit CDlg_tree(AppModel& model, QWidget* parent = nullptr);

    // Items shown in the tree (0 when the library has no root yet).
    int ItemCount() const;
    // The selected node, or null.
    BookNode* SelectedNode() const { return m_selected; }
    void SelectNode(BookNode* node);
    void SetRootLabel(const QString& label);

signals:
    void selectionChanged(qm::BookNode* node);

private:
    AppModel& m_model;
    BookNode* m_selected = nullptr;
    QString m_rootLabel;
};

}  // namespace qm
