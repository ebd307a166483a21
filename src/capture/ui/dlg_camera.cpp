#include "capture/ui/dlg_camera.h"

namespace qm {

CDlg_Camera::CDlg_Camera(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_Camera"), parent, QColor(20, 20, 22)) {}

void CDlg_Camera::StartPreview() { m_previewRunning = m_cameraOpen; }
void CDlg_Camera::PausePreview() { m_previewRunning = false; }
void CDlg_Camera::Stop() { m_previewRunning = false; }
void CDlg_Camera::Capture(int) { ++m_stillRequests; }
void CDlg_Camera::TakeStillFromDevice() { ++m_stillRequests; }
void CDlg_Camera::ZoomAtCursor(double factor) { m_zoom *= factor; }

}  // namespace qm
