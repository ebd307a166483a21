// Fuzz target of the image loader: any bytes, read as each of the four file types,
// must give an image or a clean failure.
#include "imaging/qm/image_file_format.h"
#include "imaging/qm/qm.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qm::detail::ImageFileType;
    const std::span<const uint8_t> bytes(data, size);
    for (ImageFileType type : {ImageFileType::Jpeg, ImageFileType::Png, ImageFileType::Bmp, ImageFileType::Tiff}) {
        if (QMIMAGE image = qm::detail::loadImageBytes(bytes, type, "fuzz")) {
            // A loaded image is whole: its rows can be read end to end.
            const int stride = qmGetImageProperty(image, QM_IMAGE_STRIDE);
            const int height = qmGetImageProperty(image, QM_IMAGE_HEIGHT);
            volatile uint8_t sink = 0;
            if (stride > 0 && height > 0)
                sink = sink ^ qmGetImageData(image)[size_t(stride) * size_t(height) - 1];
            qmReleaseImage(image);
        }
    }
    return 0;
}
