#include "imaging/engine/entry_guard.h"

#include <atomic>

#include "imaging/log/qm_log.h"

namespace qm::engine {
namespace {
std::atomic<EntryFaultHook> faultHook{nullptr};
}

void LogEscapedException(const char* entry, const char* kind, const char* what) noexcept {
    try {
        qmWriteInfo(2, "(%s) failed: %s %s", entry, kind, what ? what : "");
    } catch (...) {
        // The log is best effort; the caller still gets its failure value.
    }
}

void SetEntryFaultHook(EntryFaultHook hook) noexcept {
    faultHook.store(hook);
}

void RunEntryFaultHook(const char* entry) {
    if (const EntryFaultHook hook = faultHook.load()) hook(entry);
}

}  // namespace qm::engine
