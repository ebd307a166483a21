#pragma once

// The saturation / contrast / sharpness panel's three track bars (0...6, middle 3).

#include <array>

namespace qm {

class ToneBars {
public:
    enum Bar { Saturation = 0, Contrast = 1, Sharpness = 2 };
    static constexpr int kMin = 0, kMax = 6, kMiddle = 3;

    // Moves a bar (clamped to 0...6).
    void Set(Bar bar, int position);
    int Position(Bar bar) const { return m_positions[bar]; }
    // What the panel shows and the tone step uses: position - 3 (-3...3).
    int Value(Bar bar) const { return m_positions[bar] - kMiddle; }

    // Save and reset are offered only when a bar is off the middle.
    bool SaveResetEnabled() const;
    // All bars back to the middle.
    void Reset();

    // The panel is shown again: without "keep values" the bars return to the middle.
    void OnShown(bool keepValues);

private:
    std::array<int, 3> m_positions{kMiddle, kMiddle, kMiddle};
};

}  // namespace qm
