/*
 * Shows a page in three views, source, left and right, and remembers the path meant for each. New
 * paths go to the views, which share one loader; each decoded picture comes back to the view whose
 * slot number it carries. Clearing empties the views but keeps the remembered paths, so
 * ShowSelectedPage can fill them again. Messages about clicks and page changes arrive in event(),
 * which updates the selection where needed and passes them on as signals.
 */
#include "pipeline/ui/dlg_img_preview.h"

#include "core/base/app_message.h"
#include "pipeline/pages/page_image_loader.h"
#include "pipeline/ui/page_view.h"

namespace qm {

CDlg_ImgPreview::CDlg_ImgPreview(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_ImgPreview"), parent, QColor(50, 50, 50)),
      m_loader(new PageImageLoader(kViews, 2, this)) {
    for (int i = 0; i < kViews; ++i) {
        m_views[size_t(i)] = new PageView(i, m_loader, this);
        m_views[size_t(i)]->setVisible(m_shown[size_t(i)]);
    }
    // The queued connection delivers each picture through this panel's event loop, so views are
    // changed on its own thread. The slot number is checked because it is used as an index.
    connect(m_loader, &PageImageLoader::decoded, this,
            [this](int slot, quint64 ticket, const QString& path, const QImage& image, QSize fullSize, int) {
                if (slot >= 0 && slot < kViews) m_views[size_t(slot)]->OnDecoded(ticket, path, image, fullSize);
            },
            Qt::QueuedConnection);
    Relayout();
}

CDlg_ImgPreview::~CDlg_ImgPreview() = default;

std::array<QRect, 3> CDlg_ImgPreview::ViewRects() const { return PreviewViewRects(rect(), m_shown); }

void CDlg_ImgPreview::Relayout() {
    const auto rects = ViewRects();
    for (int i = 0; i < kViews; ++i) {
        PageView* view = m_views[size_t(i)];
        // A hidden view keeps its old rectangle and is only placed again when shown.
        if (m_shown[size_t(i)]) view->Move(rects[size_t(i)].x(), rects[size_t(i)].y(), rects[size_t(i)].width(),
                                           rects[size_t(i)].height());
        view->ShowWindow(m_shown[size_t(i)]);
    }
}

void CDlg_ImgPreview::resizeEvent(QResizeEvent* event) {
    PanelWidget::resizeEvent(event);
    Relayout();
}

// The checked access throws for a view out of range, which covers the plain indexing after it. A
// newly shown view loads its picture only if it does not hold that path already.
void CDlg_ImgPreview::SetViewShown(int view, bool shown) {
    m_shown.at(size_t(view)) = shown;
    Relayout();
    if (shown && m_views[size_t(view)]->ImagePath() != m_paths[size_t(view)])
        m_views[size_t(view)]->SetImage(m_paths[size_t(view)]);
}

void CDlg_ImgPreview::ShowPagePaths(const QString& source, const QString& left, const QString& right) {
    const std::array<QString, 3> paths{source, left, right};
    // Called before the new paths are stored, so the hook still finds the old page in place.
    // Showing the same page again skips it but still refills the views.
    if (paths != m_paths && beforePageChange) beforePageChange();
    m_paths = paths;
    ShowSelectedPage();
}

void CDlg_ImgPreview::ShowSelectedPage() {
    for (int i = 0; i < kViews; ++i) {
        // A hidden source view gets an empty path, which spares decoding its picture; SetViewShown
        // loads it when the view appears.
        const QString path = (i == ViewSource && !m_shown[ViewSource]) ? QString() : m_paths[size_t(i)];
        m_views[size_t(i)]->SetImage(path);
    }
}

void CDlg_ImgPreview::ClearImages() {
    for (PageView* view : m_views) view->SetImage(QString());
}

void CDlg_ImgPreview::ClearView(int view) { m_views.at(size_t(view))->SetImage(QString()); }

void CDlg_ImgPreview::ClearSelectionFrame() { SelectView(-1); }

// Exactly one view gets the frame; -1 matches none and so removes it everywhere.
void CDlg_ImgPreview::SelectView(int view) {
    m_selectedView = view;
    for (int i = 0; i < kViews; ++i) m_views[size_t(i)]->DrawSelFrame(i == view);
}

// Acts on the selected view alone. With none selected it acts on the left and right views and
// leaves out the source; SrcSizeShow follows the same rule.
void CDlg_ImgPreview::FitableShow() {
    for (int i = 0; i < kViews; ++i)
        if (m_selectedView == i || (m_selectedView < 0 && i != ViewSource)) m_views[size_t(i)]->FitableShow();
}

void CDlg_ImgPreview::SrcSizeShow() {
    for (int i = 0; i < kViews; ++i)
        if (m_selectedView == i || (m_selectedView < 0 && i != ViewSource)) m_views[size_t(i)]->SrcSizeShow();
}

bool CDlg_ImgPreview::event(QEvent* event) {
    // The cast holds only for the application's own messages, so this is called just in the
    // branches that have matched one.
    const auto view = [event] { return int(static_cast<AppMessageEvent*>(event)->wParam()); };
    switch (int(event->type())) {
    case MsgViewClicked:
        SelectView(view());
        emit viewClicked(view());
        return true;
    case MsgViewSelectFrame:
        emit viewHighlighted(view());
        return true;
    case MsgPreviousPage: emit previousPageRequested(); return true;
    case MsgNextPage: emit nextPageRequested(); return true;
    default: break;
    }
    if (int(event->type()) == MsgViewDoubleClicked) {
        // The click selects; the window decides whether it toggles single-page viewing.
        SelectView(view());
        emit viewDoubleClicked(view());
        return true;
    }
    return PanelWidget::event(event);
}

}  // namespace qm
