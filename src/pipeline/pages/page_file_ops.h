#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace qm {

// The file operations the page list performs on page files. Replaceable, so that tests
// can make a delete or a rename fail where the test machine's permissions would not.
struct PageFileOps {
    std::function<bool(const QString&)> exists;
    std::function<bool(const QString&)> remove;
    std::function<bool(const QString& from, const QString& to)> rename;

    // The real file system.
    static PageFileOps Disk();
};

// Removes and moves page files all or nothing. Each file to remove is first renamed
// aside in its own folder; each move renames a file onto a name that was freed the
// same way. When any step fails, every step done so far is undone in reverse order and
// the files are as before. Commit then deletes the files set aside. Missing files are
// skipped: a page whose thumbnail was never made still deletes.
class FileTransaction {
public:
    explicit FileTransaction(PageFileOps ops) : ops_(std::move(ops)) {}
    ~FileTransaction();
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    // Sets `path` aside; false (the transaction is rolled back) when it cannot be moved.
    bool Remove(const QString& path);
    // Renames `from` to `to`, setting an existing `to` aside first; false (rolled back)
    // on failure. A missing `from` does nothing.
    bool Move(const QString& from, const QString& to);
    // Puts every file back where it was.
    void Rollback();
    // Deletes the files set aside; returns those that could not be deleted (they stay
    // under their hidden aside names and no longer count as page files).
    QStringList Commit();

    // The file whose step failed.
    const QString& FailedPath() const { return failed_; }

    // The hidden name a file is set aside under.
    static QString AsideName(const QString& path);

private:
    PageFileOps ops_;
    std::vector<std::pair<QString, QString>> done_;  // renames made, in order (from, to)
    QStringList aside_;                              // aside names to delete on commit
    QString failed_;
    bool finished_ = false;
};

}  // namespace qm
