#include "pipeline/pages/page_import.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <mutex>

#include "library/paths/book_folders.h"
#include "library/paths/file_names.h"
#include "library/paths/file_thumbnail.h"
#include "library/paths/page_paths.h"

namespace qm {

QString ImportPageFiles(const QString& bookFolder, const QString& imageFile, int jpegQuality) {
    if (bookFolder.isEmpty() || !QFileInfo(imageFile).isFile()) return {};
    cv::Mat image;
    try {
        image = cv::imread(QFile::encodeName(imageFile).toStdString(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return {};
    }
    if (image.empty() || !CreateBookFolders(bookFolder)) return {};
    // Capture names carry milliseconds; two imports in one millisecond must not share one.
    static std::mutex naming;
    QString sourcePath;
    {
        std::lock_guard lock(naming);
        const QString folder = JoinPath(bookFolder, QStringLiteral("Source"));
        do {
            sourcePath = NewCaptureFilePath(folder);
        } while (QFileInfo::exists(sourcePath));
        QFile reserve(sourcePath);
        if (!reserve.open(QIODevice::WriteOnly)) return {};
    }
    const QString processed = PageProcessedPath(bookFolder, sourcePath, PageSide::Left);
    const std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, std::clamp(jpegQuality, 1, 100)};
    bool ok = false;
    try {
        ok = cv::imwrite(QFile::encodeName(sourcePath).toStdString(), image, params);
    } catch (const cv::Exception&) {
        ok = false;
    }
    if (ok) {
        QFile::remove(processed);
        ok = QFile::copy(sourcePath, processed);
    }
    if (!ok) {
        QFile::remove(sourcePath);
        QFile::remove(processed);
        return {};
    }
    MakeFileThumbnail(sourcePath);
    MakeFileThumbnail(processed);
    return sourcePath;
}

}  // namespace qm
