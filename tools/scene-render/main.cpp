// scene-render FOLDER [--size WxH] [--books N] [--desks N] [--seed S]
// Writes book_<seed>.jpg and desk_<n>.jpg with a .json of the ground truth beside each.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "imaging/scene/scene.h"

namespace {

using namespace qm::scene;

// std::to_string writes six decimals, so the point (12.5, 3) becomes "[12.500000, 3.000000]".
std::string point(cv::Point2f p) { return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]"; }

// Takes any container of points that a range-for can walk. The separator goes before each point
// but the first, so an empty list gives "[]".
template <typename Points>
std::string points(const Points& list) {
    std::string out = "[";
    bool first = true;
    for (const auto& p : list) {
        out += (first ? "" : ", ") + point(p);
        first = false;
    }
    return out + "]";
}

// Reports the failure itself, so callers only pass the false on.
bool writeJpeg(const std::filesystem::path& path, const cv::Mat& image) {
    if (cv::imwrite(path.string(), image, {cv::IMWRITE_JPEG_QUALITY, 92})) return true;
    std::fprintf(stderr, "scene-render: cannot write %s\n", path.c_str());
    return false;
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // A failed open leaves the stream in a failed state, so this one test covers opening and
    // writing.
    if (out) return true;
    std::fprintf(stderr, "scene-render: cannot write %s\n", path.c_str());
    return false;
}

// For "book_1" this writes book_1_left_flat.jpg and .txt, the same pair for the right page, then
// book_1.jpg and book_1.json. The JSON text is gathered while the page files are written and saved
// last, so a failure on the way leaves no new JSON behind.
bool writeBook(const std::filesystem::path& folder, const std::string& name, const BookSceneParams& params) {
    const BookScene scene = renderBookScene(params);
    std::string json = "{\n  \"size\": [" + std::to_string(scene.image.cols) + ", " + std::to_string(scene.image.rows) + "],\n";
    json += "  \"gutter\": [" + point(scene.gutterTop) + ", " + point(scene.gutterBottom) + "],\n  \"pages\": [\n";
    for (std::size_t i = 0; i < scene.pages.size(); ++i) {
        const ScenePage& page = scene.pages[i];
        // JSON allows no comma after the last element, hence the test on `i + 1`. The kind name
        // goes in unescaped and must hold no quotes or backslashes.
        json += std::string("    {\"side\": \"") + (page.side == PageSide::Left ? "left" : "right") + "\", \"kind\": \"" +
                pageKindName(page.flat.spec.kind) + "\", \"corners\": " + points(page.corners) + "}" +
                (i + 1 < scene.pages.size() ? ",\n" : "\n");
        // Only the side tells the page files apart, so a scene needs at most one page for each
        // side.
        const std::string flat = name + "_" + (page.side == PageSide::Left ? "left" : "right");
        if (!writeJpeg(folder / (flat + "_flat.jpg"), page.flat.image)) return false;
        if (!writeText(folder / (flat + "_flat.txt"), page.flat.text + "\n")) return false;
    }
    json += "  ]\n}\n";
    return writeJpeg(folder / (name + ".jpg"), scene.image) && writeText(folder / (name + ".json"), json);
}

// Works like writeBook but has no separate files for the documents. Every kind other than Card is
// written as "sheet".
bool writeDesk(const std::filesystem::path& folder, const std::string& name, const DeskSceneParams& params) {
    const DeskScene scene = renderDeskScene(params);
    std::string json = "{\n  \"documents\": [\n";
    for (std::size_t i = 0; i < scene.documents.size(); ++i) {
        const DeskDocument& doc = scene.documents[i];
        json += std::string("    {\"kind\": \"") + (doc.kind == DocumentKind::Card ? "card" : "sheet") +
                "\", \"angle\": " + std::to_string(doc.angleDeg) + ", \"corners\": " + points(doc.corners) + "}" +
                (i + 1 < scene.documents.size() ? ",\n" : "\n");
    }
    json += "  ]\n}\n";
    // The picture goes first; if it fails, no ground truth is written for it.
    return writeJpeg(folder / (name + ".jpg"), scene.image) && writeText(folder / (name + ".json"), json);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: scene-render FOLDER [--size WxH] [--books N] [--desks N] [--seed S]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    cv::Size size(4608, 3456);
    int books = 6, desks = 3;
    std::uint64_t seed = 1;
    // Options come as name and value, so the loop moves two at a time, and the bound keeps `argv[i
    // + 1]` inside the array.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        // A size that does not parse falls through the other tests to the error message below.
        if (option == "--size" && std::sscanf(value.c_str(), "%dx%d", &size.width, &size.height) == 2) continue;
        if (option == "--books") { books = std::atoi(value.c_str()); continue; }
        if (option == "--desks") { desks = std::atoi(value.c_str()); continue; }
        if (option == "--seed") { seed = std::strtoull(value.c_str(), nullptr, 10); continue; }
        std::fprintf(stderr, "scene-render: unknown option or bad value: %s %s\n", option.c_str(), value.c_str());
        return 2;
    }
    std::error_code error;
    // This overload reports through `error` instead of throwing, and a folder that already exists
    // is no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "scene-render: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    // Has to succeed before the first scene is rendered.
    if (!ensureGuiApplication()) {
        std::fprintf(stderr, "scene-render: cannot start the text renderer\n");
        return 1;
    }
    try {
        for (int i = 0; i < books; ++i) {
            // Seeds count up from the given one: with --seed 5 and --books 3 the files are book_5,
            // book_6 and book_7.
            BookSceneParams params = BookSceneParams::varied(seed + static_cast<std::uint64_t>(i), size);
            // Every fourth book has the laser line; among the default six that is the one at index
            // 3.
            params.laserLine = i % 4 == 3;
            if (!writeBook(folder, "book_" + std::to_string(seed + static_cast<std::uint64_t>(i)), params)) return 1;
        }
        // Document counts repeat after six desks: the default three hold 1, 4 and 9 documents, and
        // a seventh would hold 1 again.
        const int counts[] = {1, 4, 9, 2, 6, 3};
        for (int i = 0; i < desks; ++i) {
            DeskSceneParams params;
            params.outputSize = size;
            params.seed = seed + static_cast<std::uint64_t>(i);
            params.documentCount = counts[i % 6];
            // Desks use the same seeds as the books; the name prefix keeps their files apart.
            if (!writeDesk(folder, "desk_" + std::to_string(seed + static_cast<std::uint64_t>(i)), params)) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scene-render: %s\n", e.what());
        return 1;
    }
    return 0;
}
