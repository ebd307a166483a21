#pragma once

// Replacing files whole or not at all. The new content goes to a temporary file in the
// target's folder; every write, the sync to disk and the close are checked, and only a
// complete file is renamed over the target. On any failure the previous file is left
// byte for byte as it was, the temporary file is removed and the reason is returned.
//
// A target that is a symbolic link is resolved first: the file it points to is
// replaced and the link stays a link.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QString;
class QByteArray;

namespace qm {

// The system calls the writes go through. Tests install their own (ScopedFileSystemOps)
// to make any one call fail; each returns -1 with errno set on failure, as the system does.
class FileSystemOps {
public:
    virtual ~FileSystemOps() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Link(const char* from, const char* to);
    virtual int Unlink(const char* path);
};

// The operations in use: the system's unless a test has installed others.
FileSystemOps& ActiveFileSystemOps();

// Installs `ops` for every atomic write in the process while it lives (tests only; not
// for use while other threads write files).
class ScopedFileSystemOps {
public:
    explicit ScopedFileSystemOps(FileSystemOps& ops);
    ~ScopedFileSystemOps();
    ScopedFileSystemOps(const ScopedFileSystemOps&) = delete;
    ScopedFileSystemOps& operator=(const ScopedFileSystemOps&) = delete;

private:
    FileSystemOps* previous_;
};

struct AtomicWriteOptions {
    // Sync the file to disk before it replaces the old one. Only files that can always be
    // made again (thumbnails) skip it.
    bool sync = true;
};

// Replaces `path` (UTF-8 / local 8-bit file name) with `bytes`. False with `error` set
// ("cannot write PATH: REASON (while STEP)") when the file was not replaced.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                         AtomicWriteOptions options = {});
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         AtomicWriteOptions options = {});

// Several files all or nothing: every file is written to its temporary file first; only
// when all are complete are they renamed into place. When a rename fails, the files
// already replaced get their previous content back (kept as hard links, or renamed aside
// where the file system has no links) and targets that did not exist are removed again,
// so every target is as it was before the call.
struct PendingFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};
bool WriteFilesAtomically(const std::vector<PendingFile>& files, std::string* error = nullptr,
                          AtomicWriteOptions options = {});

// The file a path names after following symbolic links (the path itself when it is no
// link; the link's target when that does not exist yet). Relative link targets are taken
// from the link's folder.
std::string ResolveLinkTarget(const std::string& path);

}  // namespace qm
