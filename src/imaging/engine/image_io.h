#pragma once

// Reading page photos and writing finished pages: the resolution stamp travels with
// the image, and a page file is either written whole or not at all.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace qm::engine {

struct PageImage {
    cv::Mat bgr;
    int dpiX = 96, dpiY = 96;
};

// Nothing when the file is missing or not a readable image.
std::optional<PageImage> ReadPageImage(const std::string& path);

// Writes through a temporary file in the same folder, renamed into place only when
// complete; false (and no file at `path` touched) on failure.
bool WritePageImage(const std::string& path, const cv::Mat& image, int dpiX, int dpiY);

struct PageFile {
    std::string path;
    cv::Mat image;
};
// Writes several pages all or nothing: every page goes to a temporary file first; only
// when all are complete are they renamed into place. On failure no target is touched.
bool WritePageImages(const std::vector<PageFile>& pages, int dpiX, int dpiY);

}  // namespace qm::engine
