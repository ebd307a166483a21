/*
 * Gives the log tests throwaway folders, a line reader and a way to run several writers at once in
 * separate processes. Tests write below a ScratchDir and read the result back with ReadLines,
 * which strips the line feeds.
 */
#include "log_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-log-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

bool RunInProcesses(int count, const std::function<void(int index)>& body) {
    // The children wait on a pipe until all exist, so their writes overlap.
    int gate[2];
    if (pipe(gate) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0) break;
        if (pid == 0) {
            // A child must close its own write end, or its read would never see the end of file.
            close(gate[1]);
            char byte;
            (void)read(gate[0], &byte, 1);
            body(i);
            // _exit skips the exit handlers and buffered output inherited from the test program.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // end of file releases every child at once
    bool ok = int(children.size()) == count;
    for (pid_t pid : children) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    return ok;
}

}  // namespace qm::test
