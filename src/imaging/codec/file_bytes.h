#pragma once

// What the codec's readers and writers share inside the codec.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codec/image_codec.h"

namespace qm::codec {

// The whole content of a regular file; false with `error` set when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, CodecError& error);

// Reads a page file whose extension names its format: the content must be of that
// format and its header whole. False with `error` set otherwise.
bool ReadCheckedFile(const std::string& path, ImageFileType& type, std::vector<std::uint8_t>& bytes, ImageHeader& header,
                     CodecError& error);

// The quality a JPEG is encoded with when the file's own cannot be read back.
inline constexpr int kFallbackJpegQuality = 90;

}  // namespace qm::codec
