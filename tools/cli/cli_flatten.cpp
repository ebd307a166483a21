// quillmere-cli flatten: the page engine's flattening and split on any photo.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_registry.h"
#include "imaging/engine/flatten.h"
#include "imaging/engine/image_io.h"
#include "output_paths.h"

namespace {

// Flattens one photo into one or two page images and reports the result as text and exit code.
// RunFlatten sorts the arguments into options and file names, has the paths checked, calls the
// page engine once and translates its status: 0 for success, 1 for a photo or file that failed, 2
// for wrong arguments. The argument checks come before the engine call, so a bad command line
// never reaches it.
int Usage() {
    std::fprintf(stderr,
                 "usage: quillmere-cli flatten SOURCE LEFT [RIGHT] [--single] [--order 1|2] [--remove-finger] "
                 "[--remove-edge] [--laser LASERPHOTO]\n");
    return 2;
}

int RunFlatten(int argc, char** argv) {
    std::vector<std::string> files;
    VistrelFlatOptions options;
    // A double page is the default, so RIGHT is required unless --single is given.
    options.split = true;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--single") options.split = false;
        else if (a == "--remove-finger") options.removeFinger = true;
        else if (a == "--remove-edge") options.removeEdge = true;
        else if (a == "--order" && i + 1 < argc) {
            // If --order is the last argument, the condition above fails and it ends in the branch
            // for unknown options, which prints the usage.
            const std::string v = argv[++i];
            // Comparing the whole text leaves only 1 and 2 for atoi, which reports no errors
            // itself.
            if (v != "1" && v != "2") return Usage();
            options.pageOrder = std::atoi(v.c_str());
        } else if (a == "--laser" && i + 1 < argc) {
            options.laser = true;
            options.laserPhoto = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    // File names count by position: source, left, right. Options may stand between them.
    if (files.size() < 2 || files.size() > 3) return Usage();
    if (options.split && files.size() != 3) {
        std::fprintf(stderr, "quillmere-cli flatten: a double page needs LEFT and RIGHT (or --single)\n");
        return 2;
    }
    const std::string right = files.size() == 3 ? files[2] : std::string();
    std::vector<std::string> outputs{files[1]};
    if (!right.empty()) outputs.push_back(right);
    // The laser photo is checked as an input next to the source; its path is empty without
    // --laser.
    if (!qm::cli::CheckOutputs("flatten", {files[0], options.laserPhoto}, outputs)) return 2;
    const auto run = qm::engine::FlattenFile(files[0], files[1], right, options);
    switch (run.status) {
    case qm::engine::FlatStatus::Ok:
        std::printf("flattened %s in %d ms\n", files[0].c_str(), run.elapsedMs);
        // An unusable laser photo is not a failure: the page is still flattened and the exit code
        // stays 0.
        if (options.laser)
            std::printf("%s\n", run.laserUsed ? "surface measured by the laser line"
                                              : "laser photo not usable (see qm.log); surface from the page outline");
        return 0;
    case qm::engine::FlatStatus::BadArguments:
        std::fprintf(stderr, "quillmere-cli flatten: the output paths must differ\n");
        return 2;
    case qm::engine::FlatStatus::Unreadable: {
        std::string error;
        // The status carries no text, so the photo is read once more to get the error message, and
        // the picture is dropped.
        qm::engine::ReadPageImage(files[0], &error);  // for the reason only
        std::fprintf(stderr, "quillmere-cli flatten: cannot read image '%s': %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    case qm::engine::FlatStatus::NoBook:
        std::fprintf(stderr, "quillmere-cli flatten: no book page found in '%s'; nothing written\n", files[0].c_str());
        return 1;
    case qm::engine::FlatStatus::Unwritable:
        // The temporary string with the second path lives until fprintf returns, so its c_str() is
        // valid here.
        std::fprintf(stderr, "quillmere-cli flatten: cannot write '%s'%s; nothing written\n", files[1].c_str(),
                     right.empty() ? "" : (" or '" + right + "'").c_str());
        return 1;
    }
    // Reached only if the status matches none of the cases.
    return 1;
}

const qm::cli::CommandRegistration registration(
    "flatten",
    "flatten SOURCE LEFT [RIGHT] [--single] [--order 1|2] [--remove-finger] [--remove-edge] [--laser LASERPHOTO]",
    RunFlatten);

}  // namespace
