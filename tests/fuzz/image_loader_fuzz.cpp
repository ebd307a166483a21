// Fuzz target of the image codec: any bytes, read as each of the four file types, at
// full size and DCT-scaled, must give an image or a clean failure; the resolution edits
// and the quality estimate must stay inside the data.
#include "imaging/codec/image_codec.h"
#include "imaging/codec/image_format.h"
#include "imaging/codec/jpeg_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using qm::codec::ImageFileType;

// A decoded image is whole: its last pixel can be read, and it is within the budget.
void Touch(const qm::codec::DecodedImage& image)
{
    const cv::Mat& m = image.pixels;
    if (m.empty() || uint64_t(m.total()) > qm::codec::kMaxImagePixels ||
        (m.type() != CV_8UC1 && m.type() != CV_8UC3))
        std::abort();
    volatile uint8_t sink = m.ptr<uint8_t>(m.rows - 1)[m.cols * m.channels() - 1];
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    for (ImageFileType type : {ImageFileType::Jpeg, ImageFileType::Png, ImageFileType::Bmp, ImageFileType::Tiff}) {
        qm::codec::CodecError error;
        if (const auto image = qm::codec::DecodeImage(bytes, type, "fuzz", error)) Touch(*image);
    }
    qm::codec::CodecError error;
    if (const auto thumb = qm::codec::DecodeImage(bytes, ImageFileType::Unknown, "fuzz", error, {.minLongSide = 64}))
        Touch(*thumb);

    // The density edits either refuse or leave data whose header still reads the same way.
    std::vector<uint8_t> edited(bytes.begin(), bytes.end());
    if (qm::codec::SetJpegDensity(edited, 300, 600) && edited.size() != bytes.size() && edited.size() != bytes.size() + 18)
        std::abort();
    edited.assign(bytes.begin(), bytes.end());
    const bool png = qm::codec::SetPngDensity(edited, 300, 600);
    qm::codec::ImageHeader header;
    std::string reason;
    if (png && qm::codec::ReadImageHeader(ImageFileType::Png, edited, header, reason) && header.dpiX != 300)
        std::abort();
    edited.assign(bytes.begin(), bytes.end());
    qm::codec::SetBmpDensity(edited, 300, 600);
    const int quality = qm::codec::EstimateJpegQuality(bytes);
    if (quality < 0 || quality > 100)
        std::abort();
    return 0;
}
