#include "pipeline/deskew/image_file_write.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

#include <opencv2/imgcodecs.hpp>

namespace qm {

bool WriteImageFileReplacing(const cv::Mat& image, const QString& path) {
    if (image.empty() || path.isEmpty()) return false;
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) return false;

    // The temporary name keeps the extension: the encoder is chosen by it.
    const QString suffix = target.suffix().isEmpty() ? QString() : "." + target.suffix();
    QTemporaryFile temp(target.absolutePath() + "/." + target.completeBaseName() + ".XXXXXX" + suffix);
    if (!temp.open()) return false;
    const QString temp_path = temp.fileName();
    temp.close();
    // A temporary file is private; the page gets the permissions of the file it replaces,
    // or those of an ordinary new file.
    temp.setPermissions(target.exists() ? QFile::permissions(path)
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    bool written = false;
    try {
        written = cv::imwrite(temp_path.toStdString(), image);
    } catch (const cv::Exception&) {
        written = false;
    }
    if (!written || QFileInfo(temp_path).size() == 0) return false;  // temp removes itself
    if (std::rename(QFile::encodeName(temp_path).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

}  // namespace qm
