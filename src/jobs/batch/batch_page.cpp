#include "jobs/batch/batch_page.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/codec/jpeg_codec.h"
#include "imaging/engine/vistrel.h"
#include "jobs/runner/job_request.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/page_colour_change.h"
#include "pipeline/finishing/page_rotation.h"
#include "pipeline/finishing/page_thumbnail.h"

namespace qm {
namespace {

struct Picture {
    cv::Mat pixels;
    int dpiX = 0, dpiY = 0;
    int quality = 0;  // a JPEG's own quality, 0 when unknown or not a JPEG
};

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::optional<QByteArray> ReadBytes(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

std::span<const std::uint8_t> Span(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), size_t(data.size())};
}

std::optional<Picture> DecodePicture(const QString& path, const QByteArray& data, QString& error) {
    codec::CodecError failure;
    const codec::ImageFileType type = codec::ImageTypeFromPath(Local(path));
    auto decoded = codec::DecodeImage(Span(data), type, Local(path), failure);
    if (!decoded) {
        error = QString::fromStdString(failure.text);
        return std::nullopt;
    }
    Picture picture{std::move(decoded->pixels), decoded->dpiX, decoded->dpiY, 0};
    if (type == codec::ImageFileType::Jpeg) picture.quality = codec::EstimateJpegQuality(Span(data));
    return picture;
}

std::optional<codec::ImageTurn> TurnOf(int operation) {
    switch (operation) {
    case RotateLeft90: return codec::ImageTurn::Left90;
    case RotateRight90: return codec::ImageTurn::Right90;
    case FlipUpsideDown: return codec::ImageTurn::UpsideDown;
    case FlipMirror: return codec::ImageTurn::Mirror;
    case Rotate180: return codec::ImageTurn::Half;
    default: return std::nullopt;
    }
}

// The colour job: the page's files are made again from its kept colour copies.
BatchPageOutcome ChangeColour(const BatchPage& page, const BatchSetup& setup) {
    PageColourChange change;
    change.bookFolder = setup.bookFolder;
    change.pagePath = page.path;
    change.currentCode = page.colourCode;
    change.newCode = setup.colourCode;
    change.thresholdSetting = setup.blackWhiteThreshold;
    change.dpiX = setup.dpiX;
    change.dpiY = setup.dpiY;
    change.addPageIndex = setup.addPageIndex;
    change.listRowCount = setup.listRowCount;
    BatchPageOutcome outcome;
    switch (ChangePageColourMode(change, &outcome.error)) {
    case ColourChangeResult::Unchanged: outcome.result = BatchPageResult::Unchanged; break;
    case ColourChangeResult::Changed:
    case ColourChangeResult::ThumbnailFailed: outcome.result = BatchPageResult::Changed; break;
    case ColourChangeResult::Failed: outcome.result = BatchPageResult::Failed; break;
    }
    return outcome;
}

// The rotate job: the halves and their kept colour copies, as the toolbar turns a page.
BatchPageOutcome Rotate(const BatchPage& page, const BatchSetup& setup) {
    const auto turn = TurnOf(setup.rotateOperation);
    if (!turn) return {BatchPageResult::Failed, QStringLiteral("unknown rotation %1").arg(setup.rotateOperation)};
    PageRotation rotation;
    rotation.bookFolder = setup.bookFolder;
    rotation.pagePath = page.path;
    rotation.turn = *turn;
    rotation.colourCode = page.colourCode;
    rotation.halvesOnly = true;
    rotation.addPageIndex = setup.addPageIndex;
    rotation.listRowCount = setup.listRowCount;
    BatchPageOutcome outcome;
    switch (RotatePageFiles(rotation, &outcome.error)) {
    case PageRotationResult::NoFiles: outcome.result = BatchPageResult::Unchanged; break;
    case PageRotationResult::Turned:
    case PageRotationResult::ThumbnailFailed: outcome.result = BatchPageResult::Changed; break;
    case PageRotationResult::Failed: outcome.result = BatchPageResult::Failed; break;
    }
    return outcome;
}

// One page file to replace and the thumbnail made from it.
struct NewFile {
    QString path;
    cv::Mat pixels;
    int dpiX = 0, dpiY = 0;
    int quality = 0;
    bool thumbnail = false;  // a half: its thumbnail follows the new picture
    std::vector<std::uint8_t> encoded;  // the new file's content, once encoded
};

class PageWork {
public:
    PageWork(const BatchPage& page, const BatchSetup& setup) : m_page(page), m_setup(setup) {}

    BatchPageOutcome Run() {
        BatchPageOutcome outcome;
        if (!Prepare(outcome)) return outcome;
        if (m_files.empty()) {
            outcome.result = BatchPageResult::Unchanged;
            return outcome;
        }
        if (!WritePageFiles(outcome.error)) {
            outcome.result = BatchPageResult::Failed;
            return outcome;
        }
        outcome.result = BatchPageResult::Changed;
        WriteThumbnails(outcome.error);
        return outcome;
    }

private:
    QString Processed(PageSide side) const { return PageProcessedPath(m_setup.bookFolder, m_page.path, side); }

    // Loads and edits every file of the page; false (with the reason) when one fails.
    bool Prepare(BatchPageOutcome& outcome) {
        QString& error = outcome.error;
        const bool ok = [&] {
            for (const auto& [path, shown] : HalvesToEdit()) {
                if (!QFileInfo(path).isFile()) continue;  // a page that was not split has no right half
                const auto data = ReadBytes(path, error);
                if (!data) return false;
                auto picture = DecodePicture(path, *data, error);
                if (!picture) return false;
                if (!EditHalf(path, std::move(*picture), shown, error)) return false;
            }
            return true;
        }();
        if (!ok) outcome.result = BatchPageResult::Failed;
        return ok;
    }

    // The processed halves (shown, with thumbnails), and for the crop also their kept
    // colour copies: a later colour change starts from those and must not undo the crop.
    std::vector<std::pair<QString, bool>> HalvesToEdit() const {
        std::vector<std::pair<QString, bool>> halves;
        for (const PageSide side : {PageSide::Left, PageSide::Right}) halves.emplace_back(Processed(side), true);
        if (m_setup.mode == JobModeBatchCrop)
            for (const PageSide side : {PageSide::Left, PageSide::Right})
                halves.emplace_back(PageSourceHalfPath(m_setup.bookFolder, m_page.path, side), false);
        return halves;
    }

    bool EditHalf(const QString& path, Picture picture, bool shown, QString& error) {
        cv::Mat edited;
        switch (m_setup.mode) {
        case JobModeBatchCrop:
            edited = CropPagePicture(picture.pixels, m_setup.cropKind, m_setup.margins);
            if (edited.empty()) return true;  // the margins leave nothing: the half stays
            break;
        case JobModeBatchAdjust: {
            const bool grey = picture.pixels.channels() == 1;
            if (grey) cv::cvtColor(picture.pixels, edited, cv::COLOR_GRAY2BGR);
            else edited = picture.pixels;
            const auto& [saturation, contrast, sharpness] = m_setup.tone;
            if (Vistrel_SaturaionContrastSharpen2(edited, saturation, contrast, sharpness) != 0) {
                error = QStringLiteral("cannot adjust %1").arg(path);
                return false;
            }
            // A grey or black-and-white page keeps one channel.
            if (grey) cv::cvtColor(edited, edited, cv::COLOR_BGR2GRAY);
            break;
        }
        default: error = QStringLiteral("not a batch job: %1").arg(m_setup.mode); return false;
        }
        m_files.push_back({path, edited, picture.dpiX, picture.dpiY, picture.quality, shown, {}});
        return true;
    }

    bool WritePageFiles(QString& error) {
        std::vector<PendingFile> pending;
        for (NewFile& file : m_files) {
            codec::CodecError failure;
            const int quality = file.quality > 0 ? file.quality : m_setup.jpegQuality;
            if (!codec::EncodeImage(codec::ImageTypeFromPath(Local(file.path)), file.pixels, file.dpiX, file.dpiY, quality,
                                    file.encoded, failure)) {
                error = QString::fromStdString(failure.text);
                return false;
            }
            pending.push_back({Local(file.path), file.encoded});
        }
        std::string failure;
        if (!WriteFilesAtomically(pending, &failure)) {
            error = QString::fromStdString(failure);
            return false;
        }
        return true;
    }

    // Thumbnails can always be made again from the page files: not synced, and a failure
    // does not undo the page.
    void WriteThumbnails(QString& error) {
        for (const NewFile& file : m_files) {
            if (!file.thumbnail) continue;
            const auto made = EncodePageThumbnailFrom(file.pixels, file.dpiX, file.dpiY, file.encoded, file.path,
                                                      m_page.colourCode, -1, m_setup.addPageIndex, m_setup.listRowCount);
            if (!made) {
                error = QStringLiteral("cannot encode the thumbnail of %1").arg(file.path);
                continue;
            }
            std::string failure;
            if (!WritePageThumbnail(m_setup.bookFolder, file.path, *made, &failure)) error = QString::fromStdString(failure);
        }
    }

    const BatchPage& m_page;
    const BatchSetup& m_setup;
    std::vector<NewFile> m_files;
};

}  // namespace

BatchPageOutcome ProcessBatchPage(const BatchPage& page, const BatchSetup& setup) {
    try {
        switch (setup.mode) {
        case JobModeBatchColour: return ChangeColour(page, setup);
        case JobModeBatchRotate: return Rotate(page, setup);
        default: return PageWork(page, setup).Run();
        }
    } catch (const std::exception& failure) {
        // Pages run on worker threads; one page's failure (an allocation, an OpenCV
        // assertion) must not end the others.
        return {BatchPageResult::Failed, QStringLiteral("%1: %2").arg(page.path, QString::fromUtf8(failure.what()))};
    }
}

}  // namespace qm
