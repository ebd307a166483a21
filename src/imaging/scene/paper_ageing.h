#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace qm::scene {

// The colour factors (BGR) old paper takes on at `age` (0 fresh .. 1 old): blue goes
// first, red last, so white turns a yellowish cream.
cv::Scalar agedPaperTint(double age);

// Old paper and faded print on a flat page image printed on `paper` (BGR):
// - the print fades towards the paper to `printContrast` of its strength (1 as printed);
// - the paper yellows by `age` and shows soft stains, foxing spots and fibre.
// Deterministic for a seed. Does nothing at age 0 and contrast 1.
void agePaper(cv::Mat& bgr, cv::Scalar paper, double age, double printContrast, std::uint64_t seed);

}  // namespace qm::scene
