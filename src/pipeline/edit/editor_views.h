#pragma once

// Which of the editor's three views (0 source, 1 left page, 2 right page) is selected
// and which hold unsaved edits; the order in which the save question is asked.

#include <array>
#include <vector>

namespace qm {

class EditorViews {
public:
    static constexpr int kViewCount = 3;
    static constexpr int kNoView = -1;

    // -1 none (every tool then does nothing), 0, 1, 2. Other values select none.
    void Select(int view);
    int Selected() const { return m_selected; }
    bool HasSelection() const { return m_selected != kNoView; }

    void SetModified(int view, bool modified);
    bool Modified(int view) const;
    bool AnyModified() const;

    // The save prompt on closing a tool, leaving the page or the editor: the modified
    // views in order 0, 1, 2, one question each. Each view's flag is cleared as it is
    // taken (the answer then saves or resets it), so a second round asks nothing.
    std::vector<int> TakeViewsToPrompt();

private:
    int m_selected = kNoView;
    std::array<bool, kViewCount> m_modified{};
};

}  // namespace qm
