#pragma once

#include "controls/panel_widget.h"

namespace qm {

// The zoom bar under the live view.
class CDlg_CameraScale : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_CameraScale(QWidget* parent = nullptr);
};

// The capture settings beside the live view.
class CDlg_CameraSetting : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_CameraSetting(QWidget* parent = nullptr);
};

// The capture buttons under the live view.
class CDlg_ScanOperator : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_ScanOperator(QWidget* parent = nullptr);
    void PressScanButton() { ++m_scanPresses; }
    void StartRecording() { m_recording = true; }
    void StopRecording() { m_recording = false; }
    int ScanPresses() const { return m_scanPresses; }
    bool IsRecording() const { return m_recording; }

private:
    int m_scanPresses = 0;
    bool m_recording = false;
};

// The page-turn capture panel.
class CDlg_AutoScanPage : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_AutoScanPage(QWidget* parent = nullptr);
};

}  // namespace qm
