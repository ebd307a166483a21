#pragma once

// JPEG through libjpeg-turbo's libjpeg interface: DCT-scaled decoding (a thumbnail
// skips most of the inverse DCT), encoding with the JFIF density, and the quality a file
// was written with, read back from its quantisation tables.

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::codec {

struct JpegPicture {
    cv::Mat pixels;     // CV_8UC1 for grey files, CV_8UC3 BGR (or CV_8UC4 BGRX) for the others
    cv::Size fullSize;  // the size stored in the file, before any DCT scaling
    int dpiX = 0, dpiY = 0;  // 0 when the file records no resolution
};

// With `minLongSide` > 0 the decoder scales down by the largest factor n/8 that still
// leaves the longer side at least `minLongSide` pixels. Nothing, with `error` set, for
// data it cannot decode (including CMYK JPEGs) or more pixels than `maxPixels`.
// With `bgrx` a colour picture comes as CV_8UC4 in B, G, R, 255 order (the memory
// layout of Qt's RGB32), so a window can show it without converting it. With `luma` a
// colour picture comes as CV_8UC1, its luma (the grey of BT.601, as cv::COLOR_BGR2GRAY).
std::optional<JpegPicture> DecodeJpeg(std::span<const std::uint8_t> bytes, int minLongSide, std::uint64_t maxPixels,
                                      std::string& error, bool bgrx = false, bool luma = false);

// Encodes CV_8UC1 as grey and CV_8UC3 / CV_8UC4 (alpha dropped) as colour with the given
// quality (1-100) and density in dots per inch; 0 writes no density.
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const cv::Mat& image, int quality, int dpiX, int dpiY,
                                                    std::string& error);

// The quality (1-100) of the standard tables closest to the file's luminance table, as
// an encoder's quality setting would have scaled them; 0 when the header cannot be read.
int EstimateJpegQuality(std::span<const std::uint8_t> bytes);

}  // namespace qm::codec
