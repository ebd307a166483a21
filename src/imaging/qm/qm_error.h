// Per-thread failure reasons behind qmGetLastError.
#pragma once

#include <string>

namespace qm::detail {

// Records the reason and returns status, so failures read `return fail(QM_ERR_X, "...")`.
int fail(int status, std::string reason);
// Records the reason and returns null, for functions that return a handle.
std::nullptr_t failNull(std::string reason);
void clearError();

}  // namespace qm::detail
