// quillmere-cli colour: the page engine's colour modes on an image file.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "command_registry.h"
#include "imaging/engine/image_io.h"
#include "imaging/engine/vistrel.h"
#include "output_paths.h"

namespace {

// Exit status 2 stands for wrong arguments, 1 for an image that could not be read, converted or
// written.
int Usage() {
    std::fprintf(stderr, "usage: quillmere-cli colour IN OUT --mode gray|bw|seal|removebg [--threshold N]\n");
    return 2;
}

int RunColour(int argc, char** argv) {
    std::string in, out, mode;
    // Used by bw only, though a given value is checked in every mode.
    int threshold = 35;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that comes last has no value, fails this test and ends in the usage message
        // through the branch for a leading dash.
        if (a == "--mode" && i + 1 < argc) mode = argv[++i];
        else if (a == "--threshold" && i + 1 < argc) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            // Text after the number, as in "35x", leaves end before the terminator. An empty value
            // parses as 0 and is refused by the range.
            if (!end || *end || v < 1 || v > 101) {
                std::fprintf(stderr, "quillmere-cli colour: the threshold must be a number from 1 to 101\n");
                return 2;
            }
            threshold = static_cast<int>(v);
        } else if (!a.empty() && a[0] == '-') return Usage();
        else if (in.empty()) in = a;
        else if (out.empty()) out = a;
        else return Usage();
    }
    if (in.empty() || out.empty() || mode.empty()) return Usage();
    if (mode != "gray" && mode != "bw" && mode != "seal" && mode != "removebg") {
        std::fprintf(stderr, "quillmere-cli colour: unknown mode '%s' (gray, bw, seal, removebg)\n", mode.c_str());
        return 2;
    }
    // Done before the image is read, so refused paths cost no decoding.
    if (!qm::cli::CheckOutputs("colour", {in}, {out})) return 2;
    std::string error;
    const auto image = qm::engine::ReadPageImage(in, &error);
    if (!image) {
        std::fprintf(stderr, "quillmere-cli colour: cannot read image '%s': %s\n", in.c_str(), error.c_str());
        return 1;
    }
    cv::Mat result;
    int rc = 0;
    // Gray has no status code of its own: rc stays 0, and the check below relies on the result not
    // being empty.
    if (mode == "gray") cv::cvtColor(image->bgr, result, cv::COLOR_BGR2GRAY);
    else if (mode == "bw") rc = Vistrel_bw(image->bgr, result, threshold);
    else if (mode == "seal") rc = Vistrel_bzyz(image->bgr, result);
    else rc = Vistrel_DelBackground(image->bgr, result);
    if (rc != 0 || result.empty()) {
        std::fprintf(stderr, "quillmere-cli colour: cannot convert '%s'\n", in.c_str());
        return 1;
    }
    if (!qm::engine::WritePageImage(out, result, image->dpiX, image->dpiY, &error)) {
        std::fprintf(stderr, "quillmere-cli colour: %s; nothing written\n", error.c_str());
        return 1;
    }
    return 0;
}

// Constructed during static initialisation, which is how the command becomes known by name without
// a call from elsewhere in these lines.
const qm::cli::CommandRegistration registration("colour", "colour IN OUT --mode gray|bw|seal|removebg [--threshold N]",
                                                 RunColour);

}  // namespace
