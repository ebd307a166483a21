#include "jobs/batch/batch_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/codec/jpeg_codec.h"
#include "imaging/codec/jpeg_transform.h"
#include "imaging/engine/vistrel.h"
#include "jobs/runner/job_request.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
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

std::optional<Picture> LoadPicture(const QString& path, QString& error) {
    const auto data = ReadBytes(path, error);
    return data ? DecodePicture(path, *data, error) : std::nullopt;
}

codec::JpegTurn TurnOf(int operation) {
    switch (operation) {
    case RotateLeft90: return codec::JpegTurn::Left90;
    case RotateRight90: return codec::JpegTurn::Right90;
    case FlipUpsideDown: return codec::JpegTurn::UpsideDown;
    case FlipMirror: return codec::JpegTurn::Mirror;
    default: return codec::JpegTurn::Half;
    }
}

// One page file to replace and the thumbnail made from it.
struct NewFile {
    QString path;
    cv::Mat pixels;  // empty when the file was turned without decoding it
    int dpiX = 0, dpiY = 0;
    int quality = 0;
    bool thumbnail = false;  // a half: its thumbnail follows the new picture
    std::vector<std::uint8_t> encoded;  // the new file's content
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
            if (m_setup.mode == JobModeBatchColour) return PrepareColour(error);
            for (const auto& [path, shown] : HalvesToEdit()) {
                if (!QFileInfo(path).isFile()) continue;  // a page that was not split has no right half
                const auto data = ReadBytes(path, error);
                if (!data) return false;
                if (m_setup.mode == JobModeBatchRotate && TurnLosslessly(path, *data, shown)) continue;
                auto picture = DecodePicture(path, *data, error);
                if (!picture) return false;
                if (!EditHalf(path, std::move(*picture), shown, error)) return false;
            }
            return true;
        }();
        if (!ok) outcome.result = BatchPageResult::Failed;
        return ok;
    }

    // The processed halves (shown, with thumbnails), and for rotate and crop also their
    // kept colour copies: a later colour change starts from those and must not undo the
    // turn or the crop.
    std::vector<std::pair<QString, bool>> HalvesToEdit() const {
        std::vector<std::pair<QString, bool>> halves;
        for (const PageSide side : {PageSide::Left, PageSide::Right}) halves.emplace_back(Processed(side), true);
        if (m_setup.mode == JobModeBatchRotate || m_setup.mode == JobModeBatchCrop)
            for (const PageSide side : {PageSide::Left, PageSide::Right})
                halves.emplace_back(PageSourceHalfPath(m_setup.bookFolder, m_page.path, side), false);
        return halves;
    }

    // The colour job starts from the kept colour copies, so changing the mode again and
    // again never degrades the page.
    bool PrepareColour(QString& error) {
        if (m_page.colourCode == m_setup.colourCode) return true;
        const std::pair<QString, PageSide> copies[] = {
            {PageSourceHalfPath(m_setup.bookFolder, m_page.path, PageSide::Left), PageSide::Left},
            {PageSourceHalfPath(m_setup.bookFolder, m_page.path, PageSide::Right), PageSide::Right},
            {PageSourcePath(m_setup.bookFolder, m_page.path), PageSide::Whole},
        };
        const int threshold = BlackWhiteThresholdFromSetting(m_setup.blackWhiteThreshold);
        for (const auto& [source, side] : copies) {
            // A processed file without its kept copy stays as it is.
            if (!QFileInfo(source).isFile()) continue;
            auto picture = LoadPicture(source, error);
            if (!picture) return false;
            cv::Mat converted;
            if (ConvertColourImage(picture->pixels, m_setup.colourCode, threshold, converted) != 0) {
                error = QStringLiteral("cannot convert %1 to colour code %2").arg(source).arg(m_setup.colourCode);
                return false;
            }
            const bool stamp = !(m_setup.dpiX == 96 && m_setup.dpiY == 96);
            m_files.push_back({Processed(side), converted, stamp ? m_setup.dpiX : picture->dpiX,
                               stamp ? m_setup.dpiY : picture->dpiY, picture->quality, side != PageSide::Whole, {}});
        }
        return true;
    }

    // A JPEG half is turned without decoding it (faster, and no loss however often a
    // page is turned). False when that is not possible; the caller decodes instead.
    bool TurnLosslessly(const QString& path, const QByteArray& data, bool shown) {
        if (codec::ImageTypeFromPath(Local(path)) != codec::ImageFileType::Jpeg) return false;
        const int operation = m_setup.rotateOperation;
        if (operation < RotateLeft90 || operation > Rotate180) return false;
        std::string failure;
        auto turned = codec::TurnJpeg(Span(data), TurnOf(operation), failure);
        if (!turned) return false;
        codec::CodecError error;
        const auto header = codec::DecodeImage(*turned, codec::ImageFileType::Jpeg, Local(path), error,
                                               codec::DecodeOptions{.minLongSide = kPageThumbnailSide});
        if (!header) return false;
        int dpiX = header->dpiX, dpiY = header->dpiY;
        const bool quarter = operation == RotateLeft90 || operation == RotateRight90;
        // The printed size turns with the picture.
        if (quarter && dpiX > 0 && dpiY > 0 && dpiX != dpiY) {
            std::swap(dpiX, dpiY);
            if (!codec::SetJpegDensity(*turned, dpiX, dpiY)) return false;
        }
        m_files.push_back({path, header->pixels, dpiX, dpiY, 0, shown, std::move(*turned)});
        return true;
    }

    bool EditHalf(const QString& path, Picture picture, bool shown, QString& error) {
        cv::Mat edited;
        int dpiX = picture.dpiX, dpiY = picture.dpiY;
        switch (m_setup.mode) {
        case JobModeBatchRotate:
            edited = RotatePagePicture(picture.pixels, m_setup.rotateOperation);
            if (edited.empty()) {
                error = QStringLiteral("unknown rotation %1").arg(m_setup.rotateOperation);
                return false;
            }
            if (edited.cols != picture.pixels.cols) std::swap(dpiX, dpiY);
            break;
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
        m_files.push_back({path, edited, dpiX, dpiY, picture.quality, shown, {}});
        return true;
    }

    bool WritePageFiles(QString& error) {
        std::vector<PendingFile> pending;
        for (NewFile& file : m_files) {
            codec::CodecError failure;
            const int quality = file.quality > 0 ? file.quality : m_setup.jpegQuality;
            if (file.encoded.empty() &&
                !codec::EncodeImage(codec::ImageTypeFromPath(Local(file.path)), file.pixels, file.dpiX, file.dpiY, quality,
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
            const QString target = PageThumbnailFilePath(m_setup.bookFolder, file.path);
            QDir().mkpath(QFileInfo(target).absolutePath());
            const int code = m_setup.mode == JobModeBatchColour ? m_setup.colourCode : m_page.colourCode;
            // A grey page is its own thumbnail.
            if (code == ClrMode_gray) {
                std::string failure;
                if (!WriteFileAtomically(Local(target), file.encoded, &failure, AtomicWriteOptions{.sync = false}))
                    error = QString::fromStdString(failure);
                continue;
            }
            const cv::Mat thumbnail = PageThumbnailImage(file.pixels, code, -1, m_setup.addPageIndex, m_setup.listRowCount);
            codec::CodecError failure;
            if (!codec::WriteImageFile(Local(target), thumbnail, file.dpiX, file.dpiY, m_setup.jpegQuality, failure,
                                       AtomicWriteOptions{.sync = false}))
                error = QString::fromStdString(failure.text);
        }
    }

    const BatchPage& m_page;
    const BatchSetup& m_setup;
    std::vector<NewFile> m_files;
};

}  // namespace

BatchPageOutcome ProcessBatchPage(const BatchPage& page, const BatchSetup& setup) {
    try {
        return PageWork(page, setup).Run();
    } catch (const std::exception& failure) {
        // Pages run on worker threads; one page's failure (an allocation, an OpenCV
        // assertion) must not end the others.
        return {BatchPageResult::Failed, QStringLiteral("%1: %2").arg(page.path, QString::fromUtf8(failure.what()))};
    }
}

}  // namespace qm
