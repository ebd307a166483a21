#pragma once

// The page outline as editable dots in source-image pixels: the curve correction
// panel shows them, the operator adds, removes and moves them, and manual flattening
// reads them back.

#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

enum class CurveKind { Top = 0, Bottom = 1, Gutter = 2 };

struct CurveDotRef {
    CurveKind curve;
    int index;
};

class CurveDots {
public:
    // Top and bottom dots are kept ordered left to right, gutter dots top to bottom.
    const std::vector<cv::Point2f>& Curve(CurveKind curve) const;
    void SetCurve(CurveKind curve, std::vector<cv::Point2f> dots);

    bool Split() const { return m_split; }
    void SetSplit(bool split) { m_split = split; }

    // Inserts a dot at its place in the curve's order; returns its index.
    int AddDot(CurveKind curve, cv::Point2f at);
    // The dot nearest to `at` over all curves, when one lies within `radius` pixels.
    std::optional<CurveDotRef> NearestDot(cv::Point2f at, float radius) const;
    bool RemoveDot(CurveDotRef dot);
    // Moves a dot; the curve is kept in order (the dot may change its index). Returns
    // the dot's new index, or -1 for an unknown dot.
    int MoveDot(CurveDotRef dot, cv::Point2f to);
    void Clear();
    bool Empty() const;

    // Enough dots to flatten: two or more on top and bottom, and for a split page
    // two or more gutter dots between them.
    bool Usable() const;

private:
    std::vector<cv::Point2f>& Mutable(CurveKind curve);
    void Sort(CurveKind curve);

    std::vector<cv::Point2f> m_top, m_bottom, m_gutter;
    bool m_split = true;
};
