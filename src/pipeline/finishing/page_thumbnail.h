#pragma once

#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm {

// The longer side of a page thumbnail, in pixels.
inline constexpr int kPageThumbnailSide = 200;

// "Processed/PXThumbnail/<file name>" of the book.
QString PageThumbnailFilePath(const QString& bookFolder, const QString& file);

// The thumbnail of a page held in memory, by the rules below (a grey page is its own
// thumbnail, unnumbered).
cv::Mat PageThumbnailImage(const cv::Mat& page, int colourCode, int pageNumber, int addPageIndex, int listRowCount);

// Writes the thumbnail of a processed page: the page scaled so its longer side is 200
// pixels, with the page number stamped in (DrawIndexToImage rules). A grey page (colour
// code 2) is copied at full size without a number. The folder is created when missing.
// False when the file is missing or the thumbnail could not be written.
bool MakeThumbnail(const QString& bookFolder, const QString& file, int colourCode, int pageNumber, int addPageIndex,
                   int listRowCount);

// The two halves of MakeThumbnail, for a page whose content is in hand before it is
// written: the encoded thumbnail of the page content `page` (the file `file` will hold;
// its extension picks the format), nothing when the content cannot be decoded; and the
// unsynced atomic write of a thumbnail made so, once the page itself is in place.
std::optional<std::vector<std::uint8_t>> EncodePageThumbnail(std::span<const std::uint8_t> page, const QString& file,
                                                             int colourCode, int pageNumber, int addPageIndex,
                                                             int listRowCount);
// The same thumbnail made from the picture in hand: `picture` is what `page` (the encoded
// content `file` will hold, at `dpiX` x `dpiY`, 0 for none) was encoded from. Nothing
// is decoded; a grey page is still its own thumbnail, `page` itself.
std::optional<std::vector<std::uint8_t>> EncodePageThumbnailFrom(const cv::Mat& picture, int dpiX, int dpiY,
                                                                 std::span<const std::uint8_t> page, const QString& file,
                                                                 int colourCode, int pageNumber, int addPageIndex,
                                                                 int listRowCount);
bool WritePageThumbnail(const QString& bookFolder, const QString& file, std::span<const std::uint8_t> thumbnail,
                        std::string* error = nullptr);

}  // namespace qm
