/*
 * Keeps three bar positions clamped, so Value stays within -3...3, and treats the middle as the
 * unchanged state that disables save and reset.
 */
#include "pipeline/edit/tone_bars.h"

#include <algorithm>

namespace qm {

void ToneBars::Set(Bar bar, int position) { m_positions[bar] = std::clamp(position, kMin, kMax); }

bool ToneBars::SaveResetEnabled() const {
    return std::any_of(m_positions.begin(), m_positions.end(), [](int p) { return p != kMiddle; });
}

void ToneBars::Reset() { m_positions.fill(kMiddle); }

void ToneBars::OnShown(bool keepValues) {
    if (!keepValues) Reset();
}

}  // namespace qm
