/*
 * Makes the stamp and text of a log line and appends finished lines to a file. AppendLineLocked
 * opens the file anew for each line and holds the lock until the whole line is written or a write
 * fails; LineStamp and FormatV touch no file.
 */
#include "core/log/log_line_file.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qm::log {

std::string LineStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so both parts describe one instant.
    const int millis = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "[ProcessID:%d][ThreadID:%d][%02d-%02d %02d:%02d:%02d_%03d]",
                  int(getpid()), int(gettid()), local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, millis);
    return stamp;
}

bool AppendLineLocked(const std::string& path, std::string_view line) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // flock belongs to the open file description, so it also separates threads of this
    // process that each opened the file.
    bool ok = false;
    // A signal can interrupt the wait for the lock; only other errors give up.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    const char* data = line.data();
    size_t left = line.size();
    ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may take only part of the line: after 40 of 100 bytes, the next turn sends the
        // remaining 60.
        data += written;
        left -= size_t(written);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

std::string FormatV(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and args stays fresh for the real
    // pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return {};
    // vsnprintf also writes a terminator: a 3-character result gets 4 bytes, then shrinks to 3.
    std::string text(size_t(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(needed));
    return text;
}

}  // namespace qm::log
