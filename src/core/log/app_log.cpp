/*
 * Builds a log line from tag, stamp and formatted text and hands it to the shared appender. The
 * mutex covers only the path and tag, which Write copies out before the slower formatting and file
 * work. Logging has to be enabled before SetFile is called, or the path is dropped and Write stays
 * silent.
 */
#include "core/log/app_log.h"

#include <QDir>

#include <cstdarg>

#include "core/base/program_folder.h"
#include "core/log/log_line_file.h"

namespace qm {

AppLog& AppLog::Global() {
    static AppLog log;
    return log;
}

void AppLog::SetEnabled(bool on) { m_enabled.store(on, std::memory_order_relaxed); }

void AppLog::SetFile(const QString& path) {
    if (!IsEnabled()) return;
    // An empty path stays empty, which stops writing, instead of turning into the writable folder
    // itself.
    const QString full = path.isEmpty() || QDir::isAbsolutePath(path) ? path : WritablePath(path);
    std::lock_guard lock(m_mutex);
    m_path = full.toStdString();
}

QString AppLog::File() const {
    std::lock_guard lock(m_mutex);
    return QString::fromStdString(m_path);
}

void AppLog::SetTag(const QString& tag) {
    std::lock_guard lock(m_mutex);
    m_tag = tag.toStdString();
}

void AppLog::Write(const char* format, ...) {
    if (!IsEnabled() || !format) return;
    std::string path;
    std::string line;
    {
        std::lock_guard lock(m_mutex);
        if (m_path.empty()) return;
        path = m_path;
        if (!m_tag.empty()) line = "[" + m_tag + "]";
    }
    line += log::LineStamp();
    va_list args;
    va_start(args, format);
    line += log::FormatV(format, args);
    va_end(args);
    line += '\n';

    // Arguments may carry bytes that are not UTF-8; the round trip through QString
    // replaces them with U+FFFD, so the file holds valid UTF-8 only.
    const std::string converted = QString::fromUtf8(line.data(), qsizetype(line.size())).toStdString();
    // The extra 1 counts the terminator, so 259 bytes including the line feed still fit.
    if (converted.size() + 1 > MaxLineBytes) return;
    log::AppendLineLocked(path, converted);
}

}  // namespace qm
