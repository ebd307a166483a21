#pragma once

#include <functional>

#include "controls/skinned_dialog.h"

class QLineEdit;
class QSpinBox;

namespace qm {

class AppModel;
class CDlg_tree;
class FButton;
class FStatic;

// The book wizard: creates the first category and book of the library, a book under the
// selected category, or chapters (sub-books) of the selected book, before scanning starts.
class CDlg_CreateBookNode : public SkinnedDialog {
    Q_OBJECT
public:
    enum Control : int {
        IdLabelCategory = 1002,
        IdLabelBook = 1003,
        IdCancel = 1007,
        IdHidden = 1008,
        IdCategoryEdit = 1010,
        IdBookEdit = 1011,
        IdChapterCount = 1015,
        IdChapterLabel = 1055,
    };
    // What the tree panel shows when the wizard opens.
    enum class State { TreeEmpty, NoSelection, RootSelected, CategorySelected, BookSelected };

    CDlg_CreateBookNode(CDlg_tree& tree, AppModel& model, QWidget* parent = nullptr);

    State WizardState() const { return m_state; }
    QLineEdit* CategoryEdit() const { return m_categoryEdit; }
    QLineEdit* BookEdit() const { return m_bookEdit; }
    QSpinBox* ChapterCount() const { return m_chapterCount; }
    bool ChapterGroupShown() const { return m_chapterGroupShown; }
    FButton* CreateButton() const { return m_create; }
    FButton* CancelButton() const { return m_cancel; }

    // Create (1006): makes the nodes for the state and closes with OK; a refused name
    // keeps the wizard open.
    void OnCreate();

    // The wizard's own message box (title, text) -> replaceable in tests.
    std::function<void(const QString&, const QString&)> showMessage;

private:
    bool EditsUsable();
    bool CreateCategoryAndBookFromEdits();

    CDlg_tree& m_tree;
    AppModel& m_model;
    State m_state;
    QLineEdit* m_categoryEdit;
    QLineEdit* m_bookEdit;
    FStatic* m_chapterLabel;
    QSpinBox* m_chapterCount;
    FButton* m_create;
    FButton* m_cancel;
    bool m_chapterGroupShown = false;
};

}  // namespace qm
