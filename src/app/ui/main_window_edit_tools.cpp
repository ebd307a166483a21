// The main window's side of the page editor: the toolbar buttons that open the editing
// tools on the preview, the assist tool bar, and the seal tool of the camera settings.
#include <QAbstractButton>

#include <utility>

#include "app/ui/control_ids.h"
#include "app/ui/main_window.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "editing/ui/dlg_assist.h"
#include "editing/ui/page_editor.h"
#include "editing/ui/seal_tool.h"
#include "editing/ui/view_operator.h"
#include "jobs/ui/dlg_batch_process.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

void CVelloraDlg::CreateEditTools() {
    PageEditor::Hooks hooks;
    hooks.curveClosed = [this] {
        // Closing the curve panel leaves the page tools: back to the browse view.
        if (m_state.viewMode != ViewAssist) m_state.viewMode = ViewBrowse;
    };
    // The batch panel beside the preview gives way while a view is in an editing mode: a
    // batch run would rewrite the page under the editor.
    hooks.showSidePanel = [this](bool show) {
        if (!show) {
            if (!m_batch->isHidden()) {
                m_batch->hide();
                m_sidePanelHiddenForEdit = true;
            }
            return;
        }
        if (!std::exchange(m_sidePanelHiddenForEdit, false)) return;
        const bool browsing = m_state.viewMode == ViewBrowse || m_state.viewMode == ViewSingleSide;
        if (m_state.browseFlag && browsing) m_batch->show();
    };
    m_editor = new PageEditor(m_preview, m_fileList, *this, hooks, this);
    connect(m_preview, &CDlg_ImgPreview::previousPageRequested, this, [this] { SelectNeighbourPage(-1); });
    connect(m_preview, &CDlg_ImgPreview::nextPageRequested, this, [this] { SelectNeighbourPage(1); });
    connect(m_preview, &CDlg_ImgPreview::viewDoubleClicked, this, &CVelloraDlg::ToggleSinglePageView);

    CDlg_AddStempel::Hooks seal;
    seal.sealBox = [this] { return m_camera ? m_camera->SealBox() : QRect(); };
    seal.setSealBox = [this](const QRect& box, bool shown) {
        if (m_camera) m_camera->SetSealBox(box, shown);
    };
    seal.message = [this](const QString& text) { ShowMessage(Text("MessageBox", "Tooltip"), text, false); };
    m_sealTool = new CDlg_AddStempel(&m_model.texts, std::move(seal), this);
    m_refreshRegistrations.push_back(
        m_languageRefresh.Register(LanguageRefreshSlot::SealDialog, [this] { m_sealTool->RefreshTexts(); }));
    if (QAbstractButton* open = m_cameraSetting->Control(CDlg_CameraSetting::IdSeal)) {
        open->setEnabled(true);
        connect(open, &QAbstractButton::clicked, this, [this] {
            m_sealTool->adjustSize();
            m_sealTool->move(std::max(0, m_cameraSetting->x() - m_sealTool->width()),
                             m_cameraSetting->y() + m_cameraSetting->height() - m_sealTool->height());
            m_sealTool->show();
            m_sealTool->raise();
        });
    }
}

void CVelloraDlg::ConnectEditToolButtons() {
    for (int id : {IdCurve, IdPen, IdCrop, IdFreeRotate, IdImageProcessing, IdSource}) {
        if (QAbstractButton* button = Button(id))
            connect(button, &QAbstractButton::clicked, this, [this, id] { OpenEditTool(id); });
    }
}

void CVelloraDlg::OpenEditTool(int toolbarId) {
    if (!m_editor) return;
    switch (toolbarId) {
    case IdCurve:
        if (m_state.browseFlag) m_editor->OpenCurve();
        break;
    case IdPen: m_editor->OpenTool(CDlg_Assist::IdPen); break;
    case IdCrop: m_editor->OpenTool(CDlg_Assist::IdCrop); break;
    case IdFreeRotate: m_editor->OpenTool(CDlg_Assist::IdRotate); break;
    case IdSource:
        // The camera photo beside the flattened pages, or hidden again on a second press.
        if (m_fileList->CurrentPage())
            m_preview->SetViewShown(CDlg_ImgPreview::ViewSource, !m_preview->SourceViewShown());
        break;
    case IdImageProcessing:
        // The image-processing tools need a page on show.
        if (m_fileList->CurrentPage()) m_editor->ShowAssist(!m_editor->AssistShown());
        break;
    default: break;
    }
}

void CVelloraDlg::ToggleSinglePageView(int view) {
    // Only over the pages of an open book, outside the assist mode and while no curve is
    // edited; the source view never takes part.
    if (!m_state.browseFlag || m_state.viewMode == ViewAssist || !m_fileList->CurrentPage() ||
        m_fileList->PageCount() == 0 || m_editor->Operator(CDlg_ImgPreview::ViewSource).IsCurving())
        return;
    if (view != CDlg_ImgPreview::ViewLeft && view != CDlg_ImgPreview::ViewRight) return;
    const int other = view == CDlg_ImgPreview::ViewLeft ? CDlg_ImgPreview::ViewRight : CDlg_ImgPreview::ViewLeft;
    if (m_state.viewMode == ViewBrowse) {
        m_preview->SetViewShown(CDlg_ImgPreview::ViewSource, false);
        m_preview->SetViewShown(other, false);
        m_state.viewMode = ViewSingleSide;
        m_state.sideView = true;
    } else if (m_state.viewMode == ViewSingleSide) {
        m_preview->SetViewShown(CDlg_ImgPreview::ViewSource, false);
        m_preview->SetViewShown(other, true);
        m_preview->SetViewShown(view, true);
        m_state.viewMode = ViewBrowse;
        m_state.sideView = false;
    }
}

void CVelloraDlg::FillSealFromTool(SealCompositionState& state) const {
    if (m_sealTool) m_sealTool->FillSealState(state);
}

}  // namespace qm
