#include "core/base/atomic_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

namespace qm {

int FileSystemOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystemOps::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileSystemOps::Sync(int fd) { return ::fsync(fd); }
int FileSystemOps::Close(int fd) { return ::close(fd); }
int FileSystemOps::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystemOps::Link(const char* from, const char* to) { return ::link(from, to); }
int FileSystemOps::Unlink(const char* path) { return ::unlink(path); }

namespace {

FileSystemOps& SystemOps() {
    static FileSystemOps ops;
    return ops;
}

std::atomic<FileSystemOps*> g_ops{nullptr};

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.TAG-XXXXXX" beside the target: hidden, and never a name the program lists.
std::string SiblingName(const std::string& target, const char* tag) {
    thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kDigits[random() % (sizeof kDigits - 1)];
    const std::string folder = FolderOf(target);
    // Long names are shortened so the sibling stays within the 255 bytes a name may have.
    const std::string name = NameOf(target).substr(0, 200);
    return (folder == "/" ? "" : folder) + "/." + name + "." + tag + "-" + suffix;
}

std::string Reason(const std::string& path, int error, const char* step) {
    return "cannot write " + path + ": " + std::strerror(error) + " (while " + step + ")";
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Makes the renames in the folder last (best effort: the new file is already in place).
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A temporary file beside its target, written but possibly still open.
struct Temporary {
    std::string path;
    int fd = -1;
};

// Writes `bytes` to a new temporary file beside `target` and leaves it open, so a group of
// files can be synced together; on failure the file is closed and removed again. The
// file takes the permissions of the file it will replace.
bool WriteTemporaryOpen(FileSystemOps& ops, const std::string& target, std::span<const std::uint8_t> bytes,
                        Temporary& temp, std::string& reason) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp.path = SiblingName(target, "tmp");
        fd = ops.Open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        temp.path.clear();
        reason = Reason(target, errno, "creating the temporary file");
        return false;
    }
    struct stat previous {};
    if (::stat(target.c_str(), &previous) == 0) ::fchmod(fd, previous.st_mode & 07777);

    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ops.Write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that makes no progress never will.
            const int code = written == 0 ? ENOSPC : errno;
            ops.Close(fd);
            ops.Unlink(temp.path.c_str());
            temp.path.clear();
            reason = Reason(target, code, "writing");
            return false;
        }
        data += written;
        left -= std::size_t(written);
    }
    temp.fd = fd;
    return true;
}

// Syncs (when asked) and closes an open temporary file; on failure removes it.
bool FinishTemporary(FileSystemOps& ops, const std::string& target, bool sync, Temporary& temp, std::string& reason) {
    const char* step = nullptr;
    int code = 0;
    if (sync && ops.Sync(temp.fd) != 0) {
        step = "syncing to disk";
        code = errno;
        ops.Close(temp.fd);
    } else if (ops.Close(temp.fd) != 0) {
        step = "closing";
        code = errno;
    }
    temp.fd = -1;
    if (!step) return true;
    ops.Unlink(temp.path.c_str());
    temp.path.clear();
    reason = Reason(target, code, step);
    return false;
}

// Writes `bytes` to a new temporary file beside `target`: complete, synced and closed,
// or removed again.
bool WriteTemporary(FileSystemOps& ops, const std::string& target, std::span<const std::uint8_t> bytes,
                    const AtomicWriteOptions& options, std::string& path, std::string& reason) {
    Temporary temp;
    const bool written =
        WriteTemporaryOpen(ops, target, bytes, temp, reason) && FinishTemporary(ops, target, options.sync, temp, reason);
    path = temp.path;
    return written;
}

// What tells two paths apart as files: device and inode for a file that exists (hard
// links and "./" forms included), the normalised absolute path for one to be created.
std::string FileKey(const std::string& resolved) {
    struct stat info {};
    if (::stat(resolved.c_str(), &info) == 0)
        return "inode:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(resolved, ec);
    const auto canonical = std::filesystem::weakly_canonical(absolute, ec);
    return "path:" + (ec ? absolute.lexically_normal().string() : canonical.string());
}

}  // namespace

FileSystemOps& ActiveFileSystemOps() {
    FileSystemOps* ops = g_ops.load();
    return ops ? *ops : SystemOps();
}

ScopedFileSystemOps::ScopedFileSystemOps(FileSystemOps& ops) : previous_(g_ops.exchange(&ops)) {}
ScopedFileSystemOps::~ScopedFileSystemOps() { g_ops.store(previous_); }

std::string ResolveLinkTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {  // the system's own limit on link chains
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(std::size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || std::size_t(length) >= target.size()) return current;
        target.resize(std::size_t(length));
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    return current;
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error,
                         AtomicWriteOptions options) {
    if (path.empty()) {
        SetError(error, "cannot write a file without a name");
        return false;
    }
    FileSystemOps& ops = ActiveFileSystemOps();
    const std::string target = ResolveLinkTarget(path);
    std::string temp, reason;
    if (!WriteTemporary(ops, target, bytes, options, temp, reason)) {
        SetError(error, reason);
        return false;
    }
    if (ops.Rename(temp.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ops.Unlink(temp.c_str());
        SetError(error, Reason(target, code, "renaming the complete file into place"));
        return false;
    }
    if (options.sync) SyncFolder(FolderOf(target));
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error, AtomicWriteOptions options) {
    std::string reason;
    const bool ok = WriteFileAtomically(
        QFile::encodeName(path).toStdString(),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
        &reason, options);
    if (!ok && error) *error = QString::fromLocal8Bit(reason.c_str());
    return ok;
}

bool WriteFilesAtomically(const std::vector<PendingFile>& files, std::string* error, AtomicWriteOptions options) {
    FileSystemOps& ops = ActiveFileSystemOps();
    struct Slot {
        std::string target, temp, backup;
        bool existed = false;
        bool linked = false;   // backup is a second link to the old file, which stays in place
        bool replaced = false;
    };
    std::vector<Slot> entries(files.size());
    std::set<std::string> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].path.empty()) {
            SetError(error, "cannot write a file without a name");
            return false;
        }
        entries[i].target = ResolveLinkTarget(files[i].path);
        // A folder where the file belongs is never moved aside for it.
        struct stat info {};
        if (::stat(entries[i].target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            SetError(error, Reason(files[i].path, EISDIR, "checking the target"));
            return false;
        }
        if (!seen.insert(FileKey(entries[i].target)).second) {
            SetError(error, "cannot write " + files[i].path + ": two of the files are the same file");
            return false;
        }
    }
    auto removeTemps = [&] {
        for (const Slot& s : entries)
            if (!s.temp.empty()) ops.Unlink(s.temp.c_str());
    };
    // Every file is written before any is synced: the kernel then writes them out together
    // and the journal commits them in one transaction, instead of one disk flush per file.
    std::vector<Temporary> temps(files.size());
    auto abandonTemps = [&](const std::string& reason) {
        for (Temporary& t : temps) {
            if (t.fd >= 0) ops.Close(t.fd);
            if (!t.path.empty()) ops.Unlink(t.path.c_str());
        }
        SetError(error, reason);
        return false;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string reason;
        if (!WriteTemporaryOpen(ops, entries[i].target, files[i].bytes, temps[i], reason)) return abandonTemps(reason);
    }
    if (options.sync)
        for (const Temporary& t : temps) ::sync_file_range(t.fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: start all
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string reason;
        if (!FinishTemporary(ops, entries[i].target, options.sync, temps[i], reason)) return abandonTemps(reason);
        entries[i].temp = temps[i].path;
    }

    // Puts every target back as it was; says which could not be restored.
    auto rollBack = [&](std::string reason) {
        for (Slot& s : entries) {
            if (s.existed && s.backup.empty()) continue;
            if (s.existed && (s.replaced || !s.linked)) {
                if (ops.Rename(s.backup.c_str(), s.target.c_str()) != 0)
                    reason += "; the previous " + s.target + " is kept as " + s.backup;
            } else if (s.existed) {
                ops.Unlink(s.backup.c_str());
            } else if (s.replaced) {
                ops.Unlink(s.target.c_str());
            }
        }
        removeTemps();
        SetError(error, reason);
        return false;
    };

    // Keep the old files reachable under a second name before anything is replaced.
    for (Slot& s : entries) {
        struct stat info {};
        s.existed = ::lstat(s.target.c_str(), &info) == 0;
        if (!s.existed) continue;
        bool kept = false;
        int code = EEXIST;
        for (int attempt = 0; attempt < 100 && !kept; ++attempt) {
            s.backup = SiblingName(s.target, "old");
            if (ops.Link(s.target.c_str(), s.backup.c_str()) == 0) {
                s.linked = kept = true;
            } else if (errno != EEXIST) {
                // No hard links here (some network and FAT file systems): move the old file aside.
                kept = ops.Rename(s.target.c_str(), s.backup.c_str()) == 0;
                code = errno;
                if (!kept) break;
            }
        }
        if (!kept) {
            s.backup.clear();
            return rollBack(Reason(s.target, code, "keeping the previous file"));
        }
    }
    for (Slot& s : entries) {
        if (ops.Rename(s.temp.c_str(), s.target.c_str()) != 0)
            return rollBack(Reason(s.target, errno, "renaming the complete file into place"));
        s.temp.clear();
        s.replaced = true;
    }
    for (const Slot& s : entries)
        if (!s.backup.empty()) ops.Unlink(s.backup.c_str());
    if (options.sync) {
        std::set<std::string> folders;
        for (const Slot& s : entries) folders.insert(FolderOf(s.target));
        for (const std::string& folder : folders) SyncFolder(folder);
    }
    return true;
}

}  // namespace qm
