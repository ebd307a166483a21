/*
 * Reduces each path to an identity and compares identities, both for a plain question about two
 * paths and for checking a command's outputs against its inputs and one another. Nothing is
 * created or locked, so an answer describes the file system at the time of the call.
 */
#include "output_paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/base/atomic_file.h"

namespace qm::cli {
namespace {

// An existing file is known by its device and inode (so hard links match too); a file
// still to be written by its absolute path with every link and "." / ".." resolved.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

Identity IdentityOf(const std::string& path) {
    Identity id;
    struct stat info {};
    // stat follows symbolic links, so a link to an existing file gets the identity of its target.
    // Whatever makes stat fail leads to the comparison by path.
    if (::stat(path.c_str(), &info) == 0) {
        id.exists = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
        return id;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(ResolveLinkTarget(path), ec);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    // If links cannot be resolved the path is only tidied as text: /a/./b/../c becomes /a/c.
    id.path = ec ? absolute.lexically_normal().string() : resolved.string();
    return id;
}

bool Same(const Identity& a, const Identity& b) {
    if (a.exists != b.exists) return false;
    return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) { return Same(IdentityOf(a), IdentityOf(b)); }

bool CheckOutputs(const char* command, const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Identity out = IdentityOf(outputs[i]);
        for (const std::string& input : inputs) {
            if (!input.empty() && Same(out, IdentityOf(input))) {
                std::fprintf(stderr, "quillmere-cli %s: the output '%s' is the input '%s'; nothing written\n", command,
                             outputs[i].c_str(), input.c_str());
                return false;
            }
        }
        // Looking back at earlier outputs meets each pair once: for three outputs 1-0, then 2-0
        // and 2-1.
        for (std::size_t j = 0; j < i; ++j) {
            if (Same(out, IdentityOf(outputs[j]))) {
                std::fprintf(stderr, "quillmere-cli %s: the outputs '%s' and '%s' are the same file; nothing written\n",
                             command, outputs[j].c_str(), outputs[i].c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace qm::cli
