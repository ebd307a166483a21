#pragma once

#include <atomic>

#include "controls/panel_widget.h"

namespace qm {

// The live camera view.
class CDlg_Camera : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_Camera(QWidget* parent = nullptr);

    bool HasOpenCamera() const { return m_cameraOpen; }
    void StartPreview();
    void PausePreview();
    void Stop();
    // Still requests of the main window.
    void Capture(int captureMode);
    void TakeStillFromDevice();
    void ZoomAtCursor(double factor);

    bool IsPreviewRunning() const { return m_previewRunning; }
    int StillRequests() const { return m_stillRequests; }

private:
    bool m_cameraOpen = true;  // the built-in virtual camera is always there
    bool m_previewRunning = false;
    int m_stillRequests = 0;
    double m_zoom = 1.0;
};

}  // namespace qm
