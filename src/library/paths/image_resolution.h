#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm {

// The resolution stored in an image file, in dots per inch; 0 when the file has none.
struct Resolution {
    double x = 0;
    double y = 0;
    bool Known() const { return x > 0 && y > 0; }
};

// Reads the resolution of PNG (pHYs in metres), BMP (pixels per metre) and TIFF
// (XResolution, YResolution, ResolutionUnit) data. Unknown or damaged data gives an
// unknown resolution.
Resolution ReadPngResolution(const std::uint8_t* data, std::size_t size);
Resolution ReadBmpResolution(const std::uint8_t* data, std::size_t size);
Resolution ReadTiffResolution(const std::uint8_t* data, std::size_t size);

// Stamps a resolution into encoded PNG data (a pHYs chunk after IHDR, replacing none:
// the data must come from an encoder that wrote none) and into encoded BMP data (the
// info header's pixels per metre). Return false when the data is not of that kind.
bool StampPngResolution(std::vector<std::uint8_t>& png, Resolution dpi);
bool StampBmpResolution(std::vector<std::uint8_t>& bmp, Resolution dpi);

}  // namespace qm
