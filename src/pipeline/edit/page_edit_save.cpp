/*
 * Encodes an edited picture over an existing page file and then makes its thumbnail.
 * SavePageEditFile checks the view number, EditTargetPath turns it into a path, and SaveEditedFile
 * does the rest: checks, resolution, encoding, write, thumbnail. Encoding is finished in memory
 * before the write starts, so an encoder failure leaves the old page as it was.
 */
#include "pipeline/edit/page_edit_save.h"

#include <QFile>
#include <QFileInfo>

#include <tuple>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/codec/image_format.h"
#include "library/paths/file_thumbnail.h"
#include "library/paths/page_paths.h"

namespace qm {
namespace {

// The resolution the file records now (0, 0 when unreadable or none).
std::pair<int, int> RecordedDpi(const std::string& path, codec::ImageFileType type) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {0, 0};
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    codec::ImageHeader header;
    std::string reason;
    // A type recognised from the bytes wins over the one passed in, which is only the fallback for
    // content that is not recognised.
    const codec::ImageFileType actual = codec::ImageTypeFromContent({data, std::size_t(bytes.size())});
    if (!codec::ReadImageHeader(actual != codec::ImageFileType::Unknown ? actual : type,
                                {data, std::size_t(bytes.size())}, header, reason))
        return {0, 0};
    return {header.dpiX, header.dpiY};
}

}  // namespace

QString EditTargetPath(int view, const QString& bookFolder, const QString& pagePath) {
    switch (view) {
    case 0: return PageSourcePath(bookFolder, pagePath);
    case 1: return PageProcessedPath(bookFolder, pagePath, PageSide::Left);
    case 2: return PageProcessedPath(bookFolder, pagePath, PageSide::Right);
    default: return {};
    }
}

EditSaveOutcome SaveEditedFile(const QString& target, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality) {
    EditSaveOutcome outcome;
    // Set before the checks, so that every return below names the target, failures included.
    outcome.path = target;
    // Tested before the target, so an empty picture gives NoImage even when the page file is gone
    // too.
    if (image.empty()) {
        outcome.result = EditSaveResult::NoImage;
        outcome.error = QStringLiteral("There is no edited picture to save.");
        return outcome;
    }
    // A page whose file went away while it was being edited is not written anew: its
    // record may be gone too, and a file in its place would be an orphan.
    if (target.isEmpty() || !QFileInfo(target).isFile()) {
        outcome.result = EditSaveResult::PageMissing;
        outcome.error = QStringLiteral("The page file %1 no longer exists; the edit was not saved.").arg(target);
        return outcome;
    }
    const std::string path = QFile::encodeName(target).toStdString();
    const codec::ImageFileType type = codec::ImageTypeFromPath(path);
    if (type == codec::ImageFileType::Unknown) {
        outcome.result = EditSaveResult::WriteFailed;
        outcome.error = QStringLiteral("%1: the file type is not one the program writes.").arg(target);
        return outcome;
    }
    // One missing value is enough to take both from the file: a call with 300 and 0 uses the
    // recorded pair and drops the 300. This must come before the write below, which replaces the
    // file that holds the record.
    if (dpiX <= 0 || dpiY <= 0) std::tie(dpiX, dpiY) = RecordedDpi(path, type);

    std::vector<std::uint8_t> bytes;
    codec::CodecError error;
    std::string writeError;
    if (!codec::EncodeImage(type, image, dpiX, dpiY, jpegQuality, bytes, error)) {
        outcome.result = EditSaveResult::WriteFailed;
        outcome.error = QString::fromStdString(error.text);
        return outcome;
    }
    if (!WriteFileAtomically(path, bytes, &writeError)) {
        outcome.result = EditSaveResult::WriteFailed;
        outcome.error = QString::fromStdString(writeError);
        return outcome;
    }
    outcome.result = EditSaveResult::Saved;
    // From the picture in hand: reading the page back would decode it once more.
    outcome.thumbnailMade = MakeFileThumbnailFrom(target, image, dpiX, dpiY);
    return outcome;
}

EditSaveOutcome SavePageEditFile(int view, const QString& bookFolder, const QString& pagePath, const cv::Mat& image,
                                 int dpiX, int dpiY, int jpegQuality) {
    // EditTargetPath gives an empty path for such a view, and SaveEditedFile would report that as
    // PageMissing. Checking here lets the caller tell a wrong view from a deleted page.
    if (view < 0 || view > 2) {
        EditSaveOutcome outcome;
        outcome.result = EditSaveResult::BadView;
        outcome.error = QStringLiteral("No view is selected.");
        return outcome;
    }
    return SaveEditedFile(EditTargetPath(view, bookFolder, pagePath), image, dpiX, dpiY, jpegQuality);
}

}  // namespace qm
