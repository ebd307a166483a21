#pragma once

// Checks of the files a command is given, before it writes anything: an output must not
// be one of the inputs and no two outputs may be one file. Paths are compared as files,
// not as text: "L.jpg", "./L.jpg", a symbolic link to it and a hard link are all the same.

#include <string>
#include <vector>

namespace qm::cli {

// Whether two paths name the same file (existing or to be created).
bool SameFile(const std::string& a, const std::string& b);

// Prints the refusal ("COMMAND: ...") to stderr and returns false when an output is an
// input or two outputs are the same file.
bool CheckOutputs(const char* command, const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

}  // namespace qm::cli
