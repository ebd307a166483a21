#include "library/ui/dlg_tree.h"

#include "app/model/app_model.h"

namespace qm {
namespace {

int CountNodes(const BookNode* node) {
    if (!node) return 0;
    int count = 1;
    for (const auto& child : node->children) count += CountNodes(child.get());
    return count;
}

}  // namespace

CDlg_tree::CDlg_tree(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("CDlg_tree"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    setPalette(p);
}

int CDlg_tree::ItemCount() const { return CountNodes(m_model.tree.Root()); }

void CDlg_tree::SelectNode(BookNode* node) {
    m_selected = node;
    if (node) m_model.settings.lastSelNode = node->createTime;
    emit selectionChanged(node);
}

void CDlg_tree::SetRootLabel(const QString& label) { m_rootLabel = label; }

}  // namespace qm
