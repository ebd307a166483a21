#include "editing/ui/tool_panels.h"

namespace qm {

CDlg_SaturationContrastSharpen::CDlg_SaturationContrastSharpen(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_SaturationContrastSharpen"), parent) {}
CDlg_WaterMark::CDlg_WaterMark(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_WaterMark"), parent) {}
CDlg_FillHole::CDlg_FillHole(QWidget* parent) : PanelWidget(QStringLiteral("CDlg_FillHole"), parent) {}
CDlg_CropParamSetting::CDlg_CropParamSetting(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_CropParamSetting"), parent) {}

}  // namespace qm
