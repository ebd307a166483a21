/*
 * Passes page pictures between the engine and the codec, turning codec errors into optional text
 * and a plain failure result. Reading brings the pixels to BGR; writing hands the whole batch to
 * the codec in one call, and a single page goes the same way as a batch of one.
 */
#include "imaging/engine/image_io.h"

#include "imaging/codec/image_codec.h"
#include "imaging/engine/paper_light.h"

namespace qm::engine {

namespace {

constexpr int kJpegQuality = 92;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

std::optional<PageImage> ReadPageImage(const std::string& path, std::string* error) {
    codec::CodecError codecError;
    auto image = codec::ReadImageFile(path, codecError);
    if (!image) {
        SetError(error, codecError.text);
        return std::nullopt;
    }
    PageImage page;
    page.bgr = ToBgr(image->pixels);
    // Both values must be positive or the pair keeps its default: a stamp of 300 by 0 is read as
    // 96 by 96.
    if (image->dpiX > 0 && image->dpiY > 0) {
        page.dpiX = image->dpiX;
        page.dpiY = image->dpiY;
    }
    if (page.bgr.empty()) {
        SetError(error, path + ": no picture");
        return std::nullopt;
    }
    return page;
}

bool WritePageImages(const std::vector<PageFile>& pages, int dpiX, int dpiY, std::string* error) {
    std::vector<codec::ImageToWrite> images;
    images.reserve(pages.size());
    for (const auto& page : pages) {
        // Pages are all checked before the codec is called, so one bad entry fails the batch
        // before any writing starts.
        if (page.path.empty() || page.image.empty()) {
            SetError(error, "a page without a file name or picture");
            return false;
        }
        images.push_back({page.path, page.image});
    }
    codec::CodecError codecError;
    if (!codec::WriteImageFiles(images, dpiX, dpiY, kJpegQuality, codecError)) {
        SetError(error, codecError.text);
        return false;
    }
    return true;
}

bool WritePageImage(const std::string& path, const cv::Mat& image, int dpiX, int dpiY, std::string* error) {
    return WritePageImages({PageFile{path, image}}, dpiX, dpiY, error);
}

}  // namespace qm::engine
