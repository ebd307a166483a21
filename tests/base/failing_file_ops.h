#pragma once

// File operations that fail with a chosen error at the n-th call of one kind, and write
// at most a few bytes per call so a small file takes many writes (each one a point at
// which the disk can fill up).

#include <cerrno>
#include <cstddef>

#include "core/base/atomic_file.h"

namespace qm::testing {

enum class FileStep { Open, Write, Sync, Close, Rename, Link };

inline const char* FileStepName(FileStep step) {
    switch (step) {
    case FileStep::Open: return "open";
    case FileStep::Write: return "write";
    case FileStep::Sync: return "sync";
    case FileStep::Close: return "close";
    case FileStep::Rename: return "rename";
    case FileStep::Link: return "link";
    }
    return "?";
}

class FailingFileOps : public FileSystemOps {
public:
    FailingFileOps(FileStep step, int failAt, int error = ENOSPC, std::size_t maxWrite = 7)
        : step_(step), failAt_(failAt), error_(error), maxWrite_(maxWrite) {}

    int Open(const char* path, int flags, mode_t mode) override {
        return Fails(FileStep::Open) ? -1 : FileSystemOps::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override {
        ++writes;
        return Fails(FileStep::Write) ? -1 : FileSystemOps::Write(fd, data, size < maxWrite_ ? size : maxWrite_);
    }
    int Sync(int fd) override { return Fails(FileStep::Sync) ? -1 : FileSystemOps::Sync(fd); }
    int Close(int fd) override {
        // The descriptor is gone even when close reports an error, as on Linux.
        const int result = FileSystemOps::Close(fd);
        return Fails(FileStep::Close) ? -1 : result;
    }
    int Rename(const char* from, const char* to) override {
        return Fails(FileStep::Rename) ? -1 : FileSystemOps::Rename(from, to);
    }
    int Link(const char* from, const char* to) override {
        if (noLinks) {
            errno = EPERM;
            return -1;
        }
        return Fails(FileStep::Link) ? -1 : FileSystemOps::Link(from, to);
    }

    bool noLinks = false;  // as on a file system without hard links
    int writes = 0;    // write calls made
    bool failed = false;  // the chosen call came and failed

private:
    bool Fails(FileStep step) {
        if (step != step_ || ++calls_ != failAt_) return false;
        failed = true;
        errno = error_;
        return true;
    }

    FileStep step_;
    int failAt_;
    int error_;
    std::size_t maxWrite_;
    int calls_ = 0;
};

}  // namespace qm::testing
