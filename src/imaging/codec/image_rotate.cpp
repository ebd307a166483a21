#include "imaging/codec/image_rotate.h"

#include <turbojpeg.h>

#include <opencv2/core.hpp>

#include "core/base/atomic_file.h"
#include "imaging/codec/file_bytes.h"
#include "imaging/codec/jpeg_codec.h"

namespace qm::codec {
namespace {

bool Fail(CodecError& error, CodecFailure kind, std::string text) {
    error.kind = kind;
    error.text = std::move(text);
    return false;
}

// Rearranges the coded blocks of a JPEG. Refused (false) when a side is not a whole
// number of blocks: the partial edge blocks cannot be turned without changing pixels.
// The markers are copied, so the JFIF density stays.
bool TurnJpegLosslessly(const std::vector<std::uint8_t>& jpeg, QuarterTurn turn, std::vector<std::uint8_t>& out) {
    tjhandle handle = tjInitTransform();
    if (!handle) return false;
    tjtransform transform{};
    transform.op = turn == QuarterTurn::Left ? TJXOP_ROT270 : TJXOP_ROT90;
    transform.options = TJXOPT_PERFECT;
    unsigned char* turned = nullptr;
    unsigned long turnedSize = 0;
    const int status = tjTransform(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1, &turned,
                                   &turnedSize, &transform, 0);
    if (status == 0 && turned) out.assign(turned, turned + turnedSize);
    tjFree(turned);
    tjDestroy(handle);
    return status == 0 && !out.empty();
}

}  // namespace

bool RotateImageBytes(const std::string& path, QuarterTurn turn, std::vector<std::uint8_t>& out, CodecError& error) {
    ImageFileType type = ImageFileType::Unknown;
    std::vector<std::uint8_t> bytes;
    ImageHeader header;
    if (!ReadCheckedFile(path, type, bytes, header, error)) return false;
    if (!CheckPixelBudget(header.width, header.height, path, error)) return false;
    if (type == ImageFileType::Jpeg && TurnJpegLosslessly(bytes, turn, out)) {
        // The markers were copied as they were: the resolution follows the turned axes.
        if (header.dpiX != header.dpiY && header.dpiX > 0 && header.dpiY > 0) SetJpegDensity(out, header.dpiY, header.dpiX);
        return true;
    }

    const int quality = type == ImageFileType::Jpeg ? EstimateJpegQuality(bytes) : 0;
    const auto image = DecodeImage(bytes, type, path, error);
    if (!image) return false;
    cv::Mat turned;
    cv::rotate(image->pixels, turned, turn == QuarterTurn::Left ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE);
    // The resolution goes with the axes it measures.
    return EncodeImage(type, turned, image->dpiY, image->dpiX, quality > 0 ? quality : kFallbackJpegQuality, out, error);
}

bool RotateImageFile(const std::string& path, QuarterTurn turn, CodecError& error) {
    std::vector<std::uint8_t> bytes;
    if (!RotateImageBytes(path, turn, bytes, error)) return false;
    std::string reason;
    if (!WriteFileAtomically(path, bytes, &reason)) return Fail(error, CodecFailure::File, reason);
    return true;
}

}  // namespace qm::codec
