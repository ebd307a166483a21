/*
 * Formats each message outside the lock, puts level and stamp before it and appends it as one
 * string to a path that g_pathMutex guards.
 */
#include "imaging/log/qm_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/base/program_folder.h"
#include "core/log/log_line_file.h"

namespace {

std::mutex g_pathMutex;
std::string g_path;  // empty until first use or qmSetLogFile

// Takes g_pathMutex itself, so a caller must not hold it; the returned copy stays valid if the
// path changes later.
std::string currentPath() {
    std::lock_guard lock(g_pathMutex);
    if (g_path.empty()) g_path = qm::WritablePath(QStringLiteral("qm.log")).toStdString();
    return g_path;
}

}  // namespace

void qmWriteInfo(int level, const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::string text = qm::log::FormatV(format, args);
    va_end(args);
    if (!text.empty() && text.back() == '\n') text.pop_back();

    char levelTag[24];
    std::snprintf(levelTag, sizeof levelTag, "[L%d]", level);
    std::string line = levelTag + qm::log::LineStamp();
    line += text;
    line += '\n';
    qm::log::AppendLineLocked(currentPath(), line);
}

void qmSetLogFile(const char* path) {
    std::lock_guard lock(g_pathMutex);
    // An empty path makes the next currentPath call work out the default again.
    g_path = path ? path : "";
}

std::string qmGetLogFile() { return currentPath(); }
