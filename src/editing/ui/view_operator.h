#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include <opencv2/core.hpp>

#include "imaging/edit/hole_fill.h"
#include "imaging/edit/watermark.h"
#include "imaging/engine/curve_dots.h"
#include "pipeline/edit/page_edit_session.h"

namespace qm {

class PageView;
class RectTrackerMode;
class PenMode;
class CurveDotsMode;
struct PenStroke;

// The editing side of one editor view: at most one operator mode at a time (crop,
// rotate, pen, smart fill, hole fill, curve, watermark, tone), the view's edit session
// (a screen-sized working copy with the edits applied so far) and the mouse modes that
// mark frames, strokes and curve dots on the view. Every edit is made on the working
// copy and shown at once; the full page is rendered from the edit history only when
// the edit is saved (RenderFull).
class ViewOperator {
public:
    enum class Mode { None, Crop, Rotate, Annotate, AIFill, FillHole, Curve, Watermark, Tone };
    enum class CurveTool { Hand, Add, Remove, Move };

    explicit ViewOperator(PageView* view);
    ~ViewOperator();
    ViewOperator(const ViewOperator&) = delete;
    ViewOperator& operator=(const ViewOperator&) = delete;

    PageView* View() const { return m_view; }
    Mode CurrentMode() const { return m_mode; }
    // Runs after every edit the mouse makes (a pen stroke): the editor marks the view
    // modified.
    void SetEditedCallback(std::function<void()> edited) { m_edited = std::move(edited); }

    // Ends the current mode: a live rotation is kept as an edit, a live tone or
    // watermark preview is dropped, frames and marks disappear, the view pans again.
    void ExitOperatorMode();
    bool IsCroping() const { return m_mode == Mode::Crop; }
    bool IsRotating() const { return m_mode == Mode::Rotate; }
    bool IsAnnotating() const { return m_mode == Mode::Annotate; }
    bool IsAIFilling() const { return m_mode == Mode::AIFill; }
    bool IsCurving() const { return m_mode == Mode::Curve; }
    bool FillHole_IsFillingHole() const { return m_mode == Mode::FillHole; }
    // A pen edit has been made and not yet saved or reset.
    bool GetHasDoneFillState() const { return m_hasDoneFill; }
    void SetHasDoneFillState(bool done) { m_hasDoneFill = done; }

    // Crop: the entry toggles the frame; DoCrop cuts the page to it.
    void EntryCropMode();
    bool DoCrop();
    // The frame back to its starting place (after a resize or a new picture).
    void ReInitRectTracker();

    // Rotate: the angle is shown live on the working copy (the canvas grows to hold the
    // turned page) and kept as an edit when the mode ends or the view is saved.
    void SetRotateExFlag(bool on);
    bool RotateExFlag() const { return m_rotateEx; }
    void Rotate(double degrees);

    // Pen: start and end toggle drawing; DrawAnnotate chooses the shape (4 brush,
    // 5 rectangle, 6 ellipse, 0 hand), the brush width and the colour (COLORREF).
    void StartDrawAnnotate();
    void EndDrawAnnotate();
    void DrawAnnotate(int shape, int width, std::uint32_t colourRef);

    // Smart fill: a frame marks the region; DoAIFill fills it from its surroundings
    // (0 filled, non-zero failed and nothing changed). EndAIFill hides the frame and
    // leaves the mode; entering again shows it.
    void EntryAIFillMode();
    int DoAIFill();
    void EndAIFill();
    void ReInitRectTracker_AIFill();

    // Hole fill: type 0 finds holes of the usual punch sizes, 1 holes of the typed
    // diameter (millimetres). Fill returns the number of holes filled, -1 on failure.
    void FillHole_Entry();
    void FillHole_Exit();
    void FillHole_ProcessType(int type);
    int FillHole_ProcessTypeValue() const { return int(m_holeType); }
    int FillHole_Fill(int value);

    // Curve: the dots of the source view, edited by mouse with the chosen tool.
    void StartCurve();
    void ExitCurve();
    void SetCurveTool(CurveTool tool);
    CurveTool CurrentCurveTool() const;
    void addCurveDot() { SetCurveTool(CurveTool::Add); }
    void removeCurveDot() { SetCurveTool(CurveTool::Remove); }
    void moveCurveDot() { SetCurveTool(CurveTool::Move); }
    void removeCurve();
    // The dots found automatically (job 8) replace the edited ones.
    void SetCurveDots(const CurveDots& dots);
    const CurveDots& Dots() const { return m_dots; }
    CurveDots& MutableDots() { return m_dots; }

    // Watermark: a live preview while the panel's values change; DoDraw applies it.
    void Watermark_Entry();
    void Watermark_draw(const edit::WatermarkStyle& style);
    bool Watermark_DoDraw();
    void Watermark_Exit();

    // Tone: a live preview of saturation, contrast and sharpness (each -3...3); the
    // editor applies it when the view is saved.
    void SaturaionContrastSharpen(int saturation, int contrast, int sharpness);

    // Drops a live preview (tone, watermark): the view shows the applied edits again.
    void BackToSrc();
    // Forgets every edit: the view shows the page file again.
    void ShowSrcImage();
    // The page with every edit, at full resolution (a live rotation or tone preview is
    // applied first). Empty with `error` set when nothing is edited or the page file can
    // no longer be read.
    cv::Mat GetCurBitmap(QString* error = nullptr);
    // Edits applied or shown live.
    bool HasEdit() const { return m_session.IsOpen() && (m_session.Modified() || m_session.HasLive()); }
    const PageEditSession& Session() const { return m_session; }
    // The view will show another file: the session is closed and the mode ended.
    void PageChanged();
    // The edit was written over the page file: the session starts again on the new file
    // and the mode stays.
    void Saved();

    // The frame of the crop or smart-fill mode (null in other modes), for tests and
    // scripted use.
    RectTrackerMode* Tracker() const { return m_tracker; }
    PenMode* Pen() const { return m_pen; }

private:
    // Opens the session on the view's file when it is not open on it; false without one.
    bool EnsureSession();
    // Shows the session's preview on the view.
    void ShowWorkingCopy();
    void EnterMode(Mode mode);
    void OnPenStroke(const PenStroke& stroke);
    bool ApplyAndShow(const edit::PageEdit& edit);

    PageView* m_view;
    PageEditSession m_session;
    Mode m_mode = Mode::None;
    bool m_hasDoneFill = false;
    bool m_rotateEx = false;
    edit::HoleProcessType m_holeType = edit::HoleProcessType::Automatic;
    CurveDots m_dots;
    CurveTool m_curveTool = CurveTool::Hand;
    // The view owns the mouse modes; these point at the one installed, or are null.
    RectTrackerMode* m_tracker = nullptr;
    PenMode* m_pen = nullptr;
    CurveDotsMode* m_curve = nullptr;
    std::function<void()> m_edited;
};

}  // namespace qm
