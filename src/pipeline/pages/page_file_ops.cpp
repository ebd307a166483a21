/*
 * Makes a group of file deletions and renames reversible until Commit. Remove and Move perform
 * their renames at once and record them in done_; Rollback replays that list backwards, and Commit
 * deletes what was set aside. A false result means the rollback has already run, so the caller
 * must stop using the transaction.
 */
#include "pipeline/pages/page_file_ops.h"

#include <QFile>
#include <QFileInfo>

namespace qm {

PageFileOps PageFileOps::Disk() {
    PageFileOps ops;
    ops.exists = [](const QString& path) { return QFileInfo::exists(path); };
    ops.remove = [](const QString& path) { return QFile::remove(path); };
    ops.rename = [](const QString& from, const QString& to) { return QFile::rename(from, to); };
    return ops;
}

FileTransaction::~FileTransaction() {
    if (!finished_) Rollback();
}

// "/b/a_left.jpg" becomes "/b/.a_left.jpg.deleting". Staying in the same folder keeps the step a
// plain rename.
QString FileTransaction::AsideName(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".deleting");
}

bool FileTransaction::Remove(const QString& path) {
    if (path.isEmpty() || !ops_.exists(path)) return true;
    const QString aside = AsideName(path);
    // QFile::rename does not overwrite, so a leftover under the aside name would block the rename
    // below.
    if (ops_.exists(aside)) ops_.remove(aside);  // left over from an interrupted delete
    if (!ops_.rename(path, aside)) {
        failed_ = path;
        Rollback();
        return false;
    }
    done_.emplace_back(path, aside);
    aside_ << aside;
    return true;
}

bool FileTransaction::Move(const QString& from, const QString& to) {
    if (from.isEmpty() || to.isEmpty() || !ops_.exists(from)) return true;
    if (ops_.exists(to) && !Remove(to)) return false;
    if (!ops_.rename(from, to)) {
        failed_ = from;
        Rollback();
        return false;
    }
    done_.emplace_back(from, to);
    return true;
}

void FileTransaction::Rollback() {
    // Reverse order matters: after Remove(L) and Move(R, L), L must go back to R before the
    // set-aside file can take the name L again.
    for (auto step = done_.rbegin(); step != done_.rend(); ++step) ops_.rename(step->second, step->first);
    done_.clear();
    aside_.clear();
    finished_ = true;
}

QStringList FileTransaction::Commit() {
    QStringList left;
    for (const QString& aside : aside_)
        if (!ops_.remove(aside)) left << aside;
    done_.clear();
    aside_.clear();
    finished_ = true;
    return left;
}

}  // namespace qm
