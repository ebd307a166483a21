#pragma once

#include <string>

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

}  // namespace qm::codec
