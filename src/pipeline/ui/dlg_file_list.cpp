#include "pipeline/ui/dlg_file_list.h"

#include "library/tree/book_node.h"

namespace qm {

CDlg_FileList::CDlg_FileList(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_FileList"), parent) {}

int CDlg_FileList::PageCount() const {
    return m_book && m_book->type == NodeBook ? static_cast<int>(m_book->pages.size()) : 0;
}

}  // namespace qm
