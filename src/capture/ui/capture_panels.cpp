#include "capture/ui/capture_panels.h"

namespace qm {

CDlg_CameraScale::CDlg_CameraScale(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_CameraScale"), parent) {}
CDlg_CameraSetting::CDlg_CameraSetting(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_CameraSetting"), parent) {}
CDlg_ScanOperator::CDlg_ScanOperator(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_ScanOperator"), parent, QColor(60, 60, 64)) {}
CDlg_AutoScanPage::CDlg_AutoScanPage(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_AutoScanPage"), parent) {}

}  // namespace qm
