#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// Shared by the library log (qmWriteInfo) and the application log (AppLog): the line
// stamp and the append of one whole line under a lock that every writer process takes.
namespace qm::log {

// "[ProcessID:%d][ThreadID:%d][%02d-%02d %02d:%02d:%02d_%03d]" with the process id,
// the kernel thread id and the local time (month, day, hour, minute, second, ms).
std::string LineStamp();

// Opens `path` for appending (creating it, never truncating), takes an exclusive
// advisory lock on it, writes `line` whole, and closes it. The lock serialises writers
// in all threads and processes that log to the same file, so lines never mix.
// Returns false on any failure; callers of the logs ignore it.
bool AppendLineLocked(const std::string& path, std::string_view line);

// printf-style formatting into a string of any length.
std::string FormatV(const char* format, va_list args);

}  // namespace qm::log
