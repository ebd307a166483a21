#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codec/image_codec.h"

namespace qm::codec {

enum class QuarterTurn { Left, Right };

// Turns an image file by 90 degrees in place, keeping its resolution. A JPEG whose sides
// are whole multiples of its block size is turned losslessly (the coded blocks are
// rearranged, no pixel is decoded again); any other image is decoded, turned and encoded
// (a JPEG at the quality it was written with). The file is replaced atomically; false,
// with `error` set and the file untouched, when it cannot be read or written.
bool RotateImageFile(const std::string& path, QuarterTurn turn, CodecError& error);

// The turned file's bytes without writing them (several files replaced together).
bool RotateImageBytes(const std::string& path, QuarterTurn turn, std::vector<std::uint8_t>& out, CodecError& error);

// Several files turned at once, each on a thread of its own up to the processor count
// (the turns of one page's files are independent). `out` holds the bytes in the order of
// `paths`; false, with the error of the first file (in that order) that failed.
bool RotateImagesBytes(const std::vector<std::string>& paths, QuarterTurn turn,
                       std::vector<std::vector<std::uint8_t>>& out, CodecError& error);

}  // namespace qm::codec
