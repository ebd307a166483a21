/*
 * Keeps the last failure reason in a thread_local string, so threads never see each other's. The
 * pointer from qmGetLastError holds until the same thread records or clears a reason.
 */
#include "imaging/qm/qm_error.h"

#include "imaging/qm/qm.h"

namespace qm::detail {
namespace {
thread_local std::string lastError;
}

int fail(int status, std::string reason)
{
    lastError = std::move(reason);
    return status;
}

std::nullptr_t failNull(std::string reason)
{
    lastError = std::move(reason);
    return nullptr;
}

void clearError()
{
    lastError.clear();
}

}  // namespace qm::detail

const char* qmGetLastError()
{
    return qm::detail::lastError.c_str();
}
