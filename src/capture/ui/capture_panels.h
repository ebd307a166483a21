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

// The capture buttons under the live view. Until it is built, its functions report
// that they are not available yet.
class CDlg_ScanOperator : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_ScanOperator(QWidget* parent = nullptr);
    void PressScanButton() { ReportNotAvailable("ScanOperator", "Scan"); }
    void StartRecording() { ReportNotAvailable("ScanOperator", "StartVideo"); }
    void StopRecording() { ReportNotAvailable("ScanOperator", "StopVideo"); }
};

// The page-turn capture panel.
class CDlg_AutoScanPage : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_AutoScanPage(QWidget* parent = nullptr);
};

}  // namespace qm
