#include "pipeline/pages/page_import.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/book_folders.h"
#include "library/paths/file_names.h"
#include "library/paths/file_thumbnail.h"
#include "library/paths/page_paths.h"

namespace qm {

QString ImportPageFiles(const QString& bookFolder, const QString& imageFile, int jpegQuality) {
    if (bookFolder.isEmpty() || !QFileInfo(imageFile).isFile()) return {};
    // Through the image codec: any supported format whatever its name, with its resolution.
    codec::CodecError error;
    const auto image =
        codec::ReadImageFile(QFile::encodeName(imageFile).toStdString(), error, {}, codec::TypeFrom::Content);
    if (!image) return {};
    std::vector<std::uint8_t> jpeg;
    if (!codec::EncodeImage(codec::ImageFileType::Jpeg, image->pixels, image->dpiX, image->dpiY,
                            std::clamp(jpegQuality, 1, 100), jpeg, error))
        return {};
    if (!CreateBookFolders(bookFolder)) return {};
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
    // The source and its processed copy are written together, whole or not at all.
    if (!WriteFilesAtomically({{QFile::encodeName(sourcePath).toStdString(), jpeg},
                               {QFile::encodeName(processed).toStdString(), jpeg}})) {
        QFile::remove(sourcePath);  // the reserved name
        return {};
    }
    MakeFileThumbnail(sourcePath);
    MakeFileThumbnail(processed);
    return sourcePath;
}

}  // namespace qm
