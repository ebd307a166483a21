#pragma once

// The image codec: every image file the program reads or writes goes through here.
// JPEG, PNG, BMP and TIFF are read and written with their resolution (DPI); a file is
// checked from its header (format matching the name, whole, within the pixel budget)
// before any pixel is decoded; writes replace the file whole or not at all.

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_format.h"

namespace qm::codec {

// Longest side of an image any reader or constructor accepts.
inline constexpr int kMaxImageSide = 30000;
// The pixel budget of one decoded image: 100 megapixels (300 MB as 8-bit BGR, and the
// page steps hold a few copies). An A3 page at 600 dpi has 70 megapixels and the largest
// document cameras 32, so no real page comes near it; a small file that claims more (a
// PNG of 20000 x 20000 is a few kilobytes) is refused from its header before the decoder
// allocates anything.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

enum class CodecFailure { None, File, Format, TooLarge, Argument };
struct CodecError {
    CodecFailure kind = CodecFailure::None;
    std::string text;  // names the file and says why
};

// Whether width x height fits the side limit and the pixel budget; the refusal in `error`.
bool CheckPixelBudget(int width, int height, const std::string& label, CodecError& error);

struct DecodeOptions {
    // > 0: a JPEG may be decoded at a reduced DCT scale (n/8) that leaves its longer side
    // at least this long; thumbnails skip most of the decoding work this way.
    int minLongSide = 0;
    // With minLongSide: a colour JPEG comes as 4 channels, B, G, R, 255 (Qt's RGB32).
    bool bgrx = false;
    // A colour JPEG comes as its luma alone (8-bit grey), for a picture that is made grey
    // anyway: the colour planes are not reconstructed, which halves the decoding work.
    // Other formats, and JPEGs libjpeg declines, still come in colour.
    bool luma = false;
};

struct DecodedImage {
    cv::Mat pixels;          // 8-bit grey or BGR; alpha laid on white, 16 bits scaled to 8
    cv::Size fullSize;       // the image's size (pixels is smaller after a DCT-scaled decode)
    int dpiX = 0, dpiY = 0;  // 0 when the file records no resolution
    ImageFileType type = ImageFileType::Unknown;
};

// Decodes file content. With `expected` Unknown any supported format is taken; otherwise
// the content must be of that format. `label` names the data in error texts.
std::optional<DecodedImage> DecodeImage(std::span<const std::uint8_t> bytes, ImageFileType expected,
                                        const std::string& label, CodecError& error, const DecodeOptions& options = {});

enum class TypeFrom {
    Name,     // the extension picks the format and the content must agree (page files)
    Content,  // whatever the content is (files brought in from outside)
};
std::optional<DecodedImage> ReadImageFile(const std::string& path, CodecError& error, const DecodeOptions& options = {},
                                          TypeFrom typeFrom = TypeFrom::Name);

// Encodes an 8-bit image of 1, 3 or 4 channels (JPEG drops alpha) with the resolution
// written in (dpi 0: none). jpegQuality 1..100.
bool EncodeImage(ImageFileType type, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality,
                 std::vector<std::uint8_t>& out, CodecError& error);

// Encodes by the extension of `path` and replaces the file atomically.
bool WriteImageFile(const std::string& path, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality,
                    CodecError& error, AtomicWriteOptions options = {});

// Several images all or nothing (the two halves of a split page): on failure every file
// is as it was before the call.
struct ImageToWrite {
    std::string path;
    cv::Mat image;
};
bool WriteImageFiles(const std::vector<ImageToWrite>& images, int dpiX, int dpiY, int jpegQuality, CodecError& error);

// Sets the resolution recorded in an image file (dpi 1..65535) without decoding its
// pixels where the format allows: the JPEG density, the PNG pHYs chunk and the BMP header
// are edited in the encoded data. Other files (TIFF, or data without a place for it) are
// decoded and encoded again, a JPEG at the quality it was written with. The file is
// replaced atomically; one that already records this resolution is left alone.
bool StampResolution(const std::string& path, int dpiX, int dpiY, CodecError& error);

}  // namespace qm::codec
