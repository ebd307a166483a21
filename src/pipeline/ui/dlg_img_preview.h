#pragma once

#include "controls/panel_widget.h"

namespace qm {

// The preview and editing view of the selected page.
class CDlg_ImgPreview : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_ImgPreview(QWidget* parent = nullptr);

    // Drops the source, left and right images.
    void ClearImages() {}
    void ShowSelectedPage() {}
    void ClearSelectionFrame() {}
    // The preview's strip of editing tools.
    void ShowToolStrip(bool show) { m_toolStripShown = show; }
    bool ToolStripShown() const { return m_toolStripShown; }

private:
    bool m_toolStripShown = false;
};

}  // namespace qm
