#pragma once

#include "controls/panel_widget.h"

namespace qm {

// The live camera view. Until it is built, taking stills reports that the function is
// not available yet; camera presence comes from the device library.
class CDlg_Camera : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_Camera(QWidget* parent = nullptr);

    // True when the device library lists a camera (the built-in virtual camera stands in
    // when none is attached).
    bool HasOpenCamera() const;
    void StartPreview();
    void PausePreview();
    void Stop();
    // Still requests of the main window.
    void Capture(int captureMode);
    void TakeStillFromDevice();
    // Zoom of the preview, kept within 1 to 16.
    void ZoomAtCursor(double factor);
    double Zoom() const { return m_zoom; }

    bool IsPreviewRunning() const { return m_previewRunning; }

private:
    bool m_previewRunning = false;
    double m_zoom = 1.0;
};

}  // namespace qm
