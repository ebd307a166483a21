/*
 * Turns JPEG data through TurboJPEG's transform without decoding it to pixels. TurnJpeg reads the
 * header first, so the pixel budget is checked before the transform allocates anything for the
 * picture, and Handle releases the transformer on every return.
 */
#include "imaging/codec/jpeg_transform.h"

#include <turbojpeg.h>

#include "imaging/codec/image_codec.h"

namespace qm::codec {
namespace {

int Operation(JpegTurn turn) {
    switch (turn) {
    case JpegTurn::Left90: return TJXOP_ROT270;  // 270 degrees clockwise
    case JpegTurn::Right90: return TJXOP_ROT90;
    case JpegTurn::UpsideDown: return TJXOP_VFLIP;
    case JpegTurn::Mirror: return TJXOP_HFLIP;
    case JpegTurn::Half: return TJXOP_ROT180;
    }
    return TJXOP_NONE;
}

struct Handle {
    tjhandle handle = tjInitTransform();
    ~Handle() {
        if (handle) tjDestroy(handle);
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> TurnJpeg(std::span<const std::uint8_t> bytes, JpegTurn turn, std::string& error) {
    Handle transformer;
    if (!transformer.handle) {
        error = "cannot start the JPEG transformer";
        return std::nullopt;
    }
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(transformer.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourspace) != 0) {
        error = std::string("not a JPEG picture: ") + tjGetErrorStr2(transformer.handle);
        return std::nullopt;
    }
    CodecError budget;
    if (!CheckPixelBudget(width, height, "JPEG picture", budget)) {
        error = budget.text;
        return std::nullopt;
    }
    tjtransform transform{};
    transform.op = Operation(turn);
    // Refuse rather than trim partial blocks at the edges.
    transform.options = TJXOPT_PERFECT;
    // Starts null so that the library allocates the result, which must go back through tjFree;
    // hence the copy into a vector below.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjTransform(transformer.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), 1, &out, &outSize,
                    &transform, 0) != 0) {
        error = std::string("cannot turn the JPEG picture losslessly: ") + tjGetErrorStr2(transformer.handle);
        if (out) tjFree(out);
        return std::nullopt;
    }
    std::vector<std::uint8_t> turned(out, out + outSize);
    tjFree(out);
    return turned;
}

}  // namespace qm::codec
