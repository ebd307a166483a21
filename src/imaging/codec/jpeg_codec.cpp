/*
 * Wraps libjpeg's C interface to decode, encode and judge JPEG data held in memory. Decoding runs
 * in phases sharing one Decompressor: readHeader, startDecode, then readRows into a matrix that
 * DecodeJpeg sizes between the last two; encoding is a single phase on a Compressor. Each phase
 * sets its own jump point, so a fatal library error comes back as false with its text left in the
 * ErrorManager. The two structs clean up in their destructors, which lets callers return early.
 * Estimating the quality needs the header phase alone.
 */
#include "imaging/codec/jpeg_codec.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace qm::codec {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to the setjmp of the phase that is running. Only plain data lives between a setjmp and
// the library calls it guards, so the jump skips no destructor.
struct ErrorManager {
    // Must stay the first member: the library knows only this field's address, and onError casts
    // that address to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (info->err->format_message)(info, err->message);
    // Makes the running phase's setjmp return 1, which that phase turns into false.
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {}  // warnings are not printed

// info.err points into this same object, so a copied or moved Decompressor would refer to the old
// one. The handlers go in with the constructor because jpeg_create_decompress can already report
// errors.
struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager err{};
    bool created = false;

    Decompressor() {
        info.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onError;
        err.pub.output_message = onMessage;
    }
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// The scale numerator n (of n/8) for the smallest decode whose longer side still
// reaches minLongSide.
unsigned scaleNumerator(unsigned width, unsigned height, int minLongSide) {
    if (minLongSide <= 0) return 8;
    const unsigned longSide = std::max(width, height);
    // The + 7 rounds the scaled side up. For 4000 x 3000 and minLongSide 1000, n = 1 gives 500 and
    // n = 2 gives 1000, so 2 is returned; a picture already smaller than asked falls through to 8,
    // full size.
    for (unsigned n = 1; n < 8; ++n)
        if ((std::uint64_t(longSide) * n + 7) / 8 >= unsigned(minLongSide)) return n;
    return 8;
}

bool readHeader(Decompressor& d, std::span<const std::uint8_t> bytes) {
    // Set anew in every phase, because jumping into a function that has already returned is
    // undefined.
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    // The library reads from these bytes without copying them, so they must outlive every later
    // phase.
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool startDecode(Decompressor& d, int minLongSide, std::uint64_t maxPixels, bool bgrx, bool luma) {
    if (setjmp(d.err.jump)) return false;
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK) {
        std::snprintf(d.err.message, sizeof d.err.message, "CMYK JPEG");
        return false;
    }
    // Counts the stored size, not the scaled one, and in 64 bits, as the product of two 32-bit
    // sides could wrap.
    if (std::uint64_t(d.info.image_width) * d.info.image_height > maxPixels) {
        std::snprintf(d.err.message, sizeof d.err.message, "JPEG of %ux%u pixels is too large", d.info.image_width,
                      d.info.image_height);
        return false;
    }
    // Grey wins over bgrx: a one-component file or a luma request gives one channel even when bgrx
    // is set.
    d.info.out_color_space = d.info.num_components == 1 || luma ? JCS_GRAYSCALE : bgrx ? JCS_EXT_BGRX : JCS_EXT_BGR;
    d.info.scale_num = scaleNumerator(d.info.image_width, d.info.image_height, minLongSide);
    d.info.scale_denom = 8;
    if (d.info.scale_num < 8) {
        // A reduced picture only feeds a further downscale: the fast paths lose nothing visible.
        d.info.do_fancy_upsampling = FALSE;
        d.info.dct_method = JDCT_IFAST;
    }
    // Colour space, scale and DCT method must be settled before this call; it also fixes the
    // output width, height and components from which DecodeJpeg sizes its matrix.
    jpeg_start_decompress(&d.info);
    return true;
}

bool readRows(Decompressor& d, std::uint8_t* pixels, std::size_t stride) {
    if (setjmp(d.err.jump)) return false;
    JSAMPROW rows[16];
    while (d.info.output_scanline < d.info.output_height) {
        const unsigned first = d.info.output_scanline;
        const unsigned count = std::min(16u, d.info.output_height - first);
        for (unsigned i = 0; i < count; ++i) rows[i] = pixels + std::size_t(first + i) * stride;
        // May deliver fewer rows than asked, so the loop goes by output_scanline, not by count. At
        // row 96 of 100, count is 4 and no pointer passes the last row.
        jpeg_read_scanlines(&d.info, rows, count);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

int densityToDpi(int unit, double value) {
    if (unit == 1) return int(std::lround(value));
    // Unit 2 is dots per centimetre: 118 gives 299.72, rounded to 300. Any unit but 1 and 2
    // carries no absolute resolution and yields 0.
    if (unit == 2) return int(std::lround(value * 2.54));
    return 0;
}

struct Compressor {
    jpeg_compress_struct info{};
    ErrorManager err{};
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    bool created = false;

    Compressor() {
        info.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onError;
        err.pub.output_message = onMessage;
    }
    ~Compressor() {
        if (created) jpeg_destroy_compress(&info);
        // jpeg_mem_dest leaves its output buffer to the caller, and jpeg_destroy_compress does not
        // free it; a null buffer is fine here.
        std::free(buffer);
    }
};

bool compress(Compressor& c, const cv::Mat& image, int quality, int dpiX, int dpiY) {
    if (setjmp(c.err.jump)) return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_mem_dest(&c.info, &c.buffer, &c.bufferSize);
    c.info.image_width = JDIMENSION(image.cols);
    c.info.image_height = JDIMENSION(image.rows);
    c.info.input_components = image.channels();
    c.info.in_color_space = image.channels() == 1 ? JCS_GRAYSCALE : image.channels() == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    // Needs the input colour space set above and resets the other parameters, so quality and
    // density must come after it.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, std::clamp(quality, 1, 100), TRUE);
    if (dpiX > 0 && dpiY > 0) {
        c.info.write_JFIF_header = TRUE;
        c.info.density_unit = 1;
        c.info.X_density = UINT16(std::clamp(dpiX, 1, 65535));
        c.info.Y_density = UINT16(std::clamp(dpiY, 1, 65535));
    }
    jpeg_start_compress(&c.info, TRUE);
    JSAMPROW row;
    while (c.info.next_scanline < c.info.image_height) {
        // Fetched row by row, so a matrix with padding between its rows, such as a view into a
        // larger one, encodes correctly.
        row = const_cast<JSAMPROW>(image.ptr<std::uint8_t>(int(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// The example luminance table of the JPEG standard (Annex K), in natural order: the
// table every common encoder scales by its quality setting.
constexpr int kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64,  78,  87,  103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

}  // namespace

std::optional<JpegPicture> DecodeJpeg(std::span<const std::uint8_t> bytes, int minLongSide, std::uint64_t maxPixels,
                                      std::string& error, bool bgrx, bool luma) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
        error = "not JPEG data";
        return std::nullopt;
    }
    if (bytes.size() > ULONG_MAX) {
        error = "JPEG data too large";
        return std::nullopt;
    }
    Decompressor d;
    // The order matters: startDecode relies on the size and colour space that readHeader fills in.
    if (!readHeader(d, bytes) || !startDecode(d, minLongSide, maxPixels, bgrx, luma)) {
        error = d.err.message;
        return std::nullopt;
    }
    JpegPicture out;
    out.fullSize = cv::Size(int(d.info.image_width), int(d.info.image_height));
    out.pixels.create(int(d.info.output_height), int(d.info.output_width),
                      CV_MAKETYPE(CV_8U, int(d.info.output_components)));
    if (!readRows(d, out.pixels.data, out.pixels.step)) {
        error = d.err.message;
        return std::nullopt;
    }
    // Without a JFIF segment the density fields hold only library defaults, so the resolution
    // stays 0.
    if (d.info.saw_JFIF_marker) {
        out.dpiX = densityToDpi(d.info.density_unit, d.info.X_density);
        out.dpiY = densityToDpi(d.info.density_unit, d.info.Y_density);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const cv::Mat& image, int quality, int dpiX, int dpiY,
                                                    std::string& error) {
    if (image.empty() || image.depth() != CV_8U ||
        (image.channels() != 1 && image.channels() != 3 && image.channels() != 4)) {
        error = "JPEG needs an 8-bit image with 1, 3 or 4 channels";
        return std::nullopt;
    }
    Compressor c;
    if (!compress(c, image, quality, dpiX, dpiY)) {
        error = c.err.message;
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(c.buffer, c.buffer + c.bufferSize);
}

int EstimateJpegQuality(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes.size() > ULONG_MAX) return 0;
    Decompressor d;
    if (!readHeader(d, bytes)) return 0;
    const JQUANT_TBL* table = d.info.quant_tbl_ptrs[0];
    // A header that defines no table in slot 0 leaves nothing to compare.
    if (!table) return 0;
    int best = 0;
    long bestError = LONG_MAX;
    for (int quality = 1; quality <= 100; ++quality) {
        // The scaling jpeg_set_quality uses: quality 25 gives 200, turning an entry of 16 into 32;
        // quality 75 gives 50, turning it into 8. At 100 the scale is 0 and the clamp lifts every
        // entry to 1.
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long error = 0;
        for (int i = 0; i < 64; ++i) {
            const long expected = std::clamp((kStandardLuminance[i] * scale + 50) / 100, 1L, 255L);
            error += std::labs(long(table->quantval[i]) - expected);
        }
        if (error <= bestError) {  // ties go to the higher quality: a re-encode loses no more
            bestError = error;
            best = quality;
        }
    }
    return best;
}

}  // namespace qm::codec
