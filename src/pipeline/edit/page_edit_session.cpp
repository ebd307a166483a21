/*
 * Edits a page on a reduced working copy and replays the same edits on the full page for saving.
 * Open fills m_original and m_edited, Apply changes m_edited and appends to m_history, and
 * RenderFull decodes the file again and runs that history over it. The live edit stays apart in
 * m_live and reaches only m_preview, which is rebuilt on demand once m_previewValid is cleared.
 * The page file is only read here: the caller writes RenderFull's result, then calls Reopen.
 */
#include "pipeline/edit/page_edit_session.h"

#include <QFile>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imaging/codec/image_codec.h"

namespace qm {
namespace {

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// A Time watermark gets its text when it is applied, so the preview and the saved page
// carry the same time.
edit::PageEdit Fixed(const edit::PageEdit& edit) {
    edit::PageEdit fixed = edit;
    if (auto* watermark = std::get_if<edit::WatermarkEdit>(&fixed)) {
        if (watermark->style.type == edit::WatermarkType::Time && watermark->style.text.isEmpty())
            watermark->style.text = edit::WatermarkTimeNow();
    }
    return fixed;
}

}  // namespace

bool PageEditSession::Open(const QString& pageFile, QString* error, int workingSide) {
    Close();
    codec::CodecError failure;
    codec::DecodeOptions options;
    options.minLongSide = std::max(1, workingSide);
    std::optional<codec::DecodedImage> decoded =
        codec::ReadImageFile(QFile::encodeName(pageFile).toStdString(), failure, options);
    if (!decoded || decoded->pixels.empty()) {
        SetError(error, QString::fromStdString(failure.text));
        return false;
    }
    cv::Mat working = decoded->pixels;
    const int longSide = std::max(working.cols, working.rows);
    if (longSide > workingSide) {
        // With a workingSide of 1600, a decoded 2000 x 1500 picture gets factor 0.8 and becomes
        // 1600 x 1200. Smaller pictures are not enlarged.
        const double factor = double(workingSide) / longSide;
        cv::resize(working, working, cv::Size(), factor, factor, cv::INTER_AREA);
    }
    m_file = pageFile;
    m_pageSize = decoded->fullSize;
    m_dpiX = decoded->dpiX;
    m_dpiY = decoded->dpiY;
    // Measured from the final width, so it covers the decoder's reduction as well as the resize:
    // 1600 working pixels for a 4000 pixel page give 0.4.
    m_scale.scale = double(working.cols) / m_pageSize.width;
    m_scale.dpi = m_dpiX;
    m_original = working;
    // A separate copy, because Reset needs m_original without edits.
    m_edited = working.clone();
    m_previewValid = false;
    return true;
}

void PageEditSession::Close() {
    *this = PageEditSession();
}

const cv::Mat& PageEditSession::Preview() {
    if (!m_previewValid) {
        if (m_live) {
            m_preview = m_edited.clone();
            if (edit::ApplyEdit(m_preview, *m_live, m_scale) != 0) m_preview = m_edited;
        } else {
            // Shares its pixels with m_edited, so drawing into the preview would change the edited
            // picture too.
            m_preview = m_edited;
        }
        m_previewValid = true;
    }
    return m_preview;
}

void PageEditSession::SetLive(const edit::PageEdit& edit) {
    m_live = Fixed(edit);
    m_previewValid = false;
}

void PageEditSession::ClearLive() {
    m_live.reset();
    m_previewValid = false;
}

bool PageEditSession::CommitLive() {
    if (!m_live) return false;
    // Copied first because ClearLive empties m_live. The live edit is gone even if Apply then
    // fails.
    const edit::PageEdit live = *m_live;
    ClearLive();
    return Apply(live);
}

bool PageEditSession::Apply(const edit::PageEdit& edit) {
    if (!IsOpen()) return false;
    const edit::PageEdit fixed = Fixed(edit);
    // The edit runs on a copy, so a failure leaves m_edited in step with m_history.
    cv::Mat next = m_edited.clone();
    if (edit::ApplyEdit(next, fixed, m_scale) != 0) return false;
    m_edited = next;
    m_history.push_back(fixed);
    m_previewValid = false;
    return true;
}

cv::Point2d PageEditSession::ToRelative(cv::Point2d workingPixel) const {
    if (m_edited.empty()) return {};
    return {workingPixel.x / m_edited.cols, workingPixel.y / m_edited.rows};
}

edit::RelativeRect PageEditSession::ToRelative(const cv::Rect& workingRect) const {
    return edit::ToRelative(workingRect, m_edited.size());
}

bool PageEditSession::HasPenEdit() const {
    return std::any_of(m_history.begin(), m_history.end(),
                       [](const edit::PageEdit& edit) { return std::holds_alternative<edit::PenEdit>(edit); });
}

bool PageEditSession::Reopen(QString* error) {
    // Open takes the name by reference and its Close clears m_file, so the name must be held in a
    // copy.
    const QString file = m_file;
    const int side = std::max(m_original.cols, m_original.rows);
    return Open(file, error, side > 0 ? side : kDefaultWorkingSide);
}

void PageEditSession::Reset() {
    m_history.clear();
    m_live.reset();
    m_edited = m_original.clone();
    m_previewValid = false;
}

cv::Mat PageEditSession::RenderFull(QString* error) const {
    if (!IsOpen()) {
        SetError(error, QStringLiteral("no page is open"));
        return {};
    }
    codec::CodecError failure;
    std::optional<codec::DecodedImage> decoded = codec::ReadImageFile(QFile::encodeName(m_file).toStdString(), failure);
    if (!decoded || decoded->pixels.empty()) {
        SetError(error, QString::fromStdString(failure.text));
        return {};
    }
    cv::Mat page = decoded->pixels;
    edit::EditScale full;
    full.dpi = m_dpiX;
    const int failed = edit::ApplyEdits(page, m_history, full);
    // A negative result means that all edits went through; otherwise it is the index from 0, so 1
    // is shown as edit 2.
    if (failed >= 0) {
        SetError(error, QStringLiteral("edit %1 of %2 could not be applied to the full page").arg(failed + 1).arg(m_history.size()));
        return {};
    }
    return page;
}

}  // namespace qm
