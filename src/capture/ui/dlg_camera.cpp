#include "capture/ui/dlg_camera.h"

#include <algorithm>

#include "imaging/qm/qm.h"

namespace qm {

namespace {
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 16.0;
}  // namespace

CDlg_Camera::CDlg_Camera(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_Camera"), parent, QColor(20, 20, 22)) {}

bool CDlg_Camera::HasOpenCamera() const { return qmGetDevCount(QM_DEVICE_VIDEO) > 0; }

void CDlg_Camera::StartPreview() { m_previewRunning = HasOpenCamera(); }
void CDlg_Camera::PausePreview() { m_previewRunning = false; }
void CDlg_Camera::Stop() { m_previewRunning = false; }
void CDlg_Camera::Capture(int) { ReportNotAvailable("ScanOperator", "Scan"); }
void CDlg_Camera::TakeStillFromDevice() { ReportNotAvailable("ScanOperator", "Scan"); }
void CDlg_Camera::ZoomAtCursor(double factor) { m_zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom); }

}  // namespace qm
