/*
 * Keeps one lookup function for the whole process, replaced and read under a mutex.
 */
#include "controls/control_texts.h"

#include <mutex>

namespace qm {
namespace {

std::mutex& lookupMutex() {
    static std::mutex mutex;
    return mutex;
}

ControlTextLookup& currentLookup() {
    static ControlTextLookup lookup;
    return lookup;
}

}  // namespace

void SetControlTextLookup(ControlTextLookup lookup) {
    std::lock_guard lock(lookupMutex());
    currentLookup() = std::move(lookup);
}

QString ControlText(const QString& section, const QString& key, const QString& fallback) {
    // Copied under the lock and called after its release, so a slow lookup holds up no other
    // caller here and may itself call ControlText.
    ControlTextLookup lookup;
    {
        std::lock_guard lock(lookupMutex());
        lookup = currentLookup();
    }
    return lookup ? lookup(section, key, fallback) : fallback;
}

}  // namespace qm
