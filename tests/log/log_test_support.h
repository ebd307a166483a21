#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// A fresh empty folder below the system temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<std::string> ReadLines(const std::string& path);
bool FileExists(const std::string& path);

// Runs `body` in `count` forked processes that start together; returns true when all
// of them exited with status 0.
bool RunInProcesses(int count, const std::function<void(int index)>& body);

}  // namespace qm::test
