#pragma once

// Image files as bytes: recognising the format, reading the size and resolution from the
// header before any pixel is decoded, and changing the recorded resolution of encoded
// data without touching its pixels. Every function reads only inside the bytes it is
// given, whatever they hold.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::codec {

enum class ImageFileType { Unknown, Jpeg, Png, Bmp, Tiff };

// By the file name's extension (case-insensitive): jpg/jpeg, png, bmp, tif/tiff.
ImageFileType ImageTypeFromPath(std::string_view path);
// By the first bytes of the content.
ImageFileType ImageTypeFromContent(std::span<const std::uint8_t> bytes);
const char* ImageTypeName(ImageFileType type);

struct ImageHeader {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 3 colour, 4 with alpha; 0 when the header does not say
    int dpiX = 0;      // 0 when the file records no resolution
    int dpiY = 0;
};

// Parses the header of a file of the given type and checks that the file is whole (a
// JPEG reaches its end marker, a PNG its end chunk, ...). False with a reason for a file
// that is truncated or malformed.
bool ReadImageHeader(ImageFileType type, std::span<const std::uint8_t> bytes, ImageHeader& header,
                     std::string& reason);

// Resolution edits on encoded data (dpi 1..65535). JPEG: the JFIF density is set, a JFIF
// segment inserted after the start of image when there is none. PNG: the pHYs chunk is
// set, inserted after IHDR when there is none. BMP: the info header's pixels per metre
// (info headers of 40 bytes and more). False, data unchanged, when the data is not of
// that kind or has no place for the resolution.
bool SetJpegDensity(std::vector<std::uint8_t>& jpeg, int dpiX, int dpiY);
bool SetPngDensity(std::vector<std::uint8_t>& png, int dpiX, int dpiY);
bool SetBmpDensity(std::vector<std::uint8_t>& bmp, int dpiX, int dpiY);

}  // namespace qm::codec
