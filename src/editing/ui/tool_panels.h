#pragma once

#include "controls/panel_widget.h"

namespace qm {

// Page tools shown beside the preview.
class CDlg_SaturationContrastSharpen : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_SaturationContrastSharpen(QWidget* parent = nullptr);
};

class CDlg_WaterMark : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_WaterMark(QWidget* parent = nullptr);
};

class CDlg_FillHole : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_FillHole(QWidget* parent = nullptr);
};

class CDlg_CropParamSetting : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_CropParamSetting(QWidget* parent = nullptr);
};

}  // namespace qm
