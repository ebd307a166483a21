#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

CDlg_ImgPreview::CDlg_ImgPreview(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_ImgPreview"), parent, QColor(30, 30, 32)) {}

}  // namespace qm
