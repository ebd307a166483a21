/*
 * Turns the commands of the floating tool panels into calls on one ViewOperator per preview view,
 * and tracks which views hold unsaved edits. A tool-bar press goes through OpenTool, which changes
 * the operator's mode and places the panel; the panel's own buttons come back through the handlers
 * wired in ConnectPanels. Crop, fill, rotate and pen follow the selected view, tone, watermark and
 * hole filling stay on the view they were opened for, and the curve works on the source view.
 * SaveView takes the edited picture from the operator, so closing all tools or changing the page
 * asks the save question before the operators are reset. m_prompting keeps the page reload inside
 * a save from starting that question again.
 */
#include "editing/ui/page_editor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

#include "controls/host/main_window_host.h"
#include "editing/ui/color_picker.h"
#include "editing/ui/curve_panel.h"
#include "editing/ui/dlg_assist.h"
#include "editing/ui/edit_panels.h"
#include "editing/ui/tool_panels.h"
#include "editing/ui/view_operator.h"
#include "jobs/curve/curve_jobs.h"
#include "jobs/ui/dlg_waitting.h"
#include "library/model/app_model.h"
#include "pipeline/flow/capture_settings.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

namespace qm {
namespace {

// A panel sits this far above the editor's bottom edge.
constexpr int kPanelBottomGap = 2;

}  // namespace

PageEditor::PageEditor(CDlg_ImgPreview* preview, CDlg_FileList* fileList, MainWindowHost& host, Hooks hooks,
                       QObject* parent)
    : QObject(parent), m_preview(preview), m_fileList(fileList), m_host(host), m_hooks(std::move(hooks)) {
    const UiTexts* texts = &host.Model().texts;
    for (int i = 0; i < EditorViews::kViewCount; ++i) {
        m_operators[size_t(i)] = std::make_unique<ViewOperator>(preview->View(i));
        // The callback reads m_pen when it runs, not when it is set, so the pen panel may be
        // created further down. No edit may be reported before then.
        m_operators[size_t(i)]->SetEditedCallback([this, i] { MarkModified(i, m_pen); });
    }
    m_assist = new CDlg_Assist(texts, preview);
    m_crop = new CDlg_Crop(texts, preview);
    m_aiFill = new CDlg_AIFill(texts, preview);
    m_rotate = new CDlg_Rotate(texts, preview);
    m_pen = new CDlg_Pen(texts, preview);
    m_tone = new CDlg_SaturationContrastSharpen(texts, preview);
    m_watermark = new CDlg_WaterMark(texts, preview);
    m_fillHole = new CDlg_FillHole(texts, preview);
    m_curve = new CDlg_ImgOperator_AlphaBK(texts, preview);
    m_assist->hide();
    // Each panel re-reads its words in its place of the language change's order.
    LanguageRefreshList& refresh = host.LanguageRefresh();
    // The returned registrations are kept in a member so that they live as long as the editor
    // whose panels the callbacks use. Tone, watermark and hole filling register apart because each
    // has its own slot in the order.
    m_languageRegistrations.push_back(refresh.Register(LanguageRefreshSlot::PreviewWindow, [this] {
        m_assist->RefreshTexts();
        for (ToolPanel* panel : std::initializer_list<ToolPanel*>{m_crop, m_aiFill, m_rotate, m_pen, m_curve})
            panel->RefreshTexts();
    }));
    m_languageRegistrations.push_back(
        refresh.Register(LanguageRefreshSlot::SaturationPanel, [this] { m_tone->RefreshTexts(); }));
    m_languageRegistrations.push_back(
        refresh.Register(LanguageRefreshSlot::WatermarkPanel, [this] { m_watermark->RefreshTexts(); }));
    m_languageRegistrations.push_back(
        refresh.Register(LanguageRefreshSlot::FillHolePanel, [this] { m_fillHole->RefreshTexts(); }));
    ConnectPanels();
    connect(preview, &CDlg_ImgPreview::viewClicked, this, &PageEditor::OnViewClicked);
    // This is a plain callback, not a Qt connection, so Qt does not drop it when the editor dies;
    // the destructor has to clear it.
    preview->beforePageChange = [this] { BeforePageChange(); };
}

PageEditor::~PageEditor() {
    // The preview may be destroyed before the editor; the QPointer is then null and there is
    // nothing to clear.
    if (m_preview) m_preview->beforePageChange = nullptr;
}

void PageEditor::ConnectPanels() {
    connect(m_assist, &CDlg_Assist::toolRequested, this, &PageEditor::OpenTool);
    connect(m_crop, &ToolPanel::command, this, [this](int id) {
        const int view = SelectedView();
        if (id == CDlg_Crop::IdApply) {
            // The order of the tests matters: DoCrop runs only when a view is selected and in crop
            // mode, and the view counts as modified only when the crop succeeded.
            if (view >= 0 && Operator(view).IsCroping() && Operator(view).DoCrop()) MarkModified(view, m_crop);
            return;
        }
        OnCommon(m_crop, CDlg_Crop::IdSave, CDlg_Crop::IdReset, CDlg_Crop::IdCancel, id);
    });
    connect(m_aiFill, &ToolPanel::command, this, [this](int id) {
        const int view = SelectedView();
        if (view < 0) return;
        ViewOperator& op = Operator(view);
        switch (id) {
        case CDlg_AIFill::IdApply:
            // DoAIFill reports success with 0, the reverse of DoCrop's true, so the result is
            // compared and not used as a truth value.
            if (op.IsAIFilling() && op.DoAIFill() == 0) MarkModified(view, m_aiFill);
            return;
        case CDlg_AIFill::IdEndFill: op.EndAIFill(); return;
        case CDlg_AIFill::IdShowFrame:
            if (!op.IsAIFilling()) op.EntryAIFillMode();
            return;
        default: OnCommon(m_aiFill, CDlg_AIFill::IdSave, CDlg_AIFill::IdReset, CDlg_AIFill::IdCancel, id);
        }
    });
    connect(m_rotate, &ToolPanel::command, this, [this](int id) {
        const int view = SelectedView();
        if (view < 0) return;
        if (id == CDlg_Rotate::IdLeft || id == CDlg_Rotate::IdRight) {
            // Step returns the total angle so far and Rotate is given that total, not the single
            // increment. The panel's angle moves on even when the view is not in rotate mode.
            const double angle = m_rotate->Step(id == CDlg_Rotate::IdRight);
            if (Operator(view).IsRotating()) {
                Operator(view).Rotate(angle);
                MarkModified(view, m_rotate);
            }
            return;
        }
        if (id == CDlg_Rotate::IdSave || id == CDlg_Rotate::IdReset || id == CDlg_Rotate::IdCancel) {
            // A saved, reset or abandoned rotation starts the next one from 0.
            OnCommon(m_rotate, CDlg_Rotate::IdSave, CDlg_Rotate::IdReset, CDlg_Rotate::IdCancel, id);
            // Reset and cancel clear the angle in every case. After a save command it is cleared
            // only if the view is no longer modified: a declined question or a failed write leaves
            // the edit in place, and the next press must go on from its angle.
            if (id != CDlg_Rotate::IdSave || !m_views.Modified(view)) m_rotate->ResetAngle();
        }
    });
    connect(m_pen, &ToolPanel::command, this, [this](int id) {
        if (id == CDlg_Pen::IdSave || id == CDlg_Pen::IdReset || id == CDlg_Pen::IdCancel) {
            const int view = SelectedView();
            OnCommon(m_pen, CDlg_Pen::IdSave, CDlg_Pen::IdReset, CDlg_Pen::IdCancel, id);
            // A save or reset that leaves the view unmodified also ends the finished-drawing
            // state. While that state is set, ShowPanelsOf keeps the pen panel up with its save
            // and reset buttons enabled. Cancel does not clear it here.
            if (view >= 0 && id != CDlg_Pen::IdCancel && !m_views.Modified(view))
                Operator(view).SetHasDoneFillState(false);
        }
    });
    connect(m_pen, &CDlg_Pen::penChanged, this, &PageEditor::ApplyPen);
    connect(m_pen, &CDlg_Pen::pickColourRequested, this, [this] {
        const std::uint32_t initial = m_pen->Settings().Colour();
        const auto colour = m_hooks.pickColour ? m_hooks.pickColour(initial) : CDlg_ColorPicker::Pick(m_pen, initial);
        // An empty result means no colour was picked, and the pen keeps the one it has.
        if (colour) m_pen->ChooseColour(*colour);
    });
    connect(m_curve, &ToolPanel::command, this, &PageEditor::OnCurveCommand);
    connect(m_curve, &CDlg_ImgOperator_AlphaBK::kindChanged, this, &PageEditor::RunAutoDots);
    connect(m_tone, &ToolPanel::command, this, &PageEditor::OnToneCommand);
    connect(m_tone, &CDlg_SaturationContrastSharpen::toneChanged, this, [this](int s, int c, int sh) {
        // Uses the view the panel was opened for, so moving a bar after clicking another view
        // still changes the first one. With -1 the panel is closed and the signal is ignored.
        if (m_toneView >= 0) Operator(m_toneView).SaturaionContrastSharpen(s, c, sh);
    });
    connect(m_tone, &CDlg_SaturationContrastSharpen::keepChanged, this, [this](bool keep) {
        m_host.Model().settings.KeepVal_SaturationContrastSharpen = keep ? QStringLiteral("1") : QStringLiteral("0");
        m_host.SaveSettings();
    });
    connect(m_watermark, &ToolPanel::command, this, &PageEditor::OnWatermarkCommand);
    connect(m_watermark, &CDlg_WaterMark::styleChanged, this, [this] {
        if (m_watermarkView < 0) return;
        // The text is worked out on a local copy with the current time at each style change, so a
        // time in the watermark is as fresh as the last redraw.
        edit::WatermarkStyle style = m_watermark->Style();
        style.text = edit::WatermarkText(style, edit::WatermarkTimeNow());
        Operator(m_watermarkView).Watermark_draw(style);
    });
    connect(m_fillHole, &ToolPanel::command, this, &PageEditor::OnFillHoleCommand);
}

// --- the tool bar and opening tools

void PageEditor::ShowAssist(bool show) {
    // Hiding the tool bar also ends the tools, with the save question for modified views.
    if (!show) CloseAllTools();
    m_assist->adjustSize();
    // Centred along the top edge: a 400-wide bar in a 1000-wide preview goes to x = 300, y = 2.
    // The gap constant serves the top here.
    m_assist->move((m_preview->width() - m_assist->width()) / 2, kPanelBottomGap);
    m_assist->setVisible(show);
    m_assist->raise();
}

// isVisible is also false while the preview or its window is hidden, even if the bar itself was
// told to show.
bool PageEditor::AssistShown() const { return m_assist->isVisible(); }

void PageEditor::PlacePanel(QWidget* panel, int view) {
    // Views outside 0 to 2 are clamped, so the lookup stays inside the three rectangles.
    const QRect rect = m_preview->ViewRects().at(size_t(std::clamp(view, 0, 2)));
    panel->adjustSize();
    const int width = std::min(panel->width(), m_preview->width());
    panel->resize(width, panel->height());
    // Centres the panel under its view but keeps it inside the preview. With a 900-wide preview, a
    // view spanning 600 to 899 and a 400-wide panel, the centre 749 gives x = 549, which is
    // clamped to 900 - 400 = 500.
    const int x = std::clamp(rect.center().x() - width / 2, 0, std::max(0, m_preview->width() - width));
    panel->move(x, m_preview->height() - panel->height() - kPanelBottomGap);
}

void PageEditor::HideAllPanels() {
    for (QWidget* panel : std::initializer_list<QWidget*>{m_crop, m_aiFill, m_rotate, m_pen, m_tone, m_watermark,
                                                          m_fillHole, m_curve})
        panel->hide();
    // Clearing these makes the tone, watermark and hole handlers ignore late signals from hidden
    // panels. Code that opens one of these panels must therefore set its view after this call.
    // Operator modes are not touched here; callers end them themselves.
    m_toneView = m_watermarkView = m_fillHoleView = -1;
}

void PageEditor::OpenTool(int assistId) {
    if (assistId == CDlg_Assist::IdClose) {
        ShowAssist(false);
        return;
    }
    // Handled before the selection test because the curve selects the source view itself and needs
    // no earlier selection.
    if (assistId == CDlg_Assist::IdCurve) {
        OpenCurve();
        return;
    }
    const int view = SelectedView();
    if (view < 0) return;  // a tool needs a selected view
    ViewOperator& op = Operator(view);
    // Shared by crop, fill, rotate and pen. inMode is the state before the press: false means
    // enter the mode, true means the same button was pressed again and the tool closes.
    const auto open = [&](bool inMode, const std::function<void()>& toggle, ToolPanel* panel) {
        if (!inMode) {
            // Another tool's mode and panel must be gone before the new one starts, since the
            // panels share the same strip at the bottom of the preview.
            op.ExitOperatorMode();
            HideAllPanels();
        }
        // Success is read from the operator's mode afterwards, because the toggle itself returns
        // nothing.
        toggle();
        // A view whose page cannot be opened stays out of the mode and gets no panel.
        const bool entered = !inMode && op.CurrentMode() != ViewOperator::Mode::None;
        if (entered) {
            PlacePanel(panel, view);
            panel->show();
            panel->raise();
            // The view may still hold an unsaved edit from an earlier tool, so the buttons follow
            // its modified flag and do not start disabled.
            panel->EnableSaveReset(m_views.Modified(view));
            ShowSidePanel(false);
        } else {
            panel->hide();
            ShowSidePanel(true);
        }
    };
    switch (assistId) {
    case CDlg_Assist::IdCrop: open(op.IsCroping(), [&] { op.EntryCropMode(); }, m_crop); break;
    case CDlg_Assist::IdAIFill: open(op.IsAIFilling(), [&] { op.EntryAIFillMode(); }, m_aiFill); break;
    case CDlg_Assist::IdRotate: {
        // Read once before the toggle, so that the decision does not depend on what the first
        // SetRotateExFlag call does to the mode.
        const bool rotating = op.IsRotating();
        open(rotating, [&] {
            op.SetRotateExFlag(true);
            // The last value counts: true when the view was not rotating, false when it was.
            op.SetRotateExFlag(!rotating);
        }, m_rotate);
        // Runs on opening and on closing alike, so each rotate session counts from 0.
        m_rotate->ResetAngle();
        break;
    }
    case CDlg_Assist::IdPen:
        open(op.IsAnnotating(), [&] {
            if (op.IsAnnotating()) op.EndDrawAnnotate();
            else op.StartDrawAnnotate();
        }, m_pen);
        // The operator has to be told the panel's shape, width and colour, which may date from
        // work on another view.
        ApplyPen();
        // A finished drawing can still be saved or reset, so this overrides the button state set
        // by open.
        if (op.GetHasDoneFillState()) m_pen->EnableSaveReset(true);
        break;
    case CDlg_Assist::IdTone: {
        const bool shown = m_tone->isVisible();
        if (shown) {
            // A second press takes the same path as the panel's cancel button, so the view is put
            // back in one place.
            OnToneCommand(CDlg_SaturationContrastSharpen::IdCancel);
            break;
        }
        op.ExitOperatorMode();
        HideAllPanels();
        // Must follow HideAllPanels, which sets it to -1; the slider handler would otherwise
        // ignore every change.
        m_toneView = view;
        m_tone->PrepareShow(m_host.Model().settings);
        PlacePanel(m_tone, view);
        m_tone->show();
        m_tone->raise();
        const ToneBars& bars = m_tone->Bars();
        // Draws once right away, so the page matches the bars PrepareShow has just set before any
        // of them is moved.
        op.SaturaionContrastSharpen(bars.Value(ToneBars::Saturation), bars.Value(ToneBars::Contrast),
                                    bars.Value(ToneBars::Sharpness));
        break;
    }
    case CDlg_Assist::IdWatermark: {
        if (m_watermark->isVisible()) {
            OnWatermarkCommand(CDlg_WaterMark::IdClose);
            break;
        }
        op.ExitOperatorMode();
        HideAllPanels();
        m_watermarkView = view;
        op.Watermark_Entry();
        ShowSidePanel(false);
        m_watermark->Load(m_host.Model().settings);
        PlacePanel(m_watermark, view);
        m_watermark->show();
        m_watermark->raise();
        // Raised on the panel's behalf so that the handler in ConnectPanels draws the loaded style
        // at once. It needs m_watermarkView, which is set above.
        emit m_watermark->styleChanged();
        break;
    }
    case CDlg_Assist::IdFillHole: {
        if (m_fillHole->isVisible()) {
            OnFillHoleCommand(CDlg_FillHole::IdClose);
            break;
        }
        op.ExitOperatorMode();
        HideAllPanels();
        m_fillHoleView = view;
        op.FillHole_Entry();
        ShowSidePanel(false);
        // The panel outlives each session and may hold an earlier choice, so the operator is told
        // it on every opening.
        op.FillHole_ProcessType(m_fillHole->ProcessType());
        PlacePanel(m_fillHole, view);
        m_fillHole->show();
        m_fillHole->raise();
        break;
    }
    default: break;
    }
}

void PageEditor::ApplyPen() {
    const int view = SelectedView();
    if (view < 0) return;
    Operator(view).DrawAnnotate(m_pen->ToolShape(), m_pen->Settings().Width(), m_pen->Settings().Colour());
}

void PageEditor::OnViewClicked(int view) {
    m_views.Select(view);
    // Clicks outside the three views stop here, before Operator would throw on the index.
    if (view < 0 || view > 2) return;
    if (m_hooks.sourceSelected) m_hooks.sourceSelected(view == CDlg_ImgPreview::ViewSource);
    ShowPanelsOf(view);
}

void PageEditor::ShowPanelsOf(int view) {
    ViewOperator& op = Operator(view);
    const auto show = [&](ToolPanel* panel, bool on) {
        if (on) PlacePanel(panel, view);
        panel->setVisible(on);
        if (on) panel->raise();
    };
    // The panels are shared by the three views, so each one is shown or hidden by the clicked
    // view's mode. Tone, watermark and hole filling are left alone because they stay with their
    // own view.
    show(m_curve, view == CDlg_ImgPreview::ViewSource && op.IsCurving());
    // The pen panel stays for a view with a finished drawing even after drawing mode has ended, so
    // the drawing can still be saved or reset.
    show(m_pen, op.IsAnnotating() || op.GetHasDoneFillState());
    if (op.GetHasDoneFillState()) m_pen->EnableSaveReset(true);
    show(m_rotate, op.IsRotating());
    show(m_crop, op.IsCroping());
    show(m_aiFill, op.IsAIFilling());
    for (ToolPanel* panel : {static_cast<ToolPanel*>(m_crop), static_cast<ToolPanel*>(m_aiFill),
                             static_cast<ToolPanel*>(m_rotate)})
        if (panel->isVisible()) panel->EnableSaveReset(m_views.Modified(view));
    const bool anyMode = op.CurrentMode() != ViewOperator::Mode::None;
    ShowSidePanel(!anyMode);
}

// --- the common rules

bool PageEditor::Confirm(const char* key, const char* fallback) {
    const QString title = ToolText(&m_host.Model().texts, "MessageBox", "Tooltip", "Notice");
    // The final true asks for an answer, which is returned; Notify passes false and drops the
    // result.
    return m_host.ShowMessage(title, ToolText(&m_host.Model().texts, "MessageBox", key, fallback), true);
}

void PageEditor::Notify(const char* section, const char* key, const char* fallback) {
    const QString title = ToolText(&m_host.Model().texts, "MessageBox", "Tooltip", "Notice");
    m_host.ShowMessage(title, ToolText(&m_host.Model().texts, section, key, fallback), false);
}

void PageEditor::MarkModified(int view, ToolPanel* panel) {
    m_views.SetModified(view, true);
    // The panel is optional: null marks the view without touching buttons.
    if (panel) panel->EnableSaveReset(true);
}

void PageEditor::OnCommon(ToolPanel* panel, int saveId, int resetId, int cancelId, int id) {
    const int view = SelectedView();
    if (view < 0) return;
    if (id == saveId) {
        // Declining leaves the edit, the flag and the buttons as they were, so the operator can go
        // on editing.
        if (!Confirm("ImageSave", "Save the changes to this page?")) return;
        // The buttons are switched off only after a successful save; after a failure they stay on
        // for another try.
        if (SaveView(view)) {
            Notify("MessageBox", "SaveSuccess", "Saved.");
            panel->EnableSaveReset(false);
        }
    } else if (id == resetId) {
        ResetView(view);
        panel->EnableSaveReset(false);
    } else if (id == cancelId) {
        CancelTool(panel);
    }
}

void PageEditor::CancelTool(ToolPanel* panel) {
    // Asks about each modified view, not just the one this panel works on, and does so before the
    // mode ends.
    PromptSaveAll();
    panel->hide();
    const int view = SelectedView();
    if (view >= 0) Operator(view).ExitOperatorMode();
    ShowSidePanel(true);
}

void PageEditor::PromptSaveAll() {
    // A save makes the page list show the page again, which can lead back here; the flag stops a
    // second round of questions.
    if (m_prompting) return;
    m_prompting = true;
    for (int view : m_views.TakeViewsToPrompt()) {
        const char* key = view == CDlg_ImgPreview::ViewSource ? "SourceSave_Tooltip" : "ProcessedSave_Tooltip";
        const char* fallback = view == CDlg_ImgPreview::ViewSource ? "Save the changes to the original image?"
                                                                    : "Save the changes to the processed image?";
        // There is no third answer: whatever is not saved is put back to the page in the file.
        if (Confirm(key, fallback)) SaveView(view);
        else ResetView(view);
    }
    m_prompting = false;
}

void PageEditor::CloseAllTools() {
    PromptSaveAll();
    HideAllPanels();
    for (auto& op : m_operators) {
        // Applies to all three operators, since a view that is not selected can still be in a mode
        // or show a preview.
        op->ExitOperatorMode();
        op->BackToSrc();
    }
    m_toneView = m_watermarkView = m_fillHoleView = -1;
    ShowSidePanel(true);
}

void PageEditor::BeforePageChange() {
    // When the reload comes from our own save, the operators must not be reset here; SaveView
    // finishes with op.Saved() itself.
    if (m_prompting) return;
    PromptSaveAll();
    for (auto& op : m_operators) op->PageChanged();
    HideAllPanels();
    m_toneView = m_watermarkView = m_fillHoleView = -1;
    ShowSidePanel(true);
}

void PageEditor::ShowSidePanel(bool show) {
    if (m_hooks.showSidePanel) m_hooks.showSidePanel(show);
}

bool PageEditor::SaveView(int view) {
    if (view < 0 || view > 2 || !m_fileList) return false;
    ViewOperator& op = Operator(view);
    const UiTexts* texts = &m_host.Model().texts;
    // Without an edit the file is not rewritten, so pressing save on an untouched page cannot
    // change it.
    if (!op.HasEdit()) {
        m_host.ShowMessage(ToolText(texts, "MessageBox", "Tooltip", "Notice"),
                           ToolText(texts, "MessageBox", "NothingToSave",
                                    "The page has no changes to save; nothing was written."),
                           false);
        return false;
    }
    QString error;
    const cv::Mat image = op.GetCurBitmap(&error);
    if (image.empty()) {
        // The page file is gone or unreadable: nothing is written anywhere and the edit
        // stays, so the operator can still decide.
        QString text = ToolText(texts, "MessageBox", "FailToSave", "The page could not be saved.");
        if (!error.isEmpty()) text += u'\n' + error;
        m_host.ShowMessage(ToolText(texts, "MessageBox", "Error", "Error"), text, false);
        return false;
    }
    const QString file = op.Session().PageFile();
    // The earlier value is put back instead of false. Called from PromptSaveAll it is already true
    // and must stay so for the remaining views; called from a save button it returns to false.
    const bool prompting = m_prompting;
    m_prompting = true;  // the page list shows the page again: no question about it
    const bool saved = m_fileList->SavePageEdit(view, image, file);
    m_prompting = prompting;
    // When the write fails, the modified flag and the operator's edit both stay, so the save
    // question can come up again.
    if (!saved) return false;
    m_views.SetModified(view, false);
    op.Saved();
    return true;
}

void PageEditor::ResetView(int view) {
    if (view < 0 || view > 2) return;
    Operator(view).ShowSrcImage();
    m_views.SetModified(view, false);
    // ApplyPen works on the selected view, so it is called only when that is the one being reset;
    // it hands the pen's shape, width and colour to the operator again.
    if (view == SelectedView()) ApplyPen();
}

// --- curve

void PageEditor::OpenCurve() {
    // A second press closes the panel as its close button does, including the curveClosed hook.
    if (m_curve->isVisible()) {
        OnCurveCommand(CDlg_ImgOperator_AlphaBK::IdClose);
        return;
    }
    PageRecord* page = m_fileList ? m_fileList->CurrentPage() : nullptr;
    if (!page) return;
    // The curve is drawn on the source view, which may be switched off, so it is brought back
    // before it is selected.
    if (!m_preview->SourceViewShown()) m_preview->SetViewShown(CDlg_ImgPreview::ViewSource, true);
    for (auto& op : m_operators) op->ExitOperatorMode();
    HideAllPanels();
    m_preview->SelectView(CDlg_ImgPreview::ViewSource);
    // The preview and m_views each hold a selection; both are set so that SelectedView agrees with
    // what the preview shows.
    m_views.Select(CDlg_ImgPreview::ViewSource);
    ViewOperator& op = Operator(CDlg_ImgPreview::ViewSource);
    op.StartCurve();
    m_curve->ShowKind(page->ScanPaperType);
    PlacePanel(m_curve, CDlg_ImgPreview::ViewSource);
    m_curve->show();
    m_curve->raise();
    m_curve->HighlightTool(CDlg_ImgOperator_AlphaBK::IdHand);
    m_curve->Control(CDlg_ImgOperator_AlphaBK::IdFlatten)->setEnabled(!op.Dots().Empty());
    ShowSidePanel(false);
    // Dots already there are kept, and only an empty curve starts the search.
    if (op.Dots().Empty()) RunAutoDots(m_curve->Kind());
}

void PageEditor::OnCurveCommand(int id) {
    ViewOperator& op = Operator(CDlg_ImgPreview::ViewSource);
    QWidget* flatten = m_curve->Control(CDlg_ImgOperator_AlphaBK::IdFlatten);
    // Cases that end in break choose a drawing tool and get its button highlighted below; cases
    // that return perform an action and leave the highlight to the code they call, or unchanged.
    switch (id) {
    case CDlg_ImgOperator_AlphaBK::IdNewCurve:
        // Editing the curve starts with the dots where they are: drag them into place.
        op.StartCurve();
        op.moveCurveDot();
        flatten->setEnabled(true);
        break;
    case CDlg_ImgOperator_AlphaBK::IdAddDot:
        op.addCurveDot();
        // Flattening is held back while dots are being added; choosing the new-curve command
        // enables it again.
        flatten->setEnabled(false);
        break;
    case CDlg_ImgOperator_AlphaBK::IdRemoveDot: op.removeCurveDot(); break;
    case CDlg_ImgOperator_AlphaBK::IdMoveDot: op.moveCurveDot(); break;
    case CDlg_ImgOperator_AlphaBK::IdHand: op.SetCurveTool(ViewOperator::CurveTool::Hand); break;
    case CDlg_ImgOperator_AlphaBK::IdRemoveAll: op.removeCurve(); return;
    case CDlg_ImgOperator_AlphaBK::IdAuto: RunAutoDots(m_curve->Kind()); return;
    case CDlg_ImgOperator_AlphaBK::IdFlatten: Flatten(); return;
    case CDlg_ImgOperator_AlphaBK::IdCancel:
    case CDlg_ImgOperator_AlphaBK::IdClose:
        op.ExitCurve();
        m_curve->hide();
        ShowSidePanel(true);
        // Cancel and close do the same work, but only close tells the main window.
        if (id == CDlg_ImgOperator_AlphaBK::IdClose && m_hooks.curveClosed) m_hooks.curveClosed();
        return;
    default: return;
    }
    m_curve->HighlightTool(id);
}

void PageEditor::RunAutoDots(int kind) {
    PageRecord* page = m_fileList ? m_fileList->CurrentPage() : nullptr;
    if (!page) return;
    const bool split = kind == CDlg_ImgOperator_AlphaBK::DoublePage;
    // The choice is written to the page before the search and kept even if the search fails. This
    // also runs when the kind is changed in the panel, so a change of kind searches again.
    page->PaperType = split;
    page->ScanPaperType = kind;
    CurveDots dots;
    const int result = m_hooks.runCurveJob ? m_hooks.runCurveJob(8, dots, split, false)
                                           : DefaultCurveJob(8, dots, split, false);
    ViewOperator& op = Operator(CDlg_ImgPreview::ViewSource);
    // A job that succeeds without finding dots counts as a failure: the old curve is removed and
    // the operator is told.
    if (result == JobSucceeded && !dots.Empty()) {
        op.SetCurveDots(dots);
    } else {
        op.removeCurve();
        Notify("MessageBox", "FailToAutoGenCurveDot", "The curve could not be found automatically.");
    }
    op.SetCurveTool(ViewOperator::CurveTool::Hand);
    m_curve->HighlightTool(CDlg_ImgOperator_AlphaBK::IdHand);
    // Found dots cannot be flattened at once; the new-curve command enables the button, so the
    // dots pass through the editing step first.
    m_curve->Control(CDlg_ImgOperator_AlphaBK::IdFlatten)->setEnabled(false);
    m_host.SaveModel();
}

void PageEditor::Flatten() {
    PageRecord* page = m_fileList ? m_fileList->CurrentPage() : nullptr;
    if (!page) return;
    const bool split = m_curve->Kind() == CDlg_ImgOperator_AlphaBK::DoublePage;
    page->PaperType = split;
    QWidget* flatten = m_curve->Control(CDlg_ImgOperator_AlphaBK::IdFlatten);
    // Off while the job runs, so a second press cannot start another flattening on the same page.
    flatten->setEnabled(false);
    CurveDots dots = Operator(CDlg_ImgPreview::ViewSource).Dots();
    // Split follows the kind chosen in the panel now, and is set on a local CurveDots handed to
    // the job, not through the operator.
    dots.SetSplit(split);
    const int result = m_hooks.runCurveJob ? m_hooks.runCurveJob(13, dots, split, m_curve->RemoveFinger())
                                           : DefaultCurveJob(13, dots, split, m_curve->RemoveFinger());
    flatten->setEnabled(true);
    Operator(CDlg_ImgPreview::ViewSource).SetCurveTool(ViewOperator::CurveTool::Hand);
    m_curve->HighlightTool(CDlg_ImgOperator_AlphaBK::IdHand);
    m_host.SaveModel();
    if (result != JobSucceeded) Notify("MessageBox", "FlatFailTooltip", "The page could not be flattened.");
    // The page views show the new halves.
    if (m_fileList) m_fileList->ShowPage(page);
}

int PageEditor::DefaultCurveJob(int mode, CurveDots& dots, bool split, bool removeFinger) {
    PageRecord* page = m_fileList ? m_fileList->CurrentPage() : nullptr;
    if (!page) return JobFailed;
    const QString folder = m_fileList->BookFolder();
    const AppSettings& settings = m_host.Model().settings;
    CDlg_Waitting wait(m_host.Model().texts, settings.LanguageMode, m_preview ? m_preview->window() : nullptr);
    if (mode == 8) {
        const JobRequest request = AutoCurveDotsRequest(page->path, split);
        wait.SetJobRequest(request);
        wait.SetJobBody([&](JobContext& job) { RunAutoCurveDotsJob(request, job, dots); });
    } else {
        const JobRequest request = ManualFlattenRequest(split, removeFinger, page->Seal);
        PageFinishing finishing;
        finishing.bookFolder = folder;
        finishing.sourcePath = page->path;
        finishing.settings = ReadCaptureSettings(settings);
        finishing.processType = split ? 0 : 1;
        finishing.colourCode = page->ColorMode;
        // Each row takes two numbers, leaving room for two halves: row 0 gives 1, row 1 gives 3,
        // row 3 gives 7. A page not found in the list counts as row 0.
        finishing.pageNumber = 2 * std::max(0, m_fileList->Model().RowOf(page)) + 1;
        finishing.keepPageOnFailure = true;
        wait.SetJobRequest(request);
        wait.SetJobBody([&, finishing](JobContext& job) { RunManualFlattenJob(request, dots, finishing, job); });
    }
    // exec returns when the waiting window closes; the mode from before is then restored, so a
    // caller in any mode gets its own back.
    const int previousMode = m_host.ViewModeValue();
    m_host.SetViewMode(ViewBusy);
    wait.exec();
    m_host.SetViewMode(previousMode);
    return wait.JobResult();
}

// --- tone, watermark, holes

void PageEditor::OnToneCommand(int id) {
    const int view = m_toneView;
    if (view < 0) return;
    ViewOperator& op = Operator(view);
    switch (id) {
    case CDlg_SaturationContrastSharpen::IdSave:
        if (!Confirm("ImageSave", "Save the changes to this page?")) return;
        if (SaveView(view)) {
            Notify("MessageBox", "SaveSuccess", "Saved.");
            m_tone->ResetBars();
            // The saved file already contains the change, so the tone goes back to zero; otherwise
            // the same correction would be laid over it again.
            op.SaturaionContrastSharpen(0, 0, 0);
        }
        return;
    case CDlg_SaturationContrastSharpen::IdReset:
        m_tone->ResetBars();
        op.SaturaionContrastSharpen(0, 0, 0);
        return;
    case CDlg_SaturationContrastSharpen::IdCancel:
        m_tone->hide();
        // Cancel drops the tone preview without a question and puts the view back.
        op.BackToSrc();
        m_toneView = -1;
        return;
    default: return;
    }
}

void PageEditor::OnWatermarkCommand(int id) {
    const int view = m_watermarkView;
    if (view < 0) return;
    ViewOperator& op = Operator(view);
    if (id == CDlg_WaterMark::IdApply) {
        // Stored before the question, so a declined apply still keeps the entered style in the
        // model. It is written out by SaveSettings after a yes or on close.
        m_watermark->Store(m_host.Model().settings);
        if (!Confirm("ImageSave", "Save the changes to this page?")) return;
        if (op.Watermark_DoDraw()) {
            // Set before SaveView, which clears it on success; if the write fails, the drawn
            // watermark remains an unsaved edit.
            m_views.SetModified(view, true);
            if (SaveView(view)) Notify("MessageBox", "SaveSuccess", "Saved.");
        }
        m_host.Model().settings.Type = QStringLiteral("0");
        m_host.SaveSettings();
        m_watermark->AfterApply();
        // The panel stays open after applying, so the operator enters watermark mode again for the
        // next one.
        op.Watermark_Entry();
        return;
    }
    if (id == CDlg_WaterMark::IdClose) {
        m_watermark->Store(m_host.Model().settings);
        m_host.SaveSettings();
        op.Watermark_Exit();
        op.BackToSrc();
        m_watermark->hide();
        m_watermarkView = -1;
        ShowSidePanel(true);
    }
}

void PageEditor::OnFillHoleCommand(int id) {
    const int view = m_fillHoleView;
    if (view < 0) return;
    ViewOperator& op = Operator(view);
    switch (id) {
    case CDlg_FillHole::IdStandard:
    case CDlg_FillHole::IdCustom: op.FillHole_ProcessType(m_fillHole->ProcessType()); return;
    case CDlg_FillHole::IdFill: {
        // The field takes the radius; the hole finder is given the diameter.
        const int filled = op.FillHole_Fill(2 * m_fillHole->Value());
        // Filling only marks the view; the handler has no save command, so the edit is offered for
        // saving when the panel closes or the tools end.
        if (filled > 0) m_views.SetModified(view, true);
        else Notify("MessageBox", "NoHoleFound", "No punched hole was found on this page.");
        return;
    }
    case CDlg_FillHole::IdClose:
        // Must come before the exit and BackToSrc, while the operator still holds the filled
        // picture that SaveView would write.
        PromptSaveAll();
        op.FillHole_Exit();
        op.BackToSrc();
        m_fillHole->hide();
        m_fillHoleView = -1;
        ShowSidePanel(true);
        return;
    default: return;
    }
}

}  // namespace qm
