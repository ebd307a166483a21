/*
 * Builds a file under a hidden temporary name and moves it to its final name as the last step. The
 * constructor picks the name, the caller writes and closes that file, and Commit syncs and renames
 * it. Without a successful Commit the destructor deletes what was written.
 */
#include "jobs/export/output_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

OutputFile::OutputFile(QString finalPath) : m_finalPath(std::move(finalPath)) {
    const QFileInfo info(m_finalPath);
    // For /a/out.pdf the name is /a/.out.pdf. followed by twelve hex digits and .part; staying in
    // one folder keeps the rename within one file system.
    m_tempPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".") +
                 QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
}

OutputFile::~OutputFile() {
    if (!m_committed) Discard();
}

bool OutputFile::Commit(QString* error) {
    const QByteArray temp = QFile::encodeName(m_tempPath);
    const QByteArray target = QFile::encodeName(m_finalPath);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QStringLiteral("the file was not written: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // Saved at once because close may overwrite errno.
    const int syncError = errno;
    ::close(fd);
    if (!synced) {
        if (error) *error = QStringLiteral("cannot be written to disk: ") + QString::fromLocal8Bit(std::strerror(syncError));
        return false;
    }
    if (std::rename(temp.constData(), target.constData()) != 0) {
        if (error) *error = QStringLiteral("cannot be renamed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_committed = true;
    return true;
}

void OutputFile::Discard() {
    if (!m_committed) QFile::remove(m_tempPath);
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    // Declared before the QFile, so on an early return the file is closed first and then deleted.
    OutputFile output(path);
    QFile file(output.TempPath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error) *error = file.errorString();
        return false;
    }
    file.close();
    return output.Commit(error);
}

}  // namespace qm
