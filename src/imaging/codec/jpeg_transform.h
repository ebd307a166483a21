#pragma once

// Lossless turns and flips of JPEG files: the compressed blocks are moved, nothing is
// decoded or quantised again, so turning a page back and forth never degrades it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::codec {

enum class JpegTurn { Left90, Right90, UpsideDown, Mirror, Half };

// The turned file. The markers (resolution included) are kept as they are; a quarter
// turn does not swap the resolution (the caller stamps it). Nothing, with `error` set,
// for data that is no JPEG, more pixels than the budget, or a picture whose size is not
// a whole number of blocks along an edge the turn moves (it could not be turned without
// losing its last rows or columns: decode it instead).
std::optional<std::vector<std::uint8_t>> TurnJpeg(std::span<const std::uint8_t> bytes, JpegTurn turn, std::string& error);

}  // namespace qm::codec
