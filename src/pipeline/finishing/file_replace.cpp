#include "pipeline/finishing/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/atomic_file.h"

namespace qm {

bool CopyFileReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    // Every write and the sync are checked; only a complete copy replaces the target.
    return WriteFileAtomically(target, bytes);
}

}  // namespace qm
