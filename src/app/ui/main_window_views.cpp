// The view switches of the main window: scan view, browse view and the special modes.
#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>

#include "app/ui/control_ids.h"
#include "app/ui/main_window.h"
#include "app/view/main_commands.h"
#include "editing/ui/page_editor.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "controls/static_label.h"
#include "editing/ui/tool_panels.h"
#include "jobs/ui/dlg_batch_process.h"
#include "library/actions/library_messages.h"
#include "library/paths/book_folders.h"
#include "library/ui/dlg_tree.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {
namespace {

void SetVisible(QWidget* widget, bool visible) {
    if (widget) widget->setVisible(visible);
}

// The page tools under the preview, in their order on screen.
constexpr int kPageTools[] = {IdPreviousPage, IdNextPage, IdZoomIn,          IdZoomOut,      IdFit,
                              IdActualSize,   IdRotateLeft, IdRotateRight,   IdFlattenAgain, IdImageProcessing,
                              IdOcr,          IdPrint,      IdAssist};

}  // namespace

void CVelloraDlg::LayoutPanels() {
    LayoutInput in;
    in.client = size();
    in.treeHidden = m_state.treeHidden;
    in.treeWidth = m_tree->PreferredWidth();
    in.browseFlag = m_state.browseFlag;
    in.assistMode = m_state.viewMode == ViewAssist;
    if (QAbstractButton* sw = Button(IdSwitchView)) in.switchButton = sw->size();
    in.operatorPanel = QSize(std::min(600, width() / 2), 70);
    m_layout = ComputeMainLayout(in);

    m_tree->setGeometry(m_layout.tree);
    m_fileList->setGeometry(m_layout.pageList);
    m_preview->setGeometry(m_layout.preview);
    m_cameraSetting->setGeometry(m_layout.cameraSettings);
    m_camera->setGeometry(m_layout.camera);
    m_cameraScale->setGeometry(m_layout.zoomBar);
    m_scanOperator->setGeometry(m_layout.operatorPanel);
    m_autoScan->setGeometry(m_layout.cameraSettings);
    // The strip under the preview holds the page tools: the batch panel takes the foot of
    // the page-list column beside it.
    m_batch->setGeometry(QRect(m_layout.pageList.left(), height() - layout::kPanelsBottomGap + 2,
                               m_layout.pageList.width(), layout::kPanelsBottomGap - 4));
    if (QAbstractButton* sw = Button(IdSwitchView)) sw->setGeometry(m_layout.switchButton);
    PlaceToolbar();
    update();
}

void CVelloraDlg::PlaceToolbar() {
    const int w = width();
    const int h = height();
    int x = w - 8;
    for (int id : {IdClose, IdMinimise, IdOptions}) {
        if (QWidget* b = Control(id)) {
            x -= b->width();
            b->move(x, (layout::kTreeTop - b->height()) / 2);
            x -= 4;
        }
    }
    if (m_title) m_title->setGeometry(16, 0, w / 2, layout::kTreeTop);
    if (QWidget* tree = Control(IdTreeSwitch)) tree->move(m_layout.tree.right() + 2, m_layout.tree.top() + 4);

    // The bottom strip of the browse view holds two rows: the colour indicators of the
    // selected page on top, the page tools under them, centred under the preview.
    PlaceColourIndicators();
    const int rowTop = m_colourIndicators.empty() ? h - layout::kPanelsBottomGap + 6
                                                  : m_colourIndicators.front()->geometry().bottom() + 7;
    int rowWidth = 0;
    for (int id : kPageTools) rowWidth += Control(id)->width() + 6;
    x = m_layout.preview.left() + (m_layout.preview.width() - rowWidth) / 2;
    for (int id : kPageTools) {
        QWidget* b = Control(id);
        b->move(x, rowTop);
        x += b->width() + 6;
    }
    // The edit tools ride on the preview's top edge.
    x = m_layout.preview.left() + 8;
    for (int id : {IdFreeRotate, IdPen, IdCurve, IdCrop, IdSource}) {
        QWidget* b = Control(id);
        b->move(x, m_layout.preview.top() + 4);
        x += b->width() + 4;
    }
    PlaceStartScan();
    QWidget* home = Control(IdHome);
    home->move(16, h - layout::kPanelsBottomGap + (layout::kPanelsBottomGap - home->height()) / 2);
    if (QWidget* label = Control(IdHomeLabel)) label->setGeometry(home->geometry().right() + 8, home->y(), 280, home->height());
}

void CVelloraDlg::ShowHome(bool show) {
    SetVisible(Control(IdHome), show);
    SetVisible(Control(IdHomeLabel), show);
}

void CVelloraDlg::UpdateHomeLabel() {
    const int step = m_scanOperator ? m_scanOperator->MergeCounter() : 0;
    if (auto* label = qobject_cast<FStatic*>(Control(IdHomeLabel)))
        label->SetText(Text("Tooltip", HomeLabelKey(m_state.imageMergeFlag, step)));
}

void CVelloraDlg::SetImageMergeFlag(bool on) {
    m_state.imageMergeFlag = on;
    UpdateHomeLabel();
}

void CVelloraDlg::HoldCaptureUntilPreview() {
    m_captureHeldForPreview = true;
    m_scanOperator->SetBtnScanState(true);
    m_cameraSetting->setEnabled(false);
}

void CVelloraDlg::ReleaseCaptureOnPreview() {
    // A capture under way keeps them until its still is handled.
    if (!m_captureHeldForPreview || m_camera->Busy() || m_camera->PreviewStarting()) return;
    m_captureHeldForPreview = false;
    m_scanOperator->SetBtnScanState(false);
    m_cameraSetting->setEnabled(true);
}

// Over an empty book the start-scan button stands in the middle of the view; beside
// pages it moves to the left end of the bottom strip so it never covers a page.
void CVelloraDlg::PlaceStartScan() {
    QWidget* start = Control(IdStartScan);
    QWidget* label = Control(IdStartScanLabel);
    if (!start || !label) return;
    if (m_fileList && m_fileList->PageCount() > 0) {
        const int stripTop = height() - layout::kPanelsBottomGap;
        start->move(m_layout.preview.left() + 12, stripTop + (layout::kPanelsBottomGap - start->height()) / 2);
        label->setGeometry(start->geometry().right() + 8, start->y(), 150, start->height());
        if (auto* text = qobject_cast<FStatic*>(label)) text->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    start->move(m_layout.centre.left() + (m_layout.centre.width() - start->width()) / 2,
                m_layout.centre.top() + (m_layout.centre.height() - start->height()) / 2);
    label->setGeometry(start->x() - 40, start->geometry().bottom() + 6, start->width() + 80, 24);
    if (auto* text = qobject_cast<FStatic*>(label)) text->SetAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void CVelloraDlg::ShowScanViewAtStart() {
    m_state.treeHidden = true;
    SetVisible(m_tree, false);
    SetVisible(m_preview, false);
    SetVisible(m_fileList, false);
    SetVisible(m_camera, true);
    SetVisible(m_cameraScale, true);
    SetVisible(m_cameraSetting, true);
    SetVisible(m_scanOperator, true);
    SetVisible(Control(IdTreeSwitch), false);
    SetVisible(Control(IdStartScan), false);
    SetVisible(Control(IdStartScanLabel), false);
    m_camera->StartPreview();
    ShowPageTools(false);
    ShowEditTools(false);
    ShowHome(true);
    m_state.viewMode = ViewScan;
    m_state.browseFlag = false;
    LayoutPanels();
}

bool CVelloraDlg::EnterScanView() {
    if (!m_camera->HasOpenCamera()) {
        ShowMessage(Text("MessageBox", "Warning"), Text("MessageBox", "CameraDetect"), false);
        return false;
    }
    SetVisible(Control(IdTreeSwitch), false);
    m_state.treeHidden = true;
    SetVisible(m_tree, false);
    SetTip(Control(IdSwitchView), Text("Tooltip", "EntryBrownMode"));
    m_preview->ClearImages();
    m_state.browseFlag = false;
    SetVisible(m_preview, false);
    SetVisible(m_camera, true);
    SetVisible(m_cameraScale, true);
    SetVisible(m_cameraSetting, true);
    m_camera->StartPreview();
    SetTip(Control(IdStartScan), Text("Tooltip", "StartScan"));
    LayoutPanels();
    ShowPageTools(false);
    return true;
}

void CVelloraDlg::EnterBrowseView() {
    SetVisible(Control(IdTreeSwitch), true);
    m_state.treeHidden = m_state.treeCollapsedByUser;
    SetVisible(m_tree, true);
    SetTip(Control(IdSwitchView), Text("Tooltip", "EntryScanMode"));
    SetVisible(m_camera, false);
    SetVisible(m_cameraScale, false);
    SetVisible(m_cameraSetting, false);
    SetVisible(m_preview, true);
    m_camera->PausePreview();
    m_state.browseFlag = true;
    LayoutPanels();
    ShowPageTools(true);
    RefreshTexts();
    SetBottomPanelPicture(m_state.sideView);
    m_preview->ShowSelectedPage();
    if (m_fileList->PageCount() == 0) {
        SetBottomPanelPicture(true);
        m_preview->ClearSelectionFrame();
        SetVisible(Control(IdStartScan), true);
        SetVisible(Control(IdStartScanLabel), true);
    }
}

void CVelloraDlg::OnSwitchView() {
    const bool wasBrowsing = m_state.browseFlag;
    if (wasBrowsing) {
        SetVisible(Control(IdStartScan), false);
        SetVisible(Control(IdStartScanLabel), false);
        if (!EnterScanView()) return;
    } else {
        SetVisible(Control(IdStartScan), true);
        SetVisible(Control(IdStartScanLabel), true);
        EnterBrowseView();
    }
}

void CVelloraDlg::OnHome() {
    if (m_state.imageMergeFlag) {
        // Only the waiting image merge is cancelled; the view stays, with the panels the
        // merge put away.
        m_scanOperator->CancelImageMerge();
        SetVisible(m_cameraSetting, true);
        SetVisible(m_scanOperator, true);
        UpdateHomeLabel();
        SetTip(Control(IdHome), Text("Tooltip", "MainMenu"));
        return;
    }
    ShowHome(false);
    SetVisible(m_scanOperator, false);
    if (m_state.viewMode == ViewAssist) {
        LeaveAssistMode();
    } else {
        if (!m_state.browseFlag) EnterBrowseView();
        SetVisible(m_autoScan, false);
        SetVisible(m_fileList, true);
        SetVisible(m_batch, true);
        SetVisible(m_tree, true);
    }
    m_state.viewMode = ViewBrowse;
    // The page list hid its export buttons while the scan view was on; the browse view shows them.
    m_fileList->RefreshListButtons();
    LayoutPanels();
}

void CVelloraDlg::OnCloseButton() {
    switch (m_state.viewMode) {
    case ViewBrowse:
        m_state.browseFlag = false;
        SetVisible(m_preview, false);
        SetVisible(m_camera, true);
        SetVisible(m_cameraScale, true);
        SetVisible(m_cameraSetting, true);
        SetVisible(m_scanOperator, true);
        m_camera->StartPreview();
        ShowHome(true);
        ShowPageTools(false);
        SetBottomPanelPicture(false);
        SetVisible(m_batch, false);
        SetVisible(m_fileList, false);
        SetVisible(m_tree, true);
        m_state.viewMode = ViewScan;
        LayoutPanels();
        break;
    case ViewSingleSide:
        ShowHome(false);
        [[fallthrough]];
    case ViewScan:
        if (ShowMessage(Text("MessageBox", "Tooltip"), Text("MessageBox", "Exit"), true)) close();
        break;
    case ViewAssist: LeaveAssistMode(); break;
    case ViewRecording:
        ShowMessage(Text("MessageBox", "Warning"), Text("MessageBox", "VideoRecording"), false);
        m_state.viewMode = ViewBrowse;
        SetVisible(m_tree, true);
        break;
    case ViewAutoScan:
        OnSwitchView();
        SetVisible(m_fileList, true);
        SetVisible(m_autoScan, false);
        m_state.viewMode = ViewBrowse;
        SetVisible(m_tree, true);
        break;
    default: break;  // busy: the running operation ends the mode
    }
}

void CVelloraDlg::OnStartScan() {
    // Nothing is captured, and no camera setting changed, before the preview shows what
    // the camera sees.
    HoldCaptureUntilPreview();
    // An editing tool left open would act on a page that is no longer on show: it is
    // closed (asking to save an edit first), and a page shown alone gets its pair back.
    if (m_editor) m_editor->CloseAllTools();
    if (m_state.viewMode == ViewSingleSide) {
        for (int view : {CDlg_ImgPreview::ViewLeft, CDlg_ImgPreview::ViewRight}) m_preview->SetViewShown(view, true);
        m_state.viewMode = ViewBrowse;
        m_state.sideView = false;
    }
    if (!EnsureBookSelected()) return;
    if (m_state.browseFlag && !EnterScanView()) return;
    SetVisible(m_scanOperator, true);
    ShowHome(true);
    m_state.viewMode = ViewScan;
    LayoutPanels();
}

void CVelloraDlg::EnterAssistMode() {
    m_camera->PausePreview();
    SetVisible(Control(IdAssist), false);
    SetVisible(m_batch, false);
    ShowHome(true);
    SetVisible(Control(IdStartScan), false);
    SetVisible(Control(IdStartScanLabel), false);
    SetVisible(Control(IdTreeSwitch), false);
    SetVisible(Control(IdImageProcessing), false);
    SetVisible(m_tree, false);
    SetVisible(m_fileList, false);
    m_state.viewMode = ViewAssist;
    m_editor->ShowAssist(true);
    UpdateTitle();
    LayoutPanels();
    // The selected page fills the stretched preview, framed, with the assist tools.
    if (PageRecord* page = m_fileList->CurrentPage()) m_fileList->ShowPage(page);
    m_preview->SelectView(CDlg_ImgPreview::ViewLeft);
    m_preview->ShowToolStrip(true);
}

void CVelloraDlg::LeaveAssistMode() {
    SetVisible(m_tree, true);
    SetVisible(m_fileList, true);
    SetVisible(m_batch, true);
    SetVisible(Control(IdAssist), true);
    SetVisible(Control(IdImageProcessing), true);
    m_preview->ShowToolStrip(false);
    m_editor->ShowAssist(false);
    m_state.viewMode = ViewBrowse;
    RefreshTexts();
    LayoutPanels();
}

void CVelloraDlg::ToggleTree() {
    m_state.treeHidden = !m_state.treeHidden;
    m_state.treeCollapsedByUser = m_state.treeHidden;
    if (QWidget* sw = Control(IdTreeSwitch))
        SetTip(sw, Text("Tooltip", m_state.treeHidden ? "ShowTreeDlg" : "HideTreeDlg"));
    LayoutPanels();
}

void CVelloraDlg::ShowPageTools(bool show) {
    const bool visible = show && m_state.browseFlag && m_fileList->PageCount() >= 1;
    PlaceStartScan();
    for (int id : kPageTools) SetVisible(Control(id), visible);
    // The start-scan button belongs to an empty book: it never shows with the page tools.
    if (visible || !show)
        for (int id : {IdStartScan, IdStartScanLabel}) SetVisible(Control(id), false);
    for (QWidget* indicator : m_colourIndicators) SetVisible(indicator, visible);
}

void CVelloraDlg::ShowEditTools(bool show) {
    m_preview->ShowToolStrip(show);
    for (int id : {IdFreeRotate, IdPen, IdCurve, IdCrop, IdSource}) SetVisible(Control(id), show);
}

void CVelloraDlg::SetBottomPanelPicture(bool hidden) {
    m_bottomPictureHidden = hidden;
    update();
}

void CVelloraDlg::ShowColourCode(int code) {
    m_colourCode = code;
    static const int kCodes[] = {1, 2, 3, 6, 5};
    for (size_t i = 0; i < m_colourIndicators.size(); ++i) m_colourIndicators[i]->setChecked(kCodes[i] == code);
}

void CVelloraDlg::EnableAssist(int processType) {
    if (QWidget* assist = Control(IdAssist)) assist->setEnabled(processType == 2);
}

bool CVelloraDlg::EnsureBookSelected() {
    bool folderAsked = false;
    // Pages are written below the library root: a stored one that cannot be used here
    // (another system's path, a relative one, none) is asked for first.
    if (!IsUsableLibraryRoot(m_model.settings.OutputDir)) {
        folderAsked = true;
        if (!runOutputFolderDialog || !runOutputFolderDialog()) return false;
        if (!IsUsableLibraryRoot(m_model.settings.OutputDir)) return false;
    }
    // A library whose folder is gone (a disk not connected) takes no pages: they would
    // land in an empty mount point.
    if (m_model.tree.Root() && !QFileInfo(m_model.settings.OutputDir).isDir()) {
        ShowMessage(m_model.texts.TextOr(QStringLiteral("MessageBox"), QStringLiteral("Warning"), QStringLiteral("Warning")),
                    LibraryFolderMissingMessage(m_model.settings.OutputDir, m_model.settings.LanguageMode), false);
        return false;
    }
    const BookNode* selected = m_tree->SelectedNode();
    if (m_tree->ItemCount() == 0 || !selected || selected->type != NodeBook) {
        if (m_state.firstRunFolderPrompt && !folderAsked && runOutputFolderDialog) runOutputFolderDialog();
        if (!runBookWizard || !runBookWizard()) return false;
    }
    SetVisible(Control(IdStartScan), false);
    SetVisible(Control(IdStartScanLabel), false);
    update();
    return true;
}

void CVelloraDlg::CaptureRequest(int captureMode) {
    if (!EnsureBookSelected()) return;
    m_fileList->PrepareNewPage();
    if (!m_state.browseFlag) {
        m_preview->ClearImages();
        m_camera->Capture(captureMode);
        return;
    }
    if (!m_camera->HasOpenCamera()) {
        ShowMessage(Text("MessageBox", "Warning"), Text("MessageBox", "CameraDetect"), false);
        return;
    }
    EnterScanView();
}

}  // namespace qm
