// The main window's page tools: page navigation, zoom, quarter turns, flatten again,
// printing, the colour modes, and the title that names the page in the assist mode.
#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>

#include "app/ui/control_ids.h"
#include "app/ui/main_window.h"
#include "app/view/main_commands.h"
#include "controls/static_label.h"
#include "core/log/app_log.h"
#include "editing/ui/page_editor.h"
#include "editing/ui/tool_panels.h"
#include "imaging/codec/image_rotate.h"
#include "imaging/log/qm_log.h"
#include "library/tree/book_node.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

namespace qm {

// Connects the page buttons to their handlers, which leave most of the work to two panels: the
// page list holds the current page and changes it, and the preview knows which view is selected
// and which file each view shows. Zooming, turning and printing first pass through PageExists,
// while flattening and the colour modes ask only for a current page. Navigation also closes the
// editing tools and, in the assist mode, redraws the preview and the title. The colour mark
// follows the page record, not the click.
void CVelloraDlg::CreatePageCommands() {
    const auto on = [this](QAbstractButton* button, auto action) {
        connect(button, &QAbstractButton::clicked, this, action);
    };
    on(AddButton(IdZoomIn, QStringLiteral("Zoom/ZoomIn"), QStringLiteral("ZoomIn")), [this] { OnZoom(true); });
    on(AddButton(IdZoomOut, QStringLiteral("Zoom/ZoomOut"), QStringLiteral("ZoomOut")), [this] { OnZoom(false); });
    on(AddButton(IdRotateLeft, QStringLiteral("rotate/left"), QStringLiteral("RotateLeft90")), [this] { OnRotate(true); });
    on(AddButton(IdRotateRight, QStringLiteral("rotate/right"), QStringLiteral("RotateRight90")),
       [this] { OnRotate(false); });
    on(AddButton(IdFlattenAgain, QStringLiteral("AutoFlat"), QStringLiteral("AutoFlat")), [this] { OnFlattenAgain(); });
    on(AddButton(IdPrint, QStringLiteral("print"), QStringLiteral("Print")), [this] { OnPrint(); });
    // Text recognition runs from the page list's export; this button has no action of its own.
    AddButton(IdOcr, QStringLiteral("ocr"), QStringLiteral("OCR"));
}

// One shown view with a recorded path that is a regular file is enough. A hidden view does not
// count, and neither does a path whose file has been deleted, so the commands that ask here then
// do nothing.
bool CVelloraDlg::PageExists() const {
    if (!m_fileList->CurrentPage() || !m_preview) return false;
    for (int view = 0; view < CDlg_ImgPreview::kViews; ++view) {
        const QString& path = m_preview->RecordedPath(view);
        if (m_preview->ViewShown(view) && !path.isEmpty() && QFileInfo(path).isFile()) return true;
    }
    return false;
}

void CVelloraDlg::SelectNeighbourPage(int step) {
    // A tool left open on the old page would edit the new one: close it (asking to
    // save an edit first).
    m_editor->CloseAllTools();
    // Only the sign of the step matters: callers pass -1 or 1, and the selection moves by one page
    // either way.
    if (step < 0) m_fileList->SelectPreviousPage();
    else m_fileList->SelectNextPage();
    if (m_state.viewMode == ViewAssist) {
        m_preview->ShowSelectedPage();
        UpdateTitle();
    }
}

void CVelloraDlg::OnZoom(bool in) {
    if (!PageExists()) return;
    const int selected = m_preview->SelectedView();
    for (int view = 0; view < CDlg_ImgPreview::kViews; ++view) {
        // A selected view zooms alone, the source view included. With none selected (a negative
        // index) the source view is skipped and the other views zoom together.
        if (selected != view && (selected >= 0 || view == CDlg_ImgPreview::ViewSource)) continue;
        if (in) m_preview->View(view)->ZoomIn();
        else m_preview->View(view)->ZoomOut();
    }
}

void CVelloraDlg::OnRotate(bool left) {
    if (!PageExists()) return;
    m_fileList->RotateSelectedPage(left ? codec::ImageTurn::Left90 : codec::ImageTurn::Right90);
}

void CVelloraDlg::OnFlattenAgain() {
    const PageRecord* page = m_fileList->CurrentPage();
    // A kept-source page was never flattened: there is nothing to flatten again.
    if (!page || page->ScanPaperType == 2) return;
    m_fileList->FlattenSelectedAgain();
}

void CVelloraDlg::OnPrint() {
    if (!PageExists()) return;
    const int selected = m_preview->SelectedView();
    QString file = selected >= 0 ? m_preview->RecordedPath(selected) : QString();
    // With no view selected, or when the selected view's file is gone, the left view's file is
    // printed.
    if (file.isEmpty() || !QFileInfo(file).isFile()) file = m_preview->RecordedPath(CDlg_ImgPreview::ViewLeft);
    if (runPrintDialog) runPrintDialog(file);
    else AppLog::Global().Write("no print dialog is connected; %s not printed", file.toUtf8().constData());
}

void CVelloraDlg::OnColourMode(int code) {
    const PageRecord* page = m_fileList->CurrentPage();
    if (!page || page->ColorMode == code) {
        // Without a page the last shown code is put back, so the marks stay as they were.
        ShowColourCode(page ? page->ColorMode : m_colourCode);  // a click never moves the mark by itself
        return;
    }
    ShowColourCode(code);
    m_fileList->ChangeSelectedColourMode(code);
    static const std::pair<int, const char*> kLogNames[] = {
        {1, "ClrMode_clr"}, {2, "ClrMode_gray"}, {3, "ClrMode_bw"}, {6, "ClrMode_RemoveBG"}, {5, "ClrMode_bzyz"}};
    for (const auto& [value, name] : kLogNames)
        if (value == code) qmWriteInfo(2, "(%s) %s domodual over", "CVelloraDlg::OnColourMode", name);
    // The page is fetched again and the mark set from its record, so it ends on the mode the page
    // really has, even if that is not the requested code.
    if (const PageRecord* now = m_fileList->CurrentPage()) ShowColourCode(now->ColorMode);
}

void CVelloraDlg::PlaceColourIndicators() {
    // The layout takes its size from the first indicator, and front() needs a non-empty list.
    if (m_colourIndicators.empty()) return;
    const auto rects = ColourIndicatorRects(size(), m_colourIndicators.front()->size());
    for (size_t i = 0; i < m_colourIndicators.size(); ++i) m_colourIndicators[i]->setGeometry(rects[i]);
}

void CVelloraDlg::UpdateTitle() {
    TitleParts parts;
    parts.caption = Text("MainDialog", "Caption");
    if (parts.caption.isEmpty()) parts.caption = QStringLiteral("Quillmere Book Scanner");
    parts.assistMode = m_state.viewMode == ViewAssist;
    parts.assistName = Text("MainDialog", "AuxiliaryProcess");
    // The title can be built before the page list exists; it then has no book name or page
    // position.
    if (const PageRecord* page = m_fileList ? m_fileList->CurrentPage() : nullptr) {
        const BookNode* book = m_fileList->Book();
        // The open book's node gives the name; without one, the name stored in the page record is
        // used.
        parts.bookName = book ? book->name : page->bookName;
        parts.pagePosition = m_fileList->Model().RowOf(page);
    }
    const QString title = MainWindowTitle(parts);
    setWindowTitle(title);
    if (m_title) m_title->setText(title);
}

}  // namespace qm
