/*
 * Turns image files into 8-bit pixels and back, carrying their resolution along. Reading goes from
 * file bytes to a type taken from the content, then the header, a size check and the decoder, so a
 * bad file is refused before its pixels are unpacked. Writing encodes in memory first and hands
 * finished bytes to the atomic writers. Stamping a resolution joins both halves: it edits the
 * file's bytes where it can and decodes and encodes again where it cannot. Nothing is kept between
 * calls; failures come back as a kind and a text in the caller's CodecError.
 */
#include "imaging/codec/image_codec.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "imaging/codec/file_bytes.h"
#include "imaging/codec/jpeg_codec.h"

namespace qm::codec {
namespace {

// Returning false lets a bool function record the error and leave in one statement; the functions
// that return an optional call it and then return nullopt themselves.
bool Fail(CodecError& error, CodecFailure kind, std::string text) {
    error.kind = kind;
    error.text = std::move(text);
    return false;
}

// Makes any decoded image 8-bit grey or BGR; transparent pixels are laid on white.
cv::Mat Normalise(cv::Mat m, std::string& reason) {
    // 65535 / 257 is exactly 255, so the full 16-bit range lands on the full 8-bit range: white
    // stays white and black stays 0.
    if (m.depth() == CV_16U)
        m.convertTo(m, CV_8U, 1.0 / 257.0);
    else if (m.depth() != CV_8U) {
        reason = "unsupported sample depth";
        return {};
    }
    switch (m.channels()) {
    case 1:
    case 3: return m;
    case 2: {
        cv::Mat grey;
        cv::extractChannel(m, grey, 0);
        return grey;
    }
    case 4: {
        cv::Mat bgr(m.size(), CV_8UC3);
        for (int y = 0; y < m.rows; ++y) {
            const auto* s = m.ptr<cv::Vec4b>(y);
            auto* d = bgr.ptr<cv::Vec3b>(y);
            for (int x = 0; x < m.cols; ++x) {
                const int a = s[x][3];
                // Blends each channel over white; adding 127 before the division by 255 rounds to
                // the nearest value. With alpha 0 the result is 255 whatever the colour, with
                // alpha 255 it is the colour itself, and colour 100 at alpha 128 gives (12800 +
                // 32385 + 127) / 255 = 177.
                for (int c = 0; c < 3; ++c) d[x][c] = uint8_t((s[x][c] * a + 255 * (255 - a) + 127) / 255);
            }
        }
        return bgr;
    }
    default: reason = "unsupported number of channels"; return {};
    }
}

// The whole picture through OpenCV. JPEG and grey PNG are read with the orientation of
// their EXIF data applied; the others natively so that grey stays grey and alpha can be
// laid on white.
cv::Mat DecodeFull(ImageFileType type, std::span<const std::uint8_t> bytes, const ImageHeader& header,
                   std::string& reason) {
    int flags = cv::IMREAD_UNCHANGED;
    if (type == ImageFileType::Jpeg)
        flags = header.channels == 1 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR;
    else if (type == ImageFileType::Png && header.channels == 1)
        flags = cv::IMREAD_GRAYSCALE;
    cv::Mat decoded;
    try {
        // A one-row view of the caller's bytes, not a copy, so they must stay alive until imdecode
        // returns. The cast is there because the Mat constructor takes a non-const pointer;
        // imdecode only reads through it.
        const cv::Mat buffer(1, int(bytes.size()), CV_8U, const_cast<std::uint8_t*>(bytes.data()));
        decoded = cv::imdecode(buffer, flags);
    } catch (const cv::Exception& e) {
        reason = std::string("corrupt image data: ") + e.what();
        return {};
    }
    // imdecode reports most undecodable data with an empty Mat and not an exception, so both ways
    // of failing have to be turned into a reason.
    if (decoded.empty()) {
        reason = std::string("corrupt or unsupported ") + ImageTypeName(type) + " data";
        return {};
    }
    return Normalise(decoded, reason);
}

}  // namespace

// An empty file is read successfully and gives empty bytes; refusing it is left to the callers.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, CodecError& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, CodecFailure::File, "cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so type and size belong to the very file being read
    // even if the path is replaced meanwhile. A directory can be opened read-only and is turned
    // away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(error, CodecFailure::File, path + " is not a file");
    }
    // DecodeFull passes the byte count to OpenCV as an int, so a longer file could not be
    // described to it.
    if (info.st_size > INT_MAX) {
        ::close(fd);
        return Fail(error, CodecFailure::TooLarge, "file too large: " + path);
    }
    bytes.resize(std::size_t(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A signal arrived before any byte was transferred; the same read is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, so the read's code is saved before the descriptor is
            // released.
            const int code = errno;
            ::close(fd);
            return Fail(error, CodecFailure::File, "cannot read " + path + ": " + std::strerror(code));
        }
        if (n == 0) break;  // the file shrank while being read
        got += std::size_t(n);
    }
    // Cuts off the zero bytes that resize put behind the data when the file ended early. Bytes
    // appended after fstat are not picked up.
    bytes.resize(got);
    ::close(fd);
    return true;
}

bool ReadCheckedFile(const std::string& path, ImageFileType& type, std::vector<std::uint8_t>& bytes, ImageHeader& header,
                     CodecError& error) {
    // The name is judged first, so a file with an unsupported extension is never opened. The
    // outputs are filled step by step and mean something only when the result is true.
    type = ImageTypeFromPath(path);
    if (type == ImageFileType::Unknown) return Fail(error, CodecFailure::Format, "unsupported file extension: " + path);
    if (!ReadWholeFile(path, bytes, error)) return false;
    if (ImageTypeFromContent(bytes) != type)
        return Fail(error, CodecFailure::Format, path + " does not hold " + ImageTypeName(type) + " data");
    std::string reason;
    if (!ReadImageHeader(type, bytes, header, reason)) return Fail(error, CodecFailure::Format, path + ": " + reason);
    return true;
}

namespace {

// Maps a resolution outside 1 to 65535 to 0, which EncodeImage treats as none given: 300 stays
// 300, while -1 and 70000 become 0.
int ValidDpi(int dpi) { return dpi >= 1 && dpi <= 65535 ? dpi : 0; }

}  // namespace

// The sides are tested for zero and negative values first, because a negative int cast to uint64
// would become a huge number. The product is formed in 64 bits since two valid ints can overflow
// one: 50000 x 50000 is 2,500,000,000. The megapixels in the message are rounded down.
bool CheckPixelBudget(int width, int height, const std::string& label, CodecError& error) {
    if (width <= 0 || height <= 0)
        return Fail(error, CodecFailure::Format, label + ": the image has no pixels");
    if (width > kMaxImageSide || height > kMaxImageSide)
        return Fail(error, CodecFailure::TooLarge,
                    label + ": image larger than " + std::to_string(kMaxImageSide) + " pixels on a side (" +
                        std::to_string(width) + " x " + std::to_string(height) + ")");
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels > kMaxImagePixels)
        return Fail(error, CodecFailure::TooLarge,
                    label + ": " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
                        std::to_string(pixels / 1'000'000) + " megapixels) is more than the " +
                        std::to_string(kMaxImagePixels / 1'000'000) + " megapixels an image may have");
    return true;
}

std::optional<DecodedImage> DecodeImage(std::span<const std::uint8_t> bytes, ImageFileType expected,
                                        const std::string& label, CodecError& error, const DecodeOptions& options) {
    if (bytes.empty()) {
        Fail(error, CodecFailure::Format, "empty file: " + label);
        return std::nullopt;
    }
    // The content decides the type. `expected` only has to agree with it, and Unknown there
    // accepts every type the content check recognises.
    const ImageFileType type = ImageTypeFromContent(bytes);
    if (expected != ImageFileType::Unknown && type != expected) {
        Fail(error, CodecFailure::Format,
             label + " does not hold " + ImageTypeName(expected) + " data (found " + ImageTypeName(type) + ")");
        return std::nullopt;
    }
    if (type == ImageFileType::Unknown) {
        Fail(error, CodecFailure::Format, label + " is not a JPEG, PNG, BMP or TIFF image");
        return std::nullopt;
    }
    ImageHeader header;
    std::string reason;
    if (!ReadImageHeader(type, bytes, header, reason)) {
        Fail(error, CodecFailure::Format, label + ": " + reason);
        return std::nullopt;
    }
    // Judged from the header alone, before a decoder allocates memory for the pixels: a small
    // compressed file can declare an enormous picture.
    if (!CheckPixelBudget(header.width, header.height, label, error)) return std::nullopt;

    DecodedImage image;
    image.type = type;
    image.dpiX = ValidDpi(header.dpiX);
    image.dpiY = ValidDpi(header.dpiY);
    // Only a wanted minimum side or luma selects this decoder; bgrx by itself does not. When it
    // declines, DecodeFull takes over without the options, so the pixels then come at full size as
    // grey or BGR. Callers should look at the channels and size they receive.
    if (type == ImageFileType::Jpeg && (options.minLongSide > 0 || options.luma)) {
        // libjpeg declines a few files OpenCV reads (CMYK); those take the full decode.
        if (auto jpeg = DecodeJpeg(bytes, options.minLongSide, kMaxImagePixels, reason, options.bgrx, options.luma)) {
            image.pixels = std::move(jpeg->pixels);
            image.fullSize = jpeg->fullSize;
            return image;
        }
    }
    image.pixels = DecodeFull(type, bytes, header, reason);
    if (image.pixels.empty()) {
        Fail(error, CodecFailure::Format, label + ": " + reason);
        return std::nullopt;
    }
    // Checks the size the decoder really produced, which need not be the header's; an EXIF quarter
    // turn, for instance, swaps the sides.
    if (!CheckPixelBudget(image.pixels.cols, image.pixels.rows, label, error)) return std::nullopt;
    image.fullSize = image.pixels.size();
    return image;
}

// With TypeFrom::Name the extension must be known and the content must match it; otherwise the
// name is ignored and the content alone decides.
std::optional<DecodedImage> ReadImageFile(const std::string& path, CodecError& error, const DecodeOptions& options,
                                          TypeFrom typeFrom) {
    ImageFileType expected = ImageFileType::Unknown;
    if (typeFrom == TypeFrom::Name) {
        expected = ImageTypeFromPath(path);
        if (expected == ImageFileType::Unknown) {
            Fail(error, CodecFailure::Format, "unsupported file extension: " + path);
            return std::nullopt;
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return std::nullopt;
    return DecodeImage(bytes, expected, path, error, options);
}

bool EncodeImage(ImageFileType type, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality,
                 std::vector<std::uint8_t>& out, CodecError& error) {
    if (image.empty() || image.depth() != CV_8U ||
        (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
        return Fail(error, CodecFailure::Argument, "an image to save must be 8-bit with 1, 3 or 4 channels");
    dpiX = ValidDpi(dpiX);
    dpiY = ValidDpi(dpiY);
    // Both axes must be valid; with 300 x 0 no resolution is written to a PNG, BMP or TIFF.
    const bool withDpi = dpiX > 0 && dpiY > 0;
    std::string reason;
    std::vector<int> params;
    const char* ext = nullptr;
    switch (type) {
    case ImageFileType::Jpeg: {
        // JPEG leaves the function here: its encoder takes the resolution directly, 0 included,
        // and it is the one format that uses jpegQuality. A quality of 0 is raised to 1, and 150
        // lowered to 100.
        auto encoded = EncodeJpeg(image, std::clamp(jpegQuality, 1, 100), dpiX, dpiY, reason);
        if (!encoded) return Fail(error, CodecFailure::Format, "the image could not be encoded: " + reason);
        out = std::move(*encoded);
        return true;
    }
    case ImageFileType::Png:
        ext = ".png";
        // PNG is lossless, so this level on zlib's 0 to 9 scale trades file size against speed and
        // leaves the pixels unchanged.
        params = {cv::IMWRITE_PNG_COMPRESSION, 3};
        break;
    case ImageFileType::Bmp: ext = ".bmp"; break;
    case ImageFileType::Tiff:
        ext = ".tiff";
        // Resolution unit 2 is the inch in TIFF, which makes the two values dots per inch.
        if (withDpi) params = {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, dpiX, cv::IMWRITE_TIFF_YDPI, dpiY};
        break;
    case ImageFileType::Unknown:
        return Fail(error, CodecFailure::Format, "unsupported file extension (use jpg, jpeg, png, bmp, tif or tiff)");
    }
    try {
        std::vector<uchar> encoded;
        if (!cv::imencode(ext, image, encoded, params))
            return Fail(error, CodecFailure::Format, "the image could not be encoded");
        out.assign(encoded.begin(), encoded.end());
    } catch (const cv::Exception& e) {
        return Fail(error, CodecFailure::Format, std::string("the image could not be encoded: ") + e.what());
    }
    // For PNG and BMP the resolution is put into the finished bytes, so this must follow the
    // encoding. A failure here fails the whole call although `out` is already filled.
    if (withDpi && type == ImageFileType::Png && !SetPngDensity(out, dpiX, dpiY))
        return Fail(error, CodecFailure::Format, "the PNG encoder wrote no header");
    if (withDpi && type == ImageFileType::Bmp && !SetBmpDensity(out, dpiX, dpiY))
        return Fail(error, CodecFailure::Format, "the BMP encoder wrote no info header");
    return true;
}

bool WriteImageFile(const std::string& path, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality,
                    CodecError& error, AtomicWriteOptions options) {
    std::vector<std::uint8_t> bytes;
    // An extension without a format gives Unknown, which EncodeImage refuses. Encoding is complete
    // before the path is touched, so a failed encoding leaves an existing file as it was.
    if (!EncodeImage(ImageTypeFromPath(path), image, dpiX, dpiY, jpegQuality, bytes, error)) {
        error.text = path + ": " + error.text;
        return false;
    }
    std::string reason;
    if (!WriteFileAtomically(path, bytes, &reason, options)) return Fail(error, CodecFailure::File, reason);
    return true;
}

bool WriteImageFiles(const std::vector<ImageToWrite>& images, int dpiX, int dpiY, int jpegQuality, CodecError& error) {
    std::vector<PendingFile> files;
    files.reserve(images.size());
    // Every image is encoded before the first file is written, so one that cannot be encoded stops
    // the whole set with nothing on disk changed. The price is holding all encoded files in memory
    // at once.
    for (const ImageToWrite& image : images) {
        files.push_back({image.path, {}});
        if (!EncodeImage(ImageTypeFromPath(image.path), image.image, dpiX, dpiY, jpegQuality, files.back().bytes, error)) {
            error.text = image.path + ": " + error.text;
            return false;
        }
    }
    std::string reason;
    if (!WriteFilesAtomically(files, &reason)) return Fail(error, CodecFailure::File, reason);
    return true;
}

bool StampResolution(const std::string& path, int dpiX, int dpiY, CodecError& error) {
    // Unlike EncodeImage, which drops an invalid resolution, this refuses it: setting the
    // resolution is the whole purpose of the call.
    if (ValidDpi(dpiX) == 0 || ValidDpi(dpiY) == 0)
        return Fail(error, CodecFailure::Argument,
                    path + ": resolution " + std::to_string(dpiX) + " x " + std::to_string(dpiY) + " out of range");
    ImageFileType type = ImageFileType::Unknown;
    std::vector<std::uint8_t> bytes;
    ImageHeader header;
    if (!ReadCheckedFile(path, type, bytes, header, error)) return false;
    // The file already says so; it is not rewritten.
    if (header.dpiX == dpiX && header.dpiY == dpiY) return true;
    std::string reason;

    bool edited = false;
    if (type == ImageFileType::Jpeg) edited = SetJpegDensity(bytes, dpiX, dpiY);
    else if (type == ImageFileType::Png) edited = SetPngDensity(bytes, dpiX, dpiY);
    else if (type == ImageFileType::Bmp) edited = SetBmpDensity(bytes, dpiX, dpiY);
    // Editing the bytes leaves the compressed pixels alone, so nothing is lost. TIFF has no such
    // edit and always comes through here, as does a file whose edit fails.
    if (!edited) {
        // Measured while `bytes` still holds the original file, so that a JPEG is encoded again at
        // about its own quality. An estimate of 0 or less selects the fallback of 90.
        const int quality = type == ImageFileType::Jpeg ? EstimateJpegQuality(bytes) : 0;
        const auto image = DecodeImage(bytes, type, path, error);
        if (!image) return false;
        std::vector<std::uint8_t> encoded;
        if (!EncodeImage(type, image->pixels, dpiX, dpiY, quality > 0 ? quality : kFallbackJpegQuality, encoded, error))
            return false;
        bytes = std::move(encoded);
    }
    if (!WriteFileAtomically(path, bytes, &reason)) return Fail(error, CodecFailure::File, reason);
    return true;
}

}  // namespace qm::codec
