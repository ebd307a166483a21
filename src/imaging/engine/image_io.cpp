#include "imaging/engine/image_io.h"

#include <filesystem>
#include <random>

#include "imaging/qm/qm.h"
#include "imaging/engine/paper_light.h"

namespace qm::engine {
namespace fs = std::filesystem;

namespace {

// A temporary name next to the target that keeps the extension (it picks the format).
fs::path TempNameFor(const fs::path& target) {
    thread_local std::mt19937 random{std::random_device{}()};
    return target.parent_path() /
           ("." + target.stem().string() + ".part" + std::to_string(random() % 1000000) + target.extension().string());
}

constexpr int kJpegQuality = 92;

bool Encode(const fs::path& file, const cv::Mat& image, int dpiX, int dpiY) {
    QMIMAGE handle = qmImageFromMat(image, dpiX, dpiY);
    if (!handle) return false;
    const bool ok = qmSaveImage(handle, file.string().c_str(), kJpegQuality) == QM_OK;
    qmReleaseImage(handle);
    return ok;
}

}  // namespace

std::optional<PageImage> ReadPageImage(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return std::nullopt;
    QMIMAGE handle = qmLoadImage(path.c_str());
    if (!handle) return std::nullopt;
    PageImage page;
    page.bgr = ToBgr(handle->mat);
    page.dpiX = qmGetImageProperty(handle, QM_IMAGE_DPI_X);
    page.dpiY = qmGetImageProperty(handle, QM_IMAGE_DPI_Y);
    qmReleaseImage(handle);
    if (page.bgr.empty()) return std::nullopt;
    if (page.bgr.data == nullptr) return std::nullopt;
    return page;
}

bool WritePageImages(const std::vector<PageFile>& pages, int dpiX, int dpiY) {
    std::vector<fs::path> temps;
    auto discard = [&] {
        std::error_code ec;
        for (const auto& t : temps) fs::remove(t, ec);
        return false;
    };
    for (const auto& page : pages) {
        if (page.path.empty() || page.image.empty()) return discard();
        temps.push_back(TempNameFor(page.path));
        if (!Encode(temps.back(), page.image, dpiX, dpiY)) return discard();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        std::error_code ec;
        fs::rename(temps[i], pages[i].path, ec);
        if (ec) {
            // Undo the pages already renamed: the caller sees no output at all.
            for (size_t j = 0; j < i; ++j) fs::remove(pages[j].path, ec);
            temps.erase(temps.begin(), temps.begin() + static_cast<long>(i));
            return discard();
        }
    }
    return true;
}

bool WritePageImage(const std::string& path, const cv::Mat& image, int dpiX, int dpiY) {
    return WritePageImages({PageFile{path, image}}, dpiX, dpiY);
}

}  // namespace qm::engine
