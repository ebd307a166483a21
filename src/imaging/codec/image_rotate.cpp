/*
 * Turns or flips image files by one of two routes and yields either the new bytes or a replaced
 * file. Content is read, checked and held to the pixel budget first; then a JPEG is offered to
 * TurnJpeg, and whatever that declines is decoded, turned by TurnPixels and encoded again in its
 * own format. Both routes swap the two resolutions on a quarter turn. The multi-file call reads
 * the files one after another, turns distinct contents in parallel and gathers the results in path
 * order, leaving any writing to its caller.
 */
#include "imaging/codec/image_rotate.h"

#include <algorithm>
#include <optional>

#include <opencv2/core.hpp>

#include "core/base/atomic_file.h"
#include "core/base/parallel_work.h"
#include "imaging/codec/file_bytes.h"
#include "imaging/codec/jpeg_codec.h"
#include "imaging/codec/jpeg_transform.h"

namespace qm::codec {
namespace {

bool Fail(CodecError& error, CodecFailure kind, std::string text) {
    error.kind = kind;
    error.text = std::move(text);
    return false;
}

JpegTurn JpegTurnOf(ImageTurn turn) {
    switch (turn) {
    case ImageTurn::Left90: return JpegTurn::Left90;
    case ImageTurn::Right90: return JpegTurn::Right90;
    case ImageTurn::UpsideDown: return JpegTurn::UpsideDown;
    case ImageTurn::Mirror: return JpegTurn::Mirror;
    case ImageTurn::Half: break;
    }
    return JpegTurn::Half;
}

bool IsQuarter(ImageTurn turn) { return turn == ImageTurn::Left90 || turn == ImageTurn::Right90; }

}  // namespace

cv::Mat TurnPixels(const cv::Mat& image, ImageTurn turn) {
    cv::Mat out;
    switch (turn) {
    case ImageTurn::Left90: cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case ImageTurn::Right90: cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE); break;
    case ImageTurn::UpsideDown: cv::flip(image, out, 0); break;
    case ImageTurn::Mirror: cv::flip(image, out, 1); break;
    case ImageTurn::Half: cv::rotate(image, out, cv::ROTATE_180); break;
    }
    return out;
}

namespace {

// An image file's content as read and checked.
struct ReadImage {
    ImageFileType type = ImageFileType::Unknown;
    std::vector<std::uint8_t> bytes;
    ImageHeader header;
};

// The budget is tested on the header's size, so an oversized picture fails here before TurnRead
// rearranges or decodes anything.
bool ReadImageForTurn(const std::string& path, ReadImage& read, CodecError& error) {
    return ReadCheckedFile(path, read.type, read.bytes, read.header, error) &&
           CheckPixelBudget(read.header.width, read.header.height, path, error);
}

bool TurnRead(const ReadImage& read, const std::string& path, ImageTurn turn, std::vector<std::uint8_t>& out,
              CodecError& error) {
    const ImageHeader& header = read.header;
    std::string notLossless;
    std::optional<std::vector<std::uint8_t>> lossless;
    // A JPEG whose sides are whole blocks has its coded blocks rearranged; any other is
    // decoded and turned below.
    if (read.type == ImageFileType::Jpeg) lossless = TurnJpeg(read.bytes, JpegTurnOf(turn), notLossless);
    // A quarter turn of a 300 x 150 dpi file must record 150 x 300. Equal values need no edit, and
    // a zero on either side leaves no pair to swap.
    const bool swapDpi = IsQuarter(turn) && header.dpiX != header.dpiY && header.dpiX > 0 && header.dpiY > 0;
    if (lossless) {
        out = std::move(*lossless);
        // The markers were copied as they were: the resolution follows the turned axes.
        if (swapDpi) SetJpegDensity(out, header.dpiY, header.dpiX);
        return true;
    }

    // Taken from the original bytes, since decoded pixels no longer carry the tables; 0, for other
    // formats or an unreadable header, selects the fallback quality below.
    const int quality = read.type == ImageFileType::Jpeg ? EstimateJpegQuality(read.bytes) : 0;
    const auto image = DecodeImage(read.bytes, read.type, path, error);
    if (!image) return false;
    const cv::Mat turned = TurnPixels(image->pixels, turn);
    // The resolution goes with the axes it measures.
    const int dpiX = IsQuarter(turn) ? image->dpiY : image->dpiX;
    const int dpiY = IsQuarter(turn) ? image->dpiX : image->dpiY;
    return EncodeImage(read.type, turned, dpiX, dpiY, quality > 0 ? quality : kFallbackJpegQuality, out, error);
}

}  // namespace

bool RotateImageBytes(const std::string& path, ImageTurn turn, std::vector<std::uint8_t>& out, CodecError& error) {
    ReadImage read;
    return ReadImageForTurn(path, read, error) && TurnRead(read, path, turn, out, error);
}

bool RotateImagesBytes(const std::vector<std::string>& paths, ImageTurn turn,
                       std::vector<std::vector<std::uint8_t>>& out, CodecError& error) {
    out.assign(paths.size(), {});
    std::vector<ReadImage> reads(paths.size());
    std::vector<CodecError> errors(paths.size());
    // Chars rather than vector<bool>, whose flags are packed bits: threads setting neighbouring
    // ones would race.
    std::vector<char> turned(paths.size(), 0);
    // A page's kept colour copy is often its processed file byte for byte (a colour page
    // without stamps): such content is turned once and its result used for every file.
    std::vector<std::size_t> sameAs(paths.size()), distinct;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        sameAs[i] = i;
        // A file that fails here keeps sameAs[i] == i and turned 0 and stays out of distinct, so
        // the last loop finds its error under its own index.
        if (!ReadImageForTurn(paths[i], reads[i], errors[i])) continue;
        for (const std::size_t j : distinct)
            if (reads[j].type == reads[i].type && reads[j].bytes == reads[i].bytes) {
                // j is below i and itself distinct, so one hop reaches the turned result: contents
                // A, B, A give sameAs 0, 1, 0 and distinct 0, 1.
                sameAs[i] = j;
                break;
            }
        if (sameAs[i] == i) distinct.push_back(i);
    }
    // Each k writes only the slots of its own i in vectors sized beforehand, so the threads need
    // no lock.
    ForEachIndex(distinct.size(), 0, [&](std::size_t k) {
        const std::size_t i = distinct[k];
        turned[i] = TurnRead(reads[i], paths[i], turn, out[i], errors[i]) ? 1 : 0;
    });
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::size_t from = sameAs[i];
        if (!turned[from]) {
            error = errors[from];
            out.clear();
            return false;
        }
        // Copied, not moved: out[from] is a result in its own right, and later files may need it
        // too.
        if (from != i) out[i] = out[from];
    }
    return true;
}

bool RotateImageFile(const std::string& path, ImageTurn turn, CodecError& error) {
    std::vector<std::uint8_t> bytes;
    if (!RotateImageBytes(path, turn, bytes, error)) return false;
    std::string reason;
    if (!WriteFileAtomically(path, bytes, &reason)) return Fail(error, CodecFailure::File, reason);
    return true;
}

}  // namespace qm::codec
