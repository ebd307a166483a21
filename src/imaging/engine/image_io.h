#pragma once

// Reading page photos and writing finished pages through the image codec: the resolution
// stamp travels with the image, and page files are written whole or not at all.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

struct PageImage {
    cv::Mat bgr;
    int dpiX = 96, dpiY = 96;  // 96 when the file records no resolution
};

// Nothing, with the reason in `error` when given, when the file is missing, not the image
// its extension names, truncated, or above the codec's pixel budget.
std::optional<PageImage> ReadPageImage(const std::string& path, std::string* error = nullptr);

// Writes through a temporary file in the same folder, renamed into place only when
// complete; false (and the file at `path` as it was) on failure, with the reason in `error`.
bool WritePageImage(const std::string& path, const cv::Mat& image, int dpiX, int dpiY, std::string* error = nullptr);

struct PageFile {
    std::string path;
    cv::Mat image;
};
// Writes several pages all or nothing: every page goes to a temporary file first; only
// when all are complete are they renamed into place. On failure every target is as it
// was before the call: a page that was already there keeps its content byte for byte,
// and a page that was not there is not created. Two paths naming one file are refused.
bool WritePageImages(const std::vector<PageFile>& pages, int dpiX, int dpiY, std::string* error = nullptr);

}  // namespace qm::engine
