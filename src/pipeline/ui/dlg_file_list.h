#pragma once

#include "controls/panel_widget.h"

namespace qm {
class BookNode;

// The page list of the selected book, on the right of the main window.
class CDlg_FileList : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_FileList(QWidget* parent = nullptr);

    void ShowBook(BookNode* book) { m_book = book; }
    BookNode* Book() const { return m_book; }
    // Pages in the list.
    int PageCount() const;
    // Gets the list ready to receive a captured page.
    void PrepareNewPage() {}

private:
    BookNode* m_book = nullptr;
};

}  // namespace qm
