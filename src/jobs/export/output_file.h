#pragma once

#include <QString>

namespace qm {

// An export's output under construction: written to a hidden temporary file beside the
// final one and renamed over it only when complete, so a cancelled or failed export
// never leaves a broken file under the final name. The temporary file is removed unless
// Commit succeeded.
class OutputFile {
public:
    explicit OutputFile(QString finalPath);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& FinalPath() const { return m_finalPath; }
    // Where to write; unique in the final file's folder.
    const QString& TempPath() const { return m_tempPath; }

    // Flushes the temporary file to disk and renames it to the final path (replacing
    // an existing file). False with `error` set when that failed.
    bool Commit(QString* error = nullptr);
    // Removes the temporary file now.
    void Discard();

private:
    QString m_finalPath;
    QString m_tempPath;
    bool m_committed = false;
};

// Writes `bytes` to `path` through an OutputFile.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace qm
