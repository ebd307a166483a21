// Image files in memory: recognising the format, reading the size and resolution from
// the header before any pixel is decoded, and encoding with the resolution written in.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::detail {

enum class ImageFileType { Unknown, Jpeg, Png, Bmp, Tiff };

// By the file name's extension (case-insensitive): jpg/jpeg, png, bmp, tif/tiff.
ImageFileType imageTypeFromPath(std::string_view path);
// By the first bytes of the content.
ImageFileType imageTypeFromContent(std::span<const uint8_t> bytes);
const char* imageTypeName(ImageFileType type);

struct ImageHeader {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 3 colour, 4 with alpha; 0 when the header does not say
    int dpiX = 0;      // 0 when the file records no resolution
    int dpiY = 0;
};

// Parses the header of a file of the given type. False with a reason for a header
// that is truncated or malformed. Never reads outside bytes.
bool readImageHeader(ImageFileType type, std::span<const uint8_t> bytes, ImageHeader& header,
                     std::string& reason);

// Decodes a whole file to 8-bit grey or BGR. Empty Mat with a reason on failure.
cv::Mat decodeImage(ImageFileType type, std::span<const uint8_t> bytes, const ImageHeader& header,
                    std::string& reason);

// Encodes an 8-bit 1- or 3-channel image with the resolution written in.
bool encodeImage(ImageFileType type, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality,
                 std::vector<uint8_t>& out, std::string& reason);

}  // namespace qm::detail

struct qmImageObject;

namespace qm::detail {

// The whole loader after the file is read: the content must be of the expected type;
// size limit, header and pixels are checked. label names the file in error texts.
qmImageObject* loadImageBytes(std::span<const uint8_t> bytes, ImageFileType expected, const std::string& label);

}  // namespace qm::detail
