#pragma once

#include <functional>
#include <map>
#include <string>

namespace qm::cli {

// A command takes the arguments after its name and returns the process exit code.
using Command = std::function<int(int argc, char** argv)>;

struct CommandInfo {
    Command run;
    std::string usage;
};

inline std::map<std::string, CommandInfo>& Commands() {
    static std::map<std::string, CommandInfo> commands;
    return commands;
}

// Each cli_<command>.cpp defines one static CommandRegistration.
struct CommandRegistration {
    CommandRegistration(const std::string& name, const std::string& usage, Command run) {
        Commands()[name] = CommandInfo{std::move(run), usage};
    }
};

}  // namespace qm::cli
