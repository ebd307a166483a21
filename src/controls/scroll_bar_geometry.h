#pragma once

namespace qm {

// The arithmetic of the picture-strip scroll bar, free of windows. Lengths run along
// the bar: top to bottom for a vertical bar, left to right for a horizontal one.
struct ScrollState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

struct ScrollLayout {
    int barLength = 0;
    int trackStart = 0;    // the track begins after the first arrow
    int trackLength = 0;
    int thumbLength = 0;
    int thumbOffset = 0;   // from the start of the track

    int thumbStart() const { return trackStart + thumbOffset; }
    int thumbEnd() const { return thumbStart() + thumbLength; }
    int secondArrowStart() const { return trackStart + trackLength; }
};

// Hit parts of the bar.
enum ScrollPart : int {
    PartFirstArrow = 0,
    PartSecondArrow = 1,
    PartThumb = 2,
    PartTrackBefore = 5,
    PartTrackAfter = 6,
    PartNone = 7,
};

inline constexpr int kScrollArrowLength = 13;
inline constexpr int kScrollMinThumb = 20;
inline constexpr int kScrollArrowStep = 5;
inline constexpr int kScrollTrackStep = 10;
inline constexpr int kScrollRepeatMs = 100;

// The highest position: maximum - page, never below the minimum.
int ScrollMaxPosition(const ScrollState& state);
// `position` clamped to minimum ... maximum - page.
int ClampScrollPosition(const ScrollState& state, int position);

// Arrows of 13 pixels at both ends, the track between them; the thumb is
// track × page / range long (at least 20 pixels, 20 for a page of 0, the whole track
// when the page covers the range) and sits at (track − thumb) × (position − minimum) /
// (maximum − page − minimum) from the start of the track.
ScrollLayout ComputeScrollLayout(int barLength, const ScrollState& state);

// The part under `along` (the coordinate along the bar); `inside` is false when the
// pointer is outside the bar's window.
int ScrollHitPart(const ScrollLayout& layout, int along, bool inside);

// The position a part's press moves to: arrows ∓5, track ∓10, clamped; the thumb and
// nothing keep the position.
int ScrollStepPosition(const ScrollState& state, int part);

// The position while the thumb is dragged `delta` pixels from where the drag began at
// `startPosition`: start + (range − page) × delta / (track − thumb), clamped.
int ScrollDragPosition(const ScrollState& state, const ScrollLayout& layout, int startPosition, int delta);

}  // namespace qm
