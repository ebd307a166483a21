#pragma once

// Character error rate of Tesseract on a page image against the printed text.

#include <string>

#include <opencv2/core.hpp>

namespace qm::bench {

// "eng" or "chi_sim". Returns the recognised text (UTF-8), its blocks from the top down.
std::string Recognise(const cv::Mat& image, const std::string& language);

// Edit distance between the recognised and the printed text over Unicode characters,
// whitespace ignored, as a percentage of the printed characters.
double CharacterErrorPct(const std::string& recognised, const std::string& truth);

}  // namespace qm::bench
