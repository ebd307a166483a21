/*
 * Reads and writes the resolution fields of encoded images directly in their bytes, without
 * decoding pixels. The readers check signature and bounds first and fall back to an empty
 * Resolution, so callers need only test Known(). PNG and BMP store dots per metre and are
 * converted in both directions; TIFF, which is only read here, stores a ratio per inch or
 * centimetre. The stampers change the caller's buffer in place.
 */
#include "library/paths/image_resolution.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {
namespace {

// An inch is 0.0254 m, so a per-metre value times this gives dots per inch, and dividing goes
// back.
constexpr double kInchesPerMetre = 0.0254;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t readBE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t readLE32(const std::uint8_t* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
void writeBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
void writeLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t dotsPerMetre(double dpi) {
    // 300 dpi gives 11811.02, stored as 11811, which reads back as 299.9994. The clamp keeps the
    // value positive in a signed 32-bit field, as ReadBmpResolution needs.
    return std::uint32_t(std::clamp(std::lround(dpi / kInchesPerMetre), 1L, 0x7FFFFFFFL));
}

// Reads TIFF integers in the file's byte order, refusing anything past the end.
struct TiffReader {
    const std::uint8_t* data;
    std::size_t size;
    bool little;

    bool u16(std::size_t at, std::uint32_t& v) const {
        // On failure v keeps its old value, so a unit that cannot be read stays at the caller's
        // default.
        if (at + 2 > size) return false;
        v = little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1];
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& v) const {
        if (at + 4 > size) return false;
        v = little ? readLE32(data + at) : readBE32(data + at);
        return true;
    }
    // A RATIONAL whose value lives at the offset stored in the entry.
    double rational(std::size_t entry) const {
        std::uint32_t offset = 0, num = 0, den = 0;
        // An offset outside the data or a zero denominator gives 0, which ReadTiffResolution takes
        // as unknown.
        if (!u32(entry + 8, offset) || !u32(offset, num) || !u32(std::size_t(offset) + 4, den) || den == 0) return 0;
        return double(num) / den;
    }
};

}  // namespace

Resolution ReadPngResolution(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || std::memcmp(data, kPngSignature, 8) != 0) return {};
    std::size_t at = 8;
    while (at + 8 <= size) {
        const std::uint32_t length = readBE32(data + at);
        const std::uint8_t* type = data + at + 4;
        // The loop condition keeps this subtraction from wrapping, and the check keeps the chunk
        // body inside the data.
        if (length > size - at - 8) return {};
        // pHYs has to come before the image data, so the search can end here.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return {};
        if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9) {
            const std::uint8_t* body = type + 4;
            if (body[8] != 1) return {};  // unit 0: aspect ratio only
            return {readBE32(body) * kInchesPerMetre, readBE32(body + 4) * kInchesPerMetre};
        }
        // Length, type and CRC take 4 bytes each: IHDR at 8 with 13 bytes of data leads to the
        // next chunk at 33.
        at += 12 + std::size_t(length);
    }
    return {};
}

Resolution ReadBmpResolution(const std::uint8_t* data, std::size_t size) {
    // The vertical resolution ends at byte 46, and headers shorter than 40 bytes do not have these
    // fields.
    if (size < 46 || data[0] != 'B' || data[1] != 'M' || readLE32(data + 14) < 40) return {};
    const auto x = std::int32_t(readLE32(data + 38));
    const auto y = std::int32_t(readLE32(data + 42));
    if (x <= 0 || y <= 0) return {};
    return {x * kInchesPerMetre, y * kInchesPerMetre};
}

Resolution ReadTiffResolution(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return {};
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) return {};
    const TiffReader tiff{data, size, little};
    std::uint32_t magic = 0, ifd = 0, count = 0;
    if (!tiff.u16(2, magic) || magic != 42 || !tiff.u32(4, ifd) || !tiff.u16(ifd, count)) return {};
    double x = 0, y = 0;
    std::uint32_t unit = 2;  // inches unless the file says otherwise
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        std::uint32_t tag = 0;
        if (!tiff.u16(entry, tag)) return {};
        // A RATIONAL needs 8 bytes, so the entry holds its offset; the 16-bit unit sits in the
        // entry itself, in the first two bytes of the value field.
        if (tag == 282) x = tiff.rational(entry);
        else if (tag == 283) y = tiff.rational(entry);
        else if (tag == 296) tiff.u16(entry + 8, unit);
    }
    // Unit 1 gives only a ratio between the axes. Unit 3 counts per centimetre: 100 becomes 254
    // dpi.
    if (x <= 0 || y <= 0 || unit == 1) return {};
    return unit == 3 ? Resolution{x * 2.54, y * 2.54} : Resolution{x, y};
}

bool StampPngResolution(std::vector<std::uint8_t>& png, Resolution dpi) {
    // Signature, then length and type, data and CRC of IHDR: 33 bytes, after which the new chunk
    // goes in.
    constexpr std::size_t kAfterIhdr = 8 + 8 + 13 + 4;
    if (png.size() < kAfterIhdr || std::memcmp(png.data(), kPngSignature, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return false;
    // The format is checked first, so true with an unknown resolution still means PNG data, left
    // unchanged.
    if (!dpi.Known()) return true;
    std::uint8_t chunk[4 + 4 + 9 + 4];
    writeBE32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    writeBE32(chunk + 8, dotsPerMetre(dpi.x));
    writeBE32(chunk + 12, dotsPerMetre(dpi.y));
    chunk[16] = 1;  // metres
    // The CRC covers the type and the 9 data bytes, 13 in all, but not the length field.
    writeBE32(chunk + 17, std::uint32_t(crc32(crc32(0, nullptr, 0), chunk + 4, 13)));
    png.insert(png.begin() + kAfterIhdr, chunk, chunk + sizeof chunk);
    return true;
}

bool StampBmpResolution(std::vector<std::uint8_t>& bmp, Resolution dpi) {
    if (bmp.size() < 46 || bmp[0] != 'B' || bmp[1] != 'M' || readLE32(bmp.data() + 14) < 40) return false;
    if (!dpi.Known()) return true;
    writeLE32(bmp.data() + 38, dotsPerMetre(dpi.x));
    writeLE32(bmp.data() + 42, dotsPerMetre(dpi.y));
    return true;
}

}  // namespace qm
