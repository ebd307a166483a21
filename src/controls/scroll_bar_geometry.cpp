/*
 * Holds the scroll bar's arithmetic, free of any widget. ComputeScrollLayout turns a scroll state
 * into pixels, ScrollHitPart maps a pixel to a part, and the step and drag functions turn input
 * into a new position. Positions they return are clamped to the state's limits.
 */
#include "controls/scroll_bar_geometry.h"

#include <algorithm>

namespace qm {

// The outer max keeps the upper limit at or above the minimum, as std::clamp requires: 0 to 100
// with a page of 150 gives 0.
int ScrollMaxPosition(const ScrollState& s) { return std::max(s.minimum, s.maximum - s.page); }

int ClampScrollPosition(const ScrollState& s, int position) {
    return std::clamp(position, s.minimum, ScrollMaxPosition(s));
}

ScrollLayout ComputeScrollLayout(int barLength, const ScrollState& s) {
    ScrollLayout layout;
    layout.barLength = std::max(0, barLength);
    // On a bar too short for both arrows the arrows share it and the track is empty.
    const int arrow = std::min(kScrollArrowLength, layout.barLength / 2);
    layout.trackStart = arrow;
    layout.trackLength = std::max(0, layout.barLength - 2 * arrow);

    const long long range = (long long)s.maximum - s.minimum;
    long long thumb;
    if (s.page <= 0) thumb = kScrollMinThumb;
    else if (s.page < range) thumb = std::max<long long>(kScrollMinThumb, layout.trackLength * (long long)s.page / range);
    else thumb = layout.trackLength;
    layout.thumbLength = int(std::min<long long>(thumb, layout.trackLength));

    const long long travel = (long long)s.maximum - s.page - s.minimum;
    const int position = ClampScrollPosition(s, s.position);
    if (travel > 0) {
        layout.thumbOffset = int((long long)(layout.trackLength - layout.thumbLength) * (position - s.minimum) / travel);
    }
    return layout;
}

int ScrollHitPart(const ScrollLayout& layout, int along, bool inside) {
    if (!inside || along < 0 || along >= layout.barLength) return PartNone;
    if (along < layout.trackStart) return PartFirstArrow;
    if (along >= layout.secondArrowStart()) return PartSecondArrow;
    if (along < layout.thumbStart()) return PartTrackBefore;
    if (along >= layout.thumbEnd()) return PartTrackAfter;
    return PartThumb;
}

int ScrollStepPosition(const ScrollState& s, int part) {
    int step = 0;
    switch (part) {
    case PartFirstArrow: step = -kScrollArrowStep; break;
    case PartSecondArrow: step = kScrollArrowStep; break;
    case PartTrackBefore: step = -kScrollTrackStep; break;
    case PartTrackAfter: step = kScrollTrackStep; break;
    default: return ClampScrollPosition(s, s.position);
    }
    return ClampScrollPosition(s, ClampScrollPosition(s, s.position) + step);
}

int ScrollDragPosition(const ScrollState& s, const ScrollLayout& layout, int startPosition, int delta) {
    const int travelPixels = layout.trackLength - layout.thumbLength;
    // A thumb that fills the track cannot move, and the division below needs a non-zero divisor.
    if (travelPixels <= 0) return ClampScrollPosition(s, startPosition);
    const long long travel = (long long)s.maximum - s.minimum - s.page;
    // With 75 pixels of travel for 750 positions, a drag of 10 pixels moves 100.
    return ClampScrollPosition(s, int(startPosition + travel * delta / travelPixels));
}

}  // namespace qm
