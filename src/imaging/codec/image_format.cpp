/*
 * Recognises JPEG, PNG, BMP and TIFF data, reads size, channel count and resolution straight from
 * the encoded bytes, and rewrites the recorded resolution of JPEG, PNG and BMP data without
 * touching the pixels. A type found from a path or from content goes to ReadImageHeader, which
 * picks the reader for that format; the reader walks segments, chunks or directory entries and
 * stops with a reason text when a length runs past the data. The density setters walk the bytes on
 * their own but rely on the same field offsets as the readers, so both sides must change together.
 * No state is kept between calls.
 */
#include "imaging/codec/image_format.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qm::codec {
namespace {

constexpr double kMetresPerInch = 0.0254;

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Each byte is widened before the shift, because a byte of 128 or more shifted left by 24 would
// not fit an int. None of these helpers checks bounds; the caller must have done so.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

void putBe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void putBe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); }
void putLe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }

// Zero and negative densities become 0, the value for no resolution. 3780 pixels per metre gives
// 96.012 and so 96 dpi.
int dpiFromPixelsPerMetre(double ppm) { return ppm > 0 ? int(std::lround(ppm * kMetresPerInch)) : 0; }
// Rounding both ways brings a whole dpi value back unchanged: 300 dpi is stored as 11811 per
// metre, which reads as 299.9994 and rounds to 300.
uint32_t pixelsPerMetreFromDpi(int dpi) { return uint32_t(std::lround(dpi / kMetresPerInch)); }

// ---- JPEG ----------------------------------------------------------------------

bool isJpegFrameMarker(uint8_t m)
{
    // The excluded codes lie inside the frame range but are no frames: C4 holds Huffman tables, C8
    // is reserved and CC holds arithmetic coding conditioning.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Huffman-coded frames spend at least one bit on every 8 × 8 block of the full-size
// component in their first scan, so a file shorter than that cannot hold the picture it
// declares (arithmetic coding has no such floor).
bool tooShortForFrame(uint8_t frameMarker, size_t fileBytes, const ImageHeader& h)
{
    // Among the markers isJpegFrameMarker accepts, those from C9 upwards are the arithmetic-coded
    // ones.
    if (frameMarker >= 0xC9)
        return false;
    // Sides round up to whole blocks, and the comparison is in bits. A frame of 20000 x 20000 has
    // 2500 x 2500 = 6,250,000 blocks, so a file below 781,250 bytes is refused.
    const uint64_t blocks = uint64_t((h.width + 7) / 8) * uint64_t((h.height + 7) / 8);
    return uint64_t(fileBytes) * 8 < blocks;
}

// Walks the marker segments from the start up to the first scan, collecting density and frame size
// on the way. Success is possible only at that scan, once a frame was seen, an end marker follows
// and the file is long enough for the declared size.
bool readJpegHeader(std::span<const uint8_t> b, ImageHeader& h, std::string& reason)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        reason = "not a JPEG file";
        return false;
    }
    size_t pos = 2;
    bool haveFrame = false;
    uint8_t frameMarker = 0;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) {
            reason = "corrupt JPEG marker";
            return false;
        }
        const uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        // These markers stand alone with no length field, so reading one would take the next
        // marker's bytes for a length.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. A value below 2 would make
        // segLen wrap round to a huge number, so it is refused before the subtraction.
        const size_t length = be16(&b[pos + 2]);
        if (length < 2 || pos + 2 + length > b.size()) {
            reason = "truncated JPEG file";
            return false;
        }
        const uint8_t* seg = &b[pos + 4];
        const size_t segLen = length - 2;
        // A JFIF segment holds at least 14 bytes (as libjpeg requires); a shorter one is
        // not read as JFIF by libjpeg either.
        if (marker == 0xE0 && segLen >= 14 && std::memcmp(seg, "JFIF\0", 5) == 0) {
            const int unit = seg[7];
            const int x = be16(seg + 8), y = be16(seg + 10);
            // Unit 0 gives only a pixel aspect ratio, so the resolution stays unset. For unit 2,
            // 118 dots per centimetre gives 299.72 and so 300 dpi.
            if (unit == 1) {
                h.dpiX = x;
                h.dpiY = y;
            } else if (unit == 2) {  // dots per centimetre
                h.dpiX = int(std::lround(x * 2.54));
                h.dpiY = int(std::lround(y * 2.54));
            }
        } else if (isJpegFrameMarker(marker) && segLen >= 6) {
            // Byte 0 is the sample precision; height comes before width. Any component count other
            // than 1, including four-component files, is reported as 3 channels.
            h.height = be16(seg + 1);
            h.width = be16(seg + 3);
            h.channels = seg[5] == 1 ? 1 : 3;
            haveFrame = true;
            frameMarker = marker;
        } else if (marker == 0xDA) {  // start of scan: the entropy-coded data follows
            if (!haveFrame) {
                reason = "JPEG scan before the frame header";
                return false;
            }
            // A complete file ends in EOI; inside the entropy-coded data 0xFF is always
            // followed by 0x00 or a restart marker, so any FF D9 after here is the end.
            const auto scan = b.subspan(pos + 2 + length);
            static constexpr uint8_t eoi[] = {0xFF, 0xD9};
            if (std::search(scan.begin(), scan.end(), std::begin(eoi), std::end(eoi)) == scan.end()) {
                reason = "truncated JPEG file (no end of image)";
                return false;
            }
            if (tooShortForFrame(frameMarker, b.size(), h)) {
                reason = "corrupt JPEG file (too little data for " + std::to_string(h.width) + " x " +
                         std::to_string(h.height) + " pixels)";
                return false;
            }
            return true;
        }
        pos += 2 + length;
    }
    reason = "truncated JPEG file";
    return false;
}

// ---- PNG -----------------------------------------------------------------------

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Takes size and colour type from the fixed IHDR position, then walks the chunks to the end.
// Reaching IEND is what proves the file whole, so a resolution alone does not end the walk.
bool readPngHeader(std::span<const uint8_t> b, ImageHeader& h, std::string& reason)
{
    if (b.size() < 33 || std::memcmp(b.data(), kPngSignature, 8) != 0 || std::memcmp(&b[12], "IHDR", 4) != 0) {
        reason = "not a PNG file or truncated";
        return false;
    }
    const uint32_t w = be32(&b[16]), hgt = be32(&b[20]);
    // The fields are unsigned 32-bit; clamping keeps a huge value from turning negative as an int
    // and slipping under a later size limit.
    h.width = w > 0x7FFFFFFF ? 0x7FFFFFFF : int(w);
    h.height = hgt > 0x7FFFFFFF ? 0x7FFFFFFF : int(hgt);
    const uint8_t colourType = b[25];
    // Grey with alpha (4) counts as 1 channel, and palette images (3) count as 3 like plain RGB.
    h.channels = (colourType == 0 || colourType == 4) ? 1 : (colourType == 6 ? 4 : 3);
    size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const uint32_t length = be32(&b[pos]);
        // The 12 bytes are length, type and CRC. The loop condition guarantees they fit, so this
        // subtraction cannot wrap, whereas adding an untrusted length to pos might.
        if (length > b.size() - pos - 12) {
            reason = "truncated PNG file";
            return false;
        }
        const uint8_t* type = &b[pos + 4];
        // Unit 1 means pixels per metre; with any other unit the chunk gives only an aspect ratio
        // and is ignored.
        if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9 && b[pos + 16] == 1) {
            h.dpiX = dpiFromPixelsPerMetre(be32(&b[pos + 8]));
            h.dpiY = dpiFromPixelsPerMetre(be32(&b[pos + 12]));
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        pos += 12 + length;
    }
    reason = "truncated PNG file (no end chunk)";
    return false;
}

// ---- BMP -----------------------------------------------------------------------

bool readBmpHeader(std::span<const uint8_t> b, ImageHeader& h, std::string& reason)
{
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') {
        reason = "not a BMP file or truncated";
        return false;
    }
    const uint32_t infoSize = le32(&b[14]);
    // The old 12-byte header has 16-bit sides and no resolution fields.
    if (infoSize == 12) {
        h.width = le16(&b[18]);
        h.height = le16(&b[20]);
    } else if (infoSize >= 40 && b.size() >= 54) {
        const auto w = int32_t(le32(&b[18])), hgt = int32_t(le32(&b[22]));
        // A negative height marks rows stored top to bottom, so the sign is dropped. INT32_MIN has
        // no positive counterpart and is replaced before std::abs could overflow.
        h.width = w == INT32_MIN ? INT32_MAX : std::abs(w);
        h.height = hgt == INT32_MIN ? INT32_MAX : std::abs(hgt);
        h.dpiX = dpiFromPixelsPerMetre(int32_t(le32(&b[38])));
        h.dpiY = dpiFromPixelsPerMetre(int32_t(le32(&b[42])));
    } else {
        reason = "unsupported or truncated BMP header";
        return false;
    }
    const uint32_t dataOffset = le32(&b[10]);
    // Only the start of the pixel data is checked against the file size, not its full extent.
    if (dataOffset >= b.size()) {
        reason = "truncated BMP file";
        return false;
    }
    return true;
}

// ---- TIFF ----------------------------------------------------------------------

bool readTiffHeader(std::span<const uint8_t> b, ImageHeader& h, std::string& reason)
{
    if (b.size() < 8) {
        reason = "not a TIFF file or truncated";
        return false;
    }
    const bool little = b[0] == 'I' && b[1] == 'I';
    const bool big = b[0] == 'M' && b[1] == 'M';
    // The first two letters fix the byte order for every later number. The lambdas do not check
    // bounds, so each offset is tested before use.
    auto u16 = [&](size_t at) { return little ? le16(&b[at]) : be16(&b[at]); };
    auto u32 = [&](size_t at) { return little ? le32(&b[at]) : be32(&b[at]); };
    if ((!little && !big) || u16(2) != 42) {
        reason = "not a TIFF file (or an unsupported BigTIFF)";
        return false;
    }
    const size_t ifd = u32(4);
    if (ifd < 8 || ifd + 2 > b.size()) {
        reason = "truncated TIFF file";
        return false;
    }
    const size_t count = u16(ifd);
    // The whole entry table, 12 bytes per entry, is checked once here, so the loop can read any
    // entry without further tests.
    if (ifd + 2 + count * 12 > b.size()) {
        reason = "truncated TIFF directory";
        return false;
    }
    double xres = 0, yres = 0;
    int unit = 2;  // inches by default
    for (size_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + i * 12;
        const uint16_t tag = u16(e), type = u16(e + 2);
        // A 16-bit value sits in the first two bytes of the 4-byte field. In a big-endian file 00
        // C8 00 00 is 200, while reading all four bytes would give 13107200.
        auto scalar = [&]() -> uint32_t { return type == 3 ? u16(e + 8) : u32(e + 8); };
        // A rational does not fit the entry, which holds an offset to numerator and denominator
        // instead. A wrong type, an offset outside the data or a zero denominator counts as no
        // resolution.
        auto rational = [&]() -> double {
            const size_t at = u32(e + 8);
            if (type != 5 || at + 8 > b.size() || at < 8)
                return 0;
            const uint32_t den = u32(at + 4);
            return den ? double(u32(at)) / den : 0;
        };
        switch (tag) {
        case 256: h.width = int(std::min<uint32_t>(scalar(), INT32_MAX)); break;
        case 257: h.height = int(std::min<uint32_t>(scalar(), INT32_MAX)); break;
        case 277: h.channels = int(std::min<uint32_t>(scalar(), 16)); break;
        case 282: xres = rational(); break;
        case 283: yres = rational(); break;
        case 296: unit = int(scalar()); break;
        default: break;
        }
    }
    if (h.width <= 0 || h.height <= 0) {
        reason = "TIFF file without an image size";
        return false;
    }
    // Applied after the loop because the unit entry may come after the resolutions. A unit other
    // than inch or centimetre scales to 0, meaning no resolution.
    const double scale = unit == 3 ? 2.54 : (unit == 2 ? 1.0 : 0.0);
    // The cap keeps an absurd ratio, which can reach about 4.29e9, within int.
    h.dpiX = int(std::lround(std::min(xres * scale, 1e6)));
    h.dpiY = int(std::lround(std::min(yres * scale, 1e6)));
    return true;
}

// ---- resolution edits ----------------------------------------------------------

bool validDpi(int dpi) { return dpi >= 1 && dpi <= 65535; }

void putPngChunkCrc(uint8_t* chunk, size_t dataLength)
{
    // The CRC covers the type and the data but not the length field, hence the start at byte 4 and
    // the 4 extra bytes.
    putBe32(chunk + 8 + dataLength, uint32_t(crc32(crc32(0, nullptr, 0), chunk + 4, uInt(4 + dataLength))));
}

}  // namespace

ImageFileType ImageTypeFromPath(std::string_view path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "scans.png/page" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return ImageFileType::Unknown;
    std::string ext(path.substr(dot + 1));
    for (auto& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg" || ext == "jpeg")
        return ImageFileType::Jpeg;
    if (ext == "png")
        return ImageFileType::Png;
    if (ext == "bmp")
        return ImageFileType::Bmp;
    if (ext == "tif" || ext == "tiff")
        return ImageFileType::Tiff;
    return ImageFileType::Unknown;
}

ImageFileType ImageTypeFromContent(std::span<const uint8_t> b)
{
    // The third byte must already be the start of the next marker.
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ImageFileType::Jpeg;
    if (b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0)
        return ImageFileType::Png;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        return ImageFileType::Bmp;
    if (b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                          (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
        return ImageFileType::Tiff;
    return ImageFileType::Unknown;
}

const char* ImageTypeName(ImageFileType type)
{
    switch (type) {
    case ImageFileType::Jpeg: return "JPEG";
    case ImageFileType::Png: return "PNG";
    case ImageFileType::Bmp: return "BMP";
    case ImageFileType::Tiff: return "TIFF";
    case ImageFileType::Unknown: break;
    }
    return "unknown";
}

bool ReadImageHeader(ImageFileType type, std::span<const uint8_t> bytes, ImageHeader& header,
                     std::string& reason)
{
    // Clears what an earlier call left. After a failure the header may hold fields read before the
    // fault was found, so use it only when the result is true.
    header = {};
    switch (type) {
    case ImageFileType::Jpeg: return readJpegHeader(bytes, header, reason);
    case ImageFileType::Png: return readPngHeader(bytes, header, reason);
    case ImageFileType::Bmp: return readBmpHeader(bytes, header, reason);
    case ImageFileType::Tiff: return readTiffHeader(bytes, header, reason);
    case ImageFileType::Unknown: break;
    }
    reason = "unsupported image format";
    return false;
}

// Overwrites the density of an existing JFIF segment, or inserts a new segment when the walk finds
// none. On false the data is unchanged. The upper dpi limit matters here: the fields have 16 bits,
// and 65536 would be stored as 0.
bool SetJpegDensity(std::vector<uint8_t>& jpeg, int dpiX, int dpiY)
{
    if (!validDpi(dpiX) || !validDpi(dpiY) || jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    // Look for a JFIF segment among the markers before the first scan.
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const uint8_t marker = jpeg[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            break;
        const size_t length = be16(&jpeg[pos + 2]);
        if (length < 2 || pos + 2 + length > jpeg.size())
            return false;
        if (marker == 0xE0 && length - 2 >= 5 && std::memcmp(&jpeg[pos + 4], "JFIF\0", 5) == 0) {
            if (length - 2 < 14)
                return false;  // a damaged JFIF segment: a second one would leave two answers
            uint8_t* seg = &jpeg[pos + 4];
            seg[7] = 1;  // dots per inch
            putBe16(seg + 8, uint32_t(dpiX));
            putBe16(seg + 10, uint32_t(dpiY));
            return true;
        }
        pos += 2 + length;
    }
    // Marker plus a 16-byte segment: identifier, version 1.1, unit 1 (dots per inch), two density
    // fields at 12 and 14, and an empty thumbnail.
    uint8_t app0[18] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    putBe16(&app0[12], uint32_t(dpiX));
    putBe16(&app0[14], uint32_t(dpiY));
    // JFIF belongs directly after the two-byte start marker, ahead of all other segments.
    jpeg.insert(jpeg.begin() + 2, std::begin(app0), std::end(app0));
    return true;
}

bool SetPngDensity(std::vector<uint8_t>& png, int dpiX, int dpiY)
{
    // Signature, then the IHDR length and type, its 13 data bytes and its CRC: 33 bytes in all,
    // the earliest place another chunk may stand.
    constexpr size_t kAfterIhdr = 8 + 8 + 13 + 4;
    if (!validDpi(dpiX) || !validDpi(dpiY) || png.size() < kAfterIhdr ||
        std::memcmp(png.data(), kPngSignature, 8) != 0 || be32(&png[8]) != 13 || std::memcmp(&png[12], "IHDR", 4) != 0)
        return false;
    size_t pos = kAfterIhdr;
    while (pos + 12 <= png.size()) {
        const uint32_t length = be32(&png[pos]);
        if (length > png.size() - pos - 12)
            break;
        const uint8_t* type = &png[pos + 4];
        // pHYs must come before the image data, so the search ends there and a new chunk is
        // inserted instead.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            if (length != 9)
                return false;  // a damaged pHYs chunk: a second one would leave two answers
            putBe32(&png[pos + 8], pixelsPerMetreFromDpi(dpiX));
            putBe32(&png[pos + 12], pixelsPerMetreFromDpi(dpiY));
            png[pos + 16] = 1;  // metres
            // The stored CRC no longer matches once the data has changed, and decoders check it.
            putPngChunkCrc(&png[pos], 9);
            return true;
        }
        pos += 12 + length;
    }
    // 4 bytes of length, 4 of type, 9 of data and 4 of CRC.
    uint8_t chunk[21];
    putBe32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    putBe32(chunk + 8, pixelsPerMetreFromDpi(dpiX));
    putBe32(chunk + 12, pixelsPerMetreFromDpi(dpiY));
    chunk[16] = 1;
    putPngChunkCrc(chunk, 9);
    png.insert(png.begin() + kAfterIhdr, std::begin(chunk), std::end(chunk));
    return true;
}

bool SetBmpDensity(std::vector<uint8_t>& bmp, int dpiX, int dpiY)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header, the smallest that has
    // resolution fields. The edit keeps the length, so the pixel data offset stays valid.
    if (!validDpi(dpiX) || !validDpi(dpiY) || bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || le32(&bmp[14]) < 40)
        return false;
    putLe32(&bmp[38], pixelsPerMetreFromDpi(dpiX));
    putLe32(&bmp[42], pixelsPerMetreFromDpi(dpiY));
    return true;
}

}  // namespace qm::codec
