/*
 * Decodes and encodes JPEG through libjpeg, with cv::Mat as the picture on both sides. Decoding
 * runs in two phases: startDecode reads the header, checks it and fixes scale and colour format,
 * then decode allocates the picture and readRows fills it. Encoding is a single phase in compress.
 * Each phase sets its own jump target before its first library call; a failed one returns false
 * with the text in err.message, which the public functions pass on. Decompressor and Compressor
 * own the library state and release it when they go out of scope.
 */
#include "library/paths/jpeg_codec.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace qm {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to the setjmp of the phase that is running. Only plain data lives between a setjmp and
// the library calls it guards, so the jump skips no destructor.
struct ErrorManager {
    // Must stay the first member: onError casts the library's pointer to pub back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (info->err->format_message)(info, err->message);
    // Control resumes at the phase's setjmp, which then returns 1 and makes that phase return
    // false.
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {}  // warnings (e.g. a truncated file) are not printed

void setError(std::string* error, const char* message) {
    if (error) *error = message;
}

// The same limit OpenCV's decoders apply by default: larger headers are damaged or hostile.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 30;

// info.err points into this same object, so it must stay where it was constructed; a copy would
// still report to the old one.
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
    // The division rounds up, as the library does for scaled sizes. For a long side of 1000 and a
    // minimum of 200, n = 1 gives 125 and n = 2 gives 250, so 2 is returned. A picture smaller
    // than the minimum is decoded at full size.
    for (unsigned n = 1; n < 8; ++n)
        if ((longSide * n + 7) / 8 >= unsigned(minLongSide)) return n;
    return 8;
}

// Reads from `file` when given, else from the memory block.
bool startDecode(Decompressor& d, const std::uint8_t* data, std::size_t size, std::FILE* file, int minLongSide) {
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    if (file)
        jpeg_stdio_src(&d.info, file);
    else
        jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK) {
        // No library error was raised here, so the message is filled by hand; decode reports
        // err.message for either kind of failure.
        std::snprintf(d.err.message, sizeof d.err.message, "CMYK JPEG");
        return false;
    }
    // Tested on the stored size, before the library or decode allocates for the picture. 32768 x
    // 32768 is exactly the limit and passes.
    if (std::uint64_t(d.info.image_width) * d.info.image_height > kMaxPixels) {
        std::snprintf(d.err.message, sizeof d.err.message, "JPEG of %ux%u pixels is too large", d.info.image_width,
                      d.info.image_height);
        return false;
    }
    // jpeg_read_header sets defaults for these fields and jpeg_start_decompress acts on them, so
    // changes belong between the two calls. BGR is the channel order OpenCV uses.
    d.info.out_color_space = d.info.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    d.info.scale_num = scaleNumerator(d.info.image_width, d.info.image_height, minLongSide);
    d.info.scale_denom = 8;
    if (d.info.scale_num < 8) {
        // A reduced picture only feeds a further downscale: the fast paths lose nothing visible.
        d.info.do_fancy_upsampling = FALSE;
        d.info.dct_method = JDCT_IFAST;
    }
    // This also settles output_width, output_height and output_components, from which decode
    // creates the picture.
    jpeg_start_decompress(&d.info);
    return true;
}

bool readRows(Decompressor& d, std::uint8_t* pixels, std::size_t stride) {
    // The target set in startDecode died when that function returned, so a new one is needed
    // before further library calls.
    if (setjmp(d.err.jump)) return false;
    JSAMPROW rows[16];
    while (d.info.output_scanline < d.info.output_height) {
        const unsigned first = d.info.output_scanline;
        const unsigned count = std::min(16u, d.info.output_height - first);
        for (unsigned i = 0; i < count; ++i) rows[i] = pixels + std::size_t(first + i) * stride;
        // The library may deliver fewer rows than asked for, so the loop goes by output_scanline
        // and not by count.
        jpeg_read_scanlines(&d.info, rows, count);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

Resolution densityToDpi(int unit, double x, double y) {
    // Unit 1 is dots per inch and unit 2 dots per centimetre: 100 becomes 254 dpi. Unit 0 is only
    // an aspect ratio and gives an unknown resolution.
    if (unit == 1) return {x, y};
    if (unit == 2) return {x * 2.54, y * 2.54};
    return {};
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
        std::free(buffer);
    }
};

bool compress(Compressor& c, const cv::Mat& image, int quality, Resolution dpi) {
    if (setjmp(c.err.jump)) return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_mem_dest(&c.info, &c.buffer, &c.bufferSize);
    c.info.image_width = JDIMENSION(image.cols);
    c.info.image_height = JDIMENSION(image.rows);
    c.info.input_components = image.channels();
    c.info.in_color_space = image.channels() == 1 ? JCS_GRAYSCALE : image.channels() == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    // The defaults depend on in_color_space and overwrite quality and density, so the colour space
    // is set before this call and the other two after it.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, std::clamp(quality, 1, 100), TRUE);
    if (dpi.Known()) {
        c.info.write_JFIF_header = TRUE;
        c.info.density_unit = 1;
        // The field holds 16 bits of whole dots, so 299.9994 is stored as 300 and values below 1
        // become 1.
        c.info.X_density = UINT16(std::clamp(std::lround(dpi.x), 1L, 65535L));
        c.info.Y_density = UINT16(std::clamp(std::lround(dpi.y), 1L, 65535L));
    }
    jpeg_start_compress(&c.info, TRUE);
    JSAMPROW row;
    while (c.info.next_scanline < c.info.image_height) {
        // Taking each row through ptr respects the padding of a Mat that is a view into a larger
        // one. The cast only satisfies the library's signature; the row is read, not written.
        row = const_cast<JSAMPROW>(image.ptr<std::uint8_t>(int(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

}  // namespace

bool IsJpegData(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

namespace {

std::optional<JpegImage> decode(const std::uint8_t* data, std::size_t size, std::FILE* file, int minLongSide,
                                std::string* error) {
    Decompressor d;
    if (!startDecode(d, data, size, file, minLongSide)) {
        setError(error, d.err.message);
        return std::nullopt;
    }
    JpegImage out;
    // image_width and image_height keep the stored size, while the output fields hold the scaled
    // one.
    out.fullSize = cv::Size(int(d.info.image_width), int(d.info.image_height));
    out.pixels.create(int(d.info.output_height), int(d.info.output_width),
                      d.info.output_components == 1 ? CV_8UC1 : CV_8UC3);
    if (!readRows(d, out.pixels.data, out.pixels.step)) {
        setError(error, d.err.message);
        return std::nullopt;
    }
    // Without a JFIF marker the density fields hold library defaults and not values from the file.
    if (d.info.saw_JFIF_marker) out.dpi = densityToDpi(d.info.density_unit, d.info.X_density, d.info.Y_density);
    return out;
}

}  // namespace

std::optional<JpegImage> DecodeJpeg(const std::uint8_t* data, std::size_t size, int minLongSide,
                                       std::string* error) {
    if (!IsJpegData(data, size)) {
        setError(error, "not JPEG data");
        return std::nullopt;
    }
    return decode(data, size, nullptr, minLongSide, error);
}

std::optional<JpegImage> DecodeJpegFile(std::FILE* file, int minLongSide, std::string* error) {
    if (!file) {
        setError(error, "no file");
        return std::nullopt;
    }
    // There is no signature check here: jpeg_read_header itself fails on other data. The file
    // stays open and belongs to the caller; its position afterwards is not defined, because the
    // library reads ahead.
    return decode(nullptr, 0, file, minLongSide, error);
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const cv::Mat& image, int quality, Resolution dpi,
                                                    std::string* error) {
    // compress takes any channel count other than 1 and 3 as four channels and reads rows as
    // bytes, so other layouts must be stopped here.
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4)) {
        setError(error, "JPEG needs an 8-bit image with 1, 3 or 4 channels");
        return std::nullopt;
    }
    Compressor c;
    if (!compress(c, image, quality, dpi)) {
        setError(error, c.err.message);
        return std::nullopt;
    }
    // Copied because c frees its buffer on return.
    return std::vector<std::uint8_t>(c.buffer, c.buffer + c.bufferSize);
}

}  // namespace qm
