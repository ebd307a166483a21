#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/texts/language_refresh.h"
#include "imaging/engine/curve_dots.h"
#include "pipeline/edit/editor_views.h"

class QWidget;

namespace qm {

class CDlg_AIFill;
class CDlg_Assist;
class CDlg_Crop;
class CDlg_FileList;
class CDlg_FillHole;
class CDlg_ImgOperator_AlphaBK;
class CDlg_ImgPreview;
class CDlg_Pen;
class CDlg_Rotate;
class CDlg_SaturationContrastSharpen;
class CDlg_WaterMark;
class MainWindowHost;
class ToolPanel;
class ViewOperator;

// The page editor's tools over the preview's three views: the tool bar, the tool
// panels and their rules (apply, save, reset, cancel), which view is selected and which
// hold unsaved edits, the save question, and saving an edit through the page list.
// Every tool acts on the selected view and does nothing while none is selected. The tool
// bar and the panels re-read their words on a language change through the host's
// refresh list.
class PageEditor : public QObject {
    Q_OBJECT
public:
    // What the editor asks of the rest of the program; unset hooks do nothing.
    struct Hooks {
        // The main window learns whether the source view (true) or a page view is selected.
        std::function<void(bool sourceSelected)> sourceSelected;
        // The side panel beside the preview is hidden while a view is in a mode (false) and
        // may come back when the mode ends (true).
        std::function<void(bool show)> showSidePanel;
        // The curve panel was closed: the main window leaves its page-tool state.
        std::function<void()> curveClosed;
        // Runs a curve job (mode 8 finds dots, mode 13 flattens along them) in the
        // waiting window; returns the job's result. Empty: the editor runs it itself.
        std::function<int(int mode, CurveDots& dots, bool split, bool removeFinger)> runCurveJob;
        // The screen colour picker; empty: CDlg_ColorPicker::Pick.
        std::function<std::optional<std::uint32_t>(std::uint32_t initial)> pickColour;
    };

    PageEditor(CDlg_ImgPreview* preview, CDlg_FileList* fileList, MainWindowHost& host, Hooks hooks = {},
               QObject* parent = nullptr);
    ~PageEditor() override;

    ViewOperator& Operator(int view) const { return *m_operators.at(size_t(view)); }
    EditorViews& Views() { return m_views; }
    int SelectedView() const { return m_views.Selected(); }
    CDlg_Assist* Assist() const { return m_assist; }
    CDlg_Crop* CropPanel() const { return m_crop; }
    CDlg_AIFill* AIFillPanel() const { return m_aiFill; }
    CDlg_Rotate* RotatePanel() const { return m_rotate; }
    CDlg_Pen* PenPanel() const { return m_pen; }
    CDlg_SaturationContrastSharpen* TonePanel() const { return m_tone; }
    CDlg_WaterMark* WatermarkPanel() const { return m_watermark; }
    CDlg_FillHole* FillHolePanel() const { return m_fillHole; }
    CDlg_ImgOperator_AlphaBK* CurvePanel() const { return m_curve; }

    // The tool bar (shown in the assist mode and by the image-processing button).
    void ShowAssist(bool show);
    bool AssistShown() const;
    // Opens (or, pressed again, closes) the tool of a tool-bar button on the selected view.
    void OpenTool(int assistId);
    // The curve panel on the source view (the source view is shown and selected).
    void OpenCurve();
    // A view was clicked (message 11028): it becomes the selected view and the panels
    // of its mode are shown.
    void OnViewClicked(int view);
    // Ends every tool: the save question for each modified view, panels hidden, modes ended.
    void CloseAllTools();
    // The save question for every modified view, in view order.
    void PromptSaveAll();

    // Saves the view's edit over its page file; false (and told) when nothing is edited
    // or it cannot be written.
    bool SaveView(int view);
    // Back to the page as its file has it.
    void ResetView(int view);

private:
    void ConnectPanels();
    void PlacePanel(QWidget* panel, int view);
    void HideAllPanels();
    void ShowPanelsOf(int view);
    // The common panel rules of crop, smart fill, rotate and pen.
    void OnCommon(ToolPanel* panel, int saveId, int resetId, int cancelId, int id);
    void CancelTool(ToolPanel* panel);
    void ShowSidePanel(bool show);
    void MarkModified(int view, ToolPanel* panel);
    bool Confirm(const char* key, const char* fallback);
    void Notify(const char* section, const char* key, const char* fallback);
    void ApplyPen();
    void OnCurveCommand(int id);
    void RunAutoDots(int kind);
    void Flatten();
    void OnToneCommand(int id);
    void OnWatermarkCommand(int id);
    void OnFillHoleCommand(int id);
    // The view a curve job works on (the source view) and its page.
    int DefaultCurveJob(int mode, CurveDots& dots, bool split, bool removeFinger);
    // Before the preview shows another page: the save question for the edits of this one.
    void BeforePageChange();

    QPointer<CDlg_ImgPreview> m_preview;
    QPointer<CDlg_FileList> m_fileList;
    MainWindowHost& m_host;
    Hooks m_hooks;
    EditorViews m_views;
    std::array<std::unique_ptr<ViewOperator>, 3> m_operators;
    CDlg_Assist* m_assist;
    CDlg_Crop* m_crop;
    CDlg_AIFill* m_aiFill;
    CDlg_Rotate* m_rotate;
    CDlg_Pen* m_pen;
    CDlg_SaturationContrastSharpen* m_tone;
    CDlg_WaterMark* m_watermark;
    CDlg_FillHole* m_fillHole;
    CDlg_ImgOperator_AlphaBK* m_curve;
    int m_toneView = -1;       // the view the tone and watermark panels work on
    int m_watermarkView = -1;
    int m_fillHoleView = -1;
    bool m_prompting = false;  // the save question is being asked (its save reloads the page)
    std::vector<LanguageRefreshList::Registration> m_languageRegistrations;
};

}  // namespace qm
