/*
 * Turns the commands of an editor view into edits of a session and keeps the picture on screen in
 * step with them. The tools that edit the page first call EnsureSession, then EnterMode, which
 * ends the previous mode and installs a mouse mode if the tool has one; the curve tool skips the
 * session. Crops, strokes and fills go through ApplyAndShow, while rotation, tone and watermark
 * are set as a live edit that is later committed or cleared. ShowWorkingCopy then hands the
 * session's preview to the view.
 */
#include "editing/ui/view_operator.h"

#include <opencv2/imgproc.hpp>

#include "editing/ui/view_modes.h"
#include "imaging/edit/page_edit.h"
#include "imaging/edit/pen_annotation.h"
#include "pipeline/capture/preview_render.h"
#include "pipeline/ui/page_view.h"

namespace qm {
namespace {

const QColor kCropFrame(255, 200, 0);
const QColor kFillFrame(0, 200, 255);

QImage PictureOf(const cv::Mat& mat) {
    if (mat.channels() == 4) {
        cv::Mat bgr;
        cv::cvtColor(mat, bgr, cv::COLOR_BGRA2BGR);
        return capture::ToQImage(bgr);
    }
    return capture::ToQImage(mat);
}

}  // namespace

ViewOperator::ViewOperator(PageView* view) : m_view(view) {}

ViewOperator::~ViewOperator() = default;

// Sessions are matched by file path alone, so an open one is reused with its edits while the view
// names the same file. A caller that needs the file read afresh has to close the session first, as
// Saved and ShowSrcImage do.
bool ViewOperator::EnsureSession() {
    if (!m_view || m_view->ImagePath().isEmpty()) return false;
    if (m_session.IsOpen() && m_session.PageFile() == m_view->ImagePath()) {
        if (!m_view->ShowingEdit()) ShowWorkingCopy();
        return true;
    }
    if (!m_session.Open(m_view->ImagePath())) return false;
    ShowWorkingCopy();
    return true;
}

void ViewOperator::ShowWorkingCopy() {
    const cv::Mat& preview = m_session.Preview();
    if (preview.empty()) return;
    // The full page the working copy stands for: the copy's size at page scale.
    const double scale = m_session.WorkingScale() > 0 ? m_session.WorkingScale() : 1.0;
    // Dividing by the scale undoes the reduction: a copy 1000 pixels wide at scale 0.25 stands for
    // a page 4000 wide. The fallback scale of 1.0 avoids a division by zero, and the lower bound
    // of 1 keeps a side from rounding to nothing.
    const QSize full(std::max(1, int(std::lround(preview.cols / scale))), std::max(1, int(std::lround(preview.rows / scale))));
    m_view->ShowEdited(PictureOf(preview), full);
}

void ViewOperator::EnterMode(Mode mode) {
    // The old mode is ended before m_mode changes, because ExitOperatorMode decides from it
    // whether a live edit is committed or dropped.
    ExitOperatorMode();
    m_mode = mode;
    switch (mode) {
    case Mode::Crop:
    case Mode::AIFill: {
        auto tracker = std::make_unique<RectTrackerMode>(mode == Mode::Crop ? kCropFrame : kFillFrame, mode == Mode::Crop);
        m_tracker = tracker.get();
        m_view->SetMode(std::move(tracker));
        break;
    }
    case Mode::Annotate: {
        auto pen = std::make_unique<PenMode>([this](const PenStroke& stroke) { OnPenStroke(stroke); });
        m_pen = pen.get();
        m_view->SetMode(std::move(pen));
        break;
    }
    case Mode::Curve: {
        auto curve = std::make_unique<CurveDotsMode>(&m_dots, [this] { m_view->update(); });
        m_curve = curve.get();
        // The cast maps by position, so CurveTool and CurveDotsMode::Tool must list their values
        // in the same order.
        m_curve->SetTool(CurveDotsMode::Tool(m_curveTool));
        m_view->SetMode(std::move(curve));
        break;
    }
    default: break;
    }
}

void ViewOperator::ExitOperatorMode() {
    if (m_mode == Mode::None) return;
    if (m_mode == Mode::Rotate && m_session.HasLive()) m_session.CommitLive();
    if (m_mode == Mode::Tone || m_mode == Mode::Watermark) m_session.ClearLive();
    m_mode = Mode::None;
    // The view owns the mouse mode that SetMode(nullptr) takes away below, so the raw pointers are
    // cleared with it and cannot dangle.
    m_tracker = nullptr;
    m_pen = nullptr;
    m_curve = nullptr;
    m_view->SetMode(nullptr);
    // When the view already names another file, the old page's copy must not be drawn over it.
    if (m_session.IsOpen() && m_session.PageFile() == m_view->ImagePath()) ShowWorkingCopy();
}

// --- crop

void ViewOperator::EntryCropMode() {
    if (m_mode == Mode::Crop) {
        ExitOperatorMode();
        return;
    }
    if (!EnsureSession()) return;
    EnterMode(Mode::Crop);
}

bool ViewOperator::ApplyAndShow(const edit::PageEdit& edit) {
    if (!m_session.Apply(edit)) return false;
    ShowWorkingCopy();
    return true;
}

bool ViewOperator::DoCrop() {
    if (m_mode != Mode::Crop || !m_tracker || m_tracker->Frame().isEmpty()) return false;
    // toAlignedRect gives the smallest whole-pixel rectangle that holds the frame: a span from
    // 10.4 to 20.2 becomes 10 to 21. ToRelative then frees the crop from the working copy's size,
    // so it can be repeated on the full page.
    const QRect frame = m_tracker->Frame().toAlignedRect();
    const edit::RelativeRect rect = m_session.ToRelative(cv::Rect(frame.x(), frame.y(), frame.width(), frame.height()));
    if (!ApplyAndShow(edit::CropEdit{rect})) return false;
    ReInitRectTracker();
    return true;
}

void ViewOperator::ReInitRectTracker() {
    if (m_tracker && m_mode == Mode::Crop) {
        m_tracker->Reset(*m_view);
        m_view->update();
    }
}

// --- rotate

void ViewOperator::SetRotateExFlag(bool on) {
    m_rotateEx = on;
    if (on && m_mode != Mode::Rotate) {
        if (!EnsureSession()) {
            // Without a session the mode cannot start, so the flag is taken back and RotateExFlag
            // reports no rotation.
            m_rotateEx = false;
            return;
        }
        EnterMode(Mode::Rotate);
    } else if (!on && m_mode == Mode::Rotate) {
        ExitOperatorMode();
    }
}

void ViewOperator::Rotate(double degrees) {
    if (m_mode != Mode::Rotate) return;
    // Zero clears the live edit instead of setting an empty turn, so leaving the mode finds
    // nothing to commit.
    if (degrees == 0) m_session.ClearLive();
    else m_session.SetLive(edit::RotateEdit{degrees});
    ShowWorkingCopy();
}

// --- pen

void ViewOperator::StartDrawAnnotate() {
    if (m_mode == Mode::Annotate || !EnsureSession()) return;
    EnterMode(Mode::Annotate);
}

void ViewOperator::EndDrawAnnotate() {
    if (m_mode == Mode::Annotate) ExitOperatorMode();
}

void ViewOperator::DrawAnnotate(int shape, int width, std::uint32_t colourRef) {
    if (!m_pen) return;
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. OnPenStroke
    // packs the colour in the same order.
    const QColor colour(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
    m_pen->SetTool(shape, width, colour);
}

void ViewOperator::OnPenStroke(const PenStroke& stroke) {
    std::vector<cv::Point2d> points;
    points.reserve(size_t(stroke.points.size()));
    for (const QPointF& p : stroke.points) points.emplace_back(p.x(), p.y());
    // The stroke's points are pixels of the working copy, so that copy's size goes with them into
    // the mark as their measure.
    const cv::Mat& copy = m_session.Edited();
    const std::uint32_t colourRef = std::uint32_t(stroke.colour.red()) | (std::uint32_t(stroke.colour.green()) << 8) |
                                    (std::uint32_t(stroke.colour.blue()) << 16);
    const edit::PenMark mark =
        edit::MakePenMark(edit::PenShape(stroke.shape), stroke.width, colourRef, points, cv::Size(copy.cols, copy.rows));
    if (!ApplyAndShow(edit::PenEdit{mark})) return;
    m_hasDoneFill = true;
    if (m_edited) m_edited();
}

// --- smart fill

void ViewOperator::EntryAIFillMode() {
    if (m_mode == Mode::AIFill) {
        ExitOperatorMode();
        return;
    }
    if (!EnsureSession()) return;
    EnterMode(Mode::AIFill);
}

int ViewOperator::DoAIFill() {
    if (m_mode != Mode::AIFill || !m_tracker || m_tracker->Frame().isEmpty()) return -1;
    const QRect frame = m_tracker->Frame().toAlignedRect();
    const edit::RelativeRect rect = m_session.ToRelative(cv::Rect(frame.x(), frame.y(), frame.width(), frame.height()));
    return ApplyAndShow(edit::RegionFillEdit{rect}) ? 0 : -1;
}

void ViewOperator::EndAIFill() {
    if (m_mode == Mode::AIFill) ExitOperatorMode();
}

void ViewOperator::ReInitRectTracker_AIFill() {
    if (m_tracker && m_mode == Mode::AIFill) {
        m_tracker->Reset(*m_view);
        m_view->update();
    }
}

// --- hole fill

void ViewOperator::FillHole_Entry() {
    if (m_mode == Mode::FillHole || !EnsureSession()) return;
    EnterMode(Mode::FillHole);
}

void ViewOperator::FillHole_Exit() {
    if (m_mode == Mode::FillHole) ExitOperatorMode();
}

void ViewOperator::FillHole_ProcessType(int type) {
    m_holeType = type == 1 ? edit::HoleProcessType::Diameter : edit::HoleProcessType::Automatic;
}

int ViewOperator::FillHole_Fill(int value) {
    if (m_mode != Mode::FillHole) return -1;
    edit::HoleFillOptions options;
    options.type = m_holeType;
    if (m_holeType == edit::HoleProcessType::Diameter) options.diameterMm = value;
    // The fill is tried on a clone to learn the count, since ApplyAndShow tells only success or
    // failure. When no hole is found, 0 is returned and no empty edit enters the history.
    cv::Mat probe = m_session.Edited().clone();
    const int filled = edit::FillHoles(probe, options, m_session.Scale());
    if (filled <= 0) return filled;
    return ApplyAndShow(edit::HoleFillEdit{options}) ? filled : -1;
}

// --- curve

void ViewOperator::StartCurve() {
    if (m_mode == Mode::Curve || !m_view || m_view->ImagePath().isEmpty()) return;
    EnterMode(Mode::Curve);
}

void ViewOperator::ExitCurve() {
    if (m_mode == Mode::Curve) ExitOperatorMode();
}

void ViewOperator::SetCurveTool(CurveTool tool) {
    // The choice is kept even while no curve mode is open; EnterMode hands it to the next one.
    m_curveTool = tool;
    if (m_curve) m_curve->SetTool(CurveDotsMode::Tool(tool));
}

ViewOperator::CurveTool ViewOperator::CurrentCurveTool() const { return m_curveTool; }

void ViewOperator::removeCurve() {
    m_dots.Clear();
    m_view->update();
}

void ViewOperator::SetCurveDots(const CurveDots& dots) {
    m_dots = dots;
    m_view->update();
}

// --- watermark

void ViewOperator::Watermark_Entry() {
    if (m_mode == Mode::Watermark || !EnsureSession()) return;
    EnterMode(Mode::Watermark);
}

void ViewOperator::Watermark_draw(const edit::WatermarkStyle& style) {
    if (m_mode != Mode::Watermark) return;
    if (style.type == edit::WatermarkType::None) m_session.ClearLive();
    else m_session.SetLive(edit::WatermarkEdit{style});
    ShowWorkingCopy();
}

bool ViewOperator::Watermark_DoDraw() {
    // This has to run before the mode ends, because ExitOperatorMode clears a watermark that is
    // still live.
    if (m_mode != Mode::Watermark || !m_session.HasLive()) return false;
    if (!m_session.CommitLive()) return false;
    ShowWorkingCopy();
    return true;
}

void ViewOperator::Watermark_Exit() {
    if (m_mode == Mode::Watermark) ExitOperatorMode();
}

// --- tone

void ViewOperator::SaturaionContrastSharpen(int saturation, int contrast, int sharpness) {
    if (m_mode != Mode::Tone) {
        if (!EnsureSession()) return;
        EnterMode(Mode::Tone);
    }
    // With three zeros nothing is live, so HasEdit does not report a change on account of tone.
    if (saturation == 0 && contrast == 0 && sharpness == 0) m_session.ClearLive();
    else m_session.SetLive(edit::ToneEdit{saturation, contrast, sharpness});
    ShowWorkingCopy();
}

// --- the page

void ViewOperator::BackToSrc() {
    if (m_mode == Mode::Tone || m_mode == Mode::Watermark || m_mode == Mode::FillHole) ExitOperatorMode();
    if (!m_session.IsOpen()) return;
    // This also drops a live rotation without committing it, although the rotate mode stays open.
    m_session.ClearLive();
    if (m_session.PageFile() == m_view->ImagePath()) ShowWorkingCopy();
}

void ViewOperator::ShowSrcImage() {
    const Mode mode = m_mode;
    if (mode != Mode::Curve) ExitOperatorMode();
    // Closing discards the edits, including a live rotation that leaving the mode has just
    // committed.
    m_session.Close();
    m_hasDoneFill = false;
    m_view->ShowSrcImage();
    // The tool stays open on the page as the file has it.
    if (mode == Mode::Crop || mode == Mode::AIFill || mode == Mode::Annotate || mode == Mode::Rotate ||
        mode == Mode::FillHole || mode == Mode::Watermark || mode == Mode::Tone) {
        if (EnsureSession()) EnterMode(mode);
    }
}

cv::Mat ViewOperator::GetCurBitmap(QString* error) {
    if (!HasEdit()) {
        // An empty picture with an empty error text tells the caller that there was nothing to
        // render.
        if (error) *error = QString();
        return {};
    }
    if (m_session.HasLive()) m_session.CommitLive();
    return m_session.RenderFull(error);
}

void ViewOperator::Saved() {
    // The path is unchanged after a save, so without this close EnsureSession would reuse the old
    // session and its edits.
    m_session.Close();
    m_hasDoneFill = false;
    if (m_mode != Mode::None && m_mode != Mode::Curve && EnsureSession()) {
        if (m_tracker) m_tracker->Reset(*m_view);
        m_view->update();
    }
}

void ViewOperator::PageChanged() {
    ExitOperatorMode();
    m_session.Close();
    m_hasDoneFill = false;
    m_dots.Clear();
}

}  // namespace qm
