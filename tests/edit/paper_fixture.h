#pragma once

// Pictures the edit tests work on, made in code.

#include <opencv2/core.hpp>

namespace qm::edit::testing {

// Warm paper with a slight light fall-off and sensor grain (sigma 2), deterministic.
cv::Mat PlainPaper(cv::Size size, unsigned seed = 7);

// A dark ink blot (an irregular blob of radius about `radius`) at `centre`.
void DrawBlot(cv::Mat& page, cv::Point centre, int radius);

// Mean grey of `page` where `mask` is set.
double MeanGrey(const cv::Mat& page, const cv::Mat& mask);

// Mean grey inside `rect` and in a band `band` pixels wide around it, and their difference.
double SeamDelta(const cv::Mat& page, const cv::Rect& rect, int band);

}  // namespace qm::edit::testing
