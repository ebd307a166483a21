#pragma once

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "library/paths/image_resolution.h"

namespace qm {

// JPEG through libjpeg-turbo's libjpeg interface, which gives DCT scaling on decode and
// the JFIF density (the file's DPI) both ways.

struct JpegImage {
    cv::Mat pixels;
    Resolution dpi;
    cv::Size fullSize;  // the size stored in the file, before any DCT scaling
};

bool IsJpegData(const std::uint8_t* data, std::size_t size);

// Decodes grey JPEGs to CV_8UC1 and the others to BGR CV_8UC3. With `minLongSide` > 0
// the decoder scales down by the largest factor n/8 that still leaves the longer side at
// least `minLongSide` pixels, skipping most of the inverse DCT and colour work.
// Returns nothing for data it cannot decode (including CMYK JPEGs), with `error` set.
std::optional<JpegImage> DecodeJpeg(const std::uint8_t* data, std::size_t size, int minLongSide,
                                       std::string* error = nullptr);

// The same, reading the stream from the current position of an open file in small
// pieces, so a multi-megabyte page never has to sit in memory whole.
std::optional<JpegImage> DecodeJpegFile(std::FILE* file, int minLongSide, std::string* error = nullptr);

// Encodes CV_8UC1 as grey and CV_8UC3 / CV_8UC4 (alpha dropped) as colour JPEG with the
// given quality (1-100) and density; an unknown resolution writes no density.
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const cv::Mat& image, int quality, Resolution dpi,
                                                    std::string* error = nullptr);

}  // namespace qm
