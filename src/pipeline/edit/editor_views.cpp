/*
 * Keeps the selected view and one unsaved flag per view, and hands out the flagged views for the
 * save question. A view number outside 0 to 2 sets no flag and reads as unmodified.
 */
#include "pipeline/edit/editor_views.h"

namespace qm {

namespace {
bool IsView(int view) { return view >= 0 && view < EditorViews::kViewCount; }
}  // namespace

// A number out of range drops the current selection: Select(1) followed by Select(7) leaves -1.
void EditorViews::Select(int view) { m_selected = IsView(view) ? view : kNoView; }

void EditorViews::SetModified(int view, bool modified) {
    if (IsView(view)) m_modified[std::size_t(view)] = modified;
}

bool EditorViews::Modified(int view) const { return IsView(view) && m_modified[std::size_t(view)]; }

bool EditorViews::AnyModified() const {
    for (bool modified : m_modified)
        if (modified) return true;
    return false;
}

std::vector<int> EditorViews::TakeViewsToPrompt() {
    std::vector<int> views;
    for (int view = 0; view < kViewCount; ++view) {
        if (!m_modified[std::size_t(view)]) continue;
        m_modified[std::size_t(view)] = false;
        views.push_back(view);
    }
    return views;
}

}  // namespace qm
