/*
 * Reads and writes whole files for tests; a failed write returns false, while a failed read looks
 * the same as an empty file.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qm::test {

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace qm::test
