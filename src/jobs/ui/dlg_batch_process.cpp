#include "jobs/ui/dlg_batch_process.h"

namespace qm {

CDlg_BatchProcess::CDlg_BatchProcess(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_BatchProcess"), parent) {}

}  // namespace qm
