/*
 * Finds the command named by the first argument in the registry and runs it on the arguments after
 * that name; what it returns becomes the exit status.
 */
#include <cstdio>
#include <cstring>

#include "command_registry.h"
#include "core/base/memory_policy.h"

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    auto& commands = qm::cli::Commands();
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        // Requested help goes to stdout with status 0, a missing command to stderr with status 2.
        std::fprintf(argc < 2 ? stderr : stdout, "usage: quillmere-cli COMMAND ...\n");
        for (const auto& [name, info] : commands) std::fprintf(argc < 2 ? stderr : stdout, "  %s\n", info.usage.c_str());
        return argc < 2 ? 2 : 0;
    }
    const auto found = commands.find(argv[1]);
    if (found == commands.end()) {
        std::fprintf(stderr, "quillmere-cli: unknown command '%s' (try --help)\n", argv[1]);
        return 2;
    }
    return found->second.run(argc - 2, argv + 2);
}
