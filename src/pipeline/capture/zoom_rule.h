#pragma once

// The zoom slider of the live preview: position n (0...16) is a zoom of 1.2^n, at most
// 16; a zoom set elsewhere moves the slider to the smallest n for which the zoom
// divided n times by 1.2 is at most 1.

#include <algorithm>
#include <cmath>

namespace qm::capture {

inline constexpr int kZoomSliderMax = 16;

inline double ZoomForSliderPosition(int position)
{
    return std::min(16.0, std::pow(1.2, std::clamp(position, 0, kZoomSliderMax)));
}

inline int SliderPositionForZoom(double zoom)
{
    constexpr double kTolerance = 1e-9;  // 1.44 / 1.2 / 1.2 is not exactly 1 in binary
    int n = 0;
    while (zoom > 1.0 + kTolerance && n < kZoomSliderMax) {
        zoom /= 1.2;
        ++n;
    }
    return n;
}

}  // namespace qm::capture
