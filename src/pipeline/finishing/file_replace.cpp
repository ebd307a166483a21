#include "pipeline/finishing/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qm {

bool CopyFileReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    QSaveFile out(target);  // writes a temporary file and renames it on commit
    if (!out.open(QIODevice::WriteOnly)) return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

}  // namespace qm
