#pragma once

// The edit session of one editor view: the page picture it was opened on, a working copy
// at screen size for the interactive tools, the edits applied so far (kept until save or
// reset) and one live edit that is shown but not yet applied (a rotate angle or tone
// values while the operator moves them). Saving renders the history on the full page.

#include <QString>

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/edit/page_edit.h"

namespace qm {

class PageEditSession {
public:
    // Longer side of the working copy by default: enough for a full-screen view.
    static constexpr int kDefaultWorkingSide = 1600;

    // Opens the page file: decodes it once at reduced size (JPEG DCT scaling where it
    // can) into the working copy. False with `error` set for a missing, unreadable or
    // oversized file; then the session is closed.
    bool Open(const QString& pageFile, QString* error = nullptr, int workingSide = kDefaultWorkingSide);
    void Close();
    bool IsOpen() const { return !m_original.empty(); }

    const QString& PageFile() const { return m_file; }
    cv::Size PageSize() const { return m_pageSize; }   // of the file
    int DpiX() const { return m_dpiX; }                // 0: the file records none
    int DpiY() const { return m_dpiY; }
    // Working-copy pixels per page pixel.
    double WorkingScale() const { return m_scale.scale; }
    edit::EditScale Scale() const { return m_scale; }

    // The edited working copy with the live edit on top. Fast: only the live edit is
    // worked out again when it changed.
    const cv::Mat& Preview();
    // The working copy with the applied edits only.
    const cv::Mat& Edited() const { return m_edited; }

    // The live edit: shown by Preview, kept out of the history. Setting a live edit
    // replaces the previous one; ClearLive drops it; CommitLive applies it (false when
    // there is none or it fails).
    void SetLive(const edit::PageEdit& edit);
    void ClearLive();
    bool HasLive() const { return m_live.has_value(); }
    bool CommitLive();

    // Applies an edit to the working copy and records it. False (nothing recorded) when
    // the session is closed or the edit cannot be made.
    bool Apply(const edit::PageEdit& edit);

    // Working-copy pixels <-> fractions of the current (edited) picture.
    cv::Point2d ToRelative(cv::Point2d workingPixel) const;
    edit::RelativeRect ToRelative(const cv::Rect& workingRect) const;

    const std::vector<edit::PageEdit>& History() const { return m_history; }
    bool Modified() const { return !m_history.empty(); }
    // A pen mark is among the edits (the pen panel stays up with its save enabled).
    bool HasPenEdit() const;
    // Forgets every edit and the live one: back to the picture as opened.
    void Reset();
    // After the edits were saved into the page file: opens that file again, so the
    // saved page is the new start and the history is empty (edits are never applied
    // twice). False when the file can no longer be read; then the session is closed.
    bool Reopen(QString* error = nullptr);

    // Decodes the page file at full resolution and applies the history in order. An
    // empty picture with `error` set when the file can no longer be read or an edit fails.
    cv::Mat RenderFull(QString* error = nullptr) const;

private:
    QString m_file;
    cv::Size m_pageSize;
    int m_dpiX = 0, m_dpiY = 0;
    edit::EditScale m_scale;
    cv::Mat m_original;   // working copy as opened
    cv::Mat m_edited;     // with the history applied
    cv::Mat m_preview;    // with the live edit on top
    bool m_previewValid = false;
    std::vector<edit::PageEdit> m_history;
    std::optional<edit::PageEdit> m_live;
};

}  // namespace qm
