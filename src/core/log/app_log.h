#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace qm {

// The application log "quillmere.log": coarse steps of capture, flattening, deskewing,
// colour commands, jobs and the hardware key, written only when the setting `Log` is on.
//
// Each line is "[tag]" (when a tag is set), then
// "[ProcessID:%d][ThreadID:%d][MM-DD hh:mm:ss_mmm]", then the formatted text and a line
// feed. A line is appended whole under an advisory lock shared by every writer process,
// opening and closing the file each time. A line longer than MaxLineBytes after
// conversion to UTF-8 (line feed and terminator included) is not written. Every failure
// is silent. Any thread may call Write.
class AppLog {
public:
    static constexpr std::size_t MaxLineBytes = 260;

    // The program's one log, configured by the main window after the settings load.
    static AppLog& Global();

    // Called once with the setting `Log` (on when not 0).
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // Only when enabled: stores the path; a relative path is taken inside the writable
    // program folder (qm::WritablePath).
    void SetFile(const QString& path);
    QString File() const;

    // When not empty, every line starts with it in brackets.
    void SetTag(const QString& tag);

    // Appends one line built from a printf-style format; returns at once when disabled.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::atomic<bool> m_enabled{false};
    mutable std::mutex m_mutex;  // guards the two texts below
    std::string m_path;          // UTF-8, empty until set
    std::string m_tag;           // UTF-8
};

}  // namespace qm
