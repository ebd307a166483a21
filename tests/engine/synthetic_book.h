#pragma once

// A flat opened book on a dark desk, drawn directly: two pages with print, a dark fold
// between them, each page marked with a coloured block so a test can tell them apart.

#include <opencv2/core.hpp>

namespace qm::engine::testing {

struct SyntheticBook {
    cv::Mat image;          // BGR photo
    cv::Size pageSize;      // one page, pixels
    double angleDeg = 0;    // rotation of the book in the photo
};

// `pages` 2: double page with a red block on the left page and a blue block on the
// right page; 1: one page with a red block.
SyntheticBook MakeSyntheticBook(int pages = 2, double angleDeg = 0, cv::Size photo = {1600, 1200});

// Mean colour of the page's marker region (the upper left quarter of the print area).
cv::Scalar MarkerColour(const cv::Mat& page);

}  // namespace qm::engine::testing
