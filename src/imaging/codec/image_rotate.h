#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/codec/image_codec.h"

namespace qm::codec {

// The right-angle turns and flips of a page.
enum class ImageTurn {
    Left90,      // counter-clockwise
    Right90,     // clockwise
    UpsideDown,  // flipped about the horizontal axis
    Mirror,      // flipped about the vertical axis
    Half,        // 180 degrees
};

// The turned pixels: whole pixels move, nothing is interpolated or cut off.
cv::Mat TurnPixels(const cv::Mat& image, ImageTurn turn);

// Turns or flips an image file in place; a quarter turn swaps its resolution with its
// axes. A JPEG whose sides are whole multiples of its block size is turned losslessly
// (the coded blocks are rearranged, no pixel is decoded again); any other image is
// decoded, turned and encoded (a JPEG at the quality it was written with). The file is
// replaced atomically; false, with `error` set and the file untouched, when it cannot be
// read or written.
bool RotateImageFile(const std::string& path, ImageTurn turn, CodecError& error);

// The turned file's bytes without writing them (several files replaced together).
bool RotateImageBytes(const std::string& path, ImageTurn turn, std::vector<std::uint8_t>& out, CodecError& error);

// Several files turned at once, each on a thread of its own up to the processor count
// (the turns of one page's files are independent); files of the same content are turned
// once. `out` holds the bytes in the order of `paths`; false, with the error of the first
// file (in that order) that failed.
bool RotateImagesBytes(const std::vector<std::string>& paths, ImageTurn turn,
                       std::vector<std::vector<std::uint8_t>>& out, CodecError& error);

}  // namespace qm::codec
