#pragma once

#include <QString>

#include <opencv2/core.hpp>

#include <vector>

#include "jobs/batch/batch_page.h"

namespace qm::bench {

// A book of split pages for the batch benchmarks, rendered in code: per page the
// whole source picture, its kept halves in Source/ and the processed files in
// Processed/ (JPEG quality 90, 300 dpi), every half `half` pixels (a printed page with
// lines of text under slightly uneven light). Returns the ticked pages in order.
std::vector<BatchPage> MakeBenchBook(const QString& bookFolder, int pages, cv::Size half = {2304, 3456});

// One rendered half; `seed` varies the text.
cv::Mat RenderBenchHalf(cv::Size size, int seed);

}  // namespace qm::bench
