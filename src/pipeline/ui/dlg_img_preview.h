#pragma once

#include <array>
#include <functional>

#include "controls/panel_widget.h"

namespace qm {

class PageImageLoader;
class PageView;

// The preview and editing view of the selected page: three views, 0 the source image,
// 1 the left page and 2 the right page. The browse view shows the two page views side
// by side; with the source view the source takes 40 % of the width.
class CDlg_ImgPreview : public PanelWidget {
    Q_OBJECT
public:
    static constexpr int kViews = 3;
    enum View : int { ViewSource = 0, ViewLeft = 1, ViewRight = 2 };

    explicit CDlg_ImgPreview(QWidget* parent = nullptr);
    ~CDlg_ImgPreview() override;

    // Records the page's source, left and right files and loads them: views 1 and 2
    // always, view 0 when the source view is shown. A missing file leaves its view empty.
    void ShowPagePaths(const QString& source, const QString& left, const QString& right);
    // Loads the recorded files again.
    void ShowSelectedPage();
    // Drops the source, left and right images.
    void ClearImages();
    void ClearView(int view);
    void ClearSelectionFrame();
    // Selects a view and draws the selection frame on it alone; -1 selects none.
    void SelectView(int view);
    int SelectedView() const { return m_selectedView; }
    void SetViewShown(int view, bool shown);
    bool ViewShown(int view) const { return m_shown.at(size_t(view)); }
    bool SourceViewShown() const { return m_shown[ViewSource]; }
    const QString& RecordedPath(int view) const { return m_paths.at(size_t(view)); }
    PageView* View(int view) const { return m_views.at(size_t(view)); }
    std::array<QRect, 3> ViewRects() const;

    // The editor's state in which a page's halves must not change under it.
    bool EditingBusy() const { return m_toolStripShown; }
    // The preview's strip of editing tools.
    void ShowToolStrip(bool show) { m_toolStripShown = show; }
    bool ToolStripShown() const { return m_toolStripShown; }

    // Fit or one-to-one for the selected view, or both page views when none is selected.
    void FitableShow();
    void SrcSizeShow();

    // Runs before the views are given another page's files (the editor asks whether to
    // save the edits of the page shown).
    std::function<void()> beforePageChange;

signals:
    // Message 11028: a view was clicked and is now selected.
    void viewClicked(int view);
    // Messages 11029, 11031 and 11032.
    void viewHighlighted(int view);
    void previousPageRequested();
    void nextPageRequested();
    // Message 11030: a view was double-clicked (it is selected already).
    void viewDoubleClicked(int view);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();

    PageImageLoader* m_loader;
    std::array<PageView*, 3> m_views{};
    std::array<bool, 3> m_shown{false, true, true};
    std::array<QString, 3> m_paths;
    int m_selectedView = -1;
    bool m_toolStripShown = false;
};

}  // namespace qm
