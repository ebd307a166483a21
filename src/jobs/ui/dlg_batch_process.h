#pragma once

#include "controls/panel_widget.h"

namespace qm {

// The batch panel at the bottom of the browse view.
class CDlg_BatchProcess : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_BatchProcess(QWidget* parent = nullptr);
};

}  // namespace qm
