#include "pipeline/finishing/page_colour_change.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "imaging/codec/image_codec.h"
#include "imaging/codec/jpeg_codec.h"
#include "imaging/engine/entry_guard.h"
#include "imaging/log/qm_log.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/page_thumbnail.h"

namespace qm {
namespace {

constexpr const char* kStep = "ChangePageColourMode";
// Settings of 96 x 96 leave the resolution the file records.
constexpr int kUnstampedDpi = 96;
// Used for formats other than JPEG and when the quality estimate is not positive.
constexpr int kFallbackQuality = 90;

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A processed file made anew, and the picture it was encoded from (empty when the file
// is its kept copy as it is).
struct NewPageFile {
    PendingFile file;
    PageSide side = PageSide::Whole;
    cv::Mat picture;
    int dpiX = 0, dpiY = 0;
};

class ColourChangeWork {
public:
    // The threshold passes two rules: a setting of 40 stays 40 and then becomes 41, while 0
    // becomes 51 and stays so.
    explicit ColourChangeWork(const PageColourChange& change) : change_(change) {
        ColourModeConverter converter;
        converter.SetThreshold(BlackWhiteThresholdFromSetting(change.thresholdSetting));
        threshold_ = converter.Threshold();
    }

    ColourChangeResult Run() {
        if (change_.currentCode == change_.newCode) return ColourChangeResult::Unchanged;
        const QString& book = change_.bookFolder;
        const QString& page = change_.pagePath;
        const std::pair<QString, PageSide> copies[] = {
            {PageSourceHalfPath(book, page, PageSide::Left), PageSide::Left},
            {PageSourceHalfPath(book, page, PageSide::Right), PageSide::Right},
            {PageSourcePath(book, page), PageSide::Whole},
        };
        std::vector<NewPageFile> made;
        for (const auto& [source, side] : copies) {
            // A processed file without its kept copy stays as it is rather than deleted.
            if (!QFileInfo(source).isFile()) continue;
            NewPageFile file{{Local(PageProcessedPath(book, page, side)), {}}, side, {}, 0, 0};
            if (!MakePageFile(source, file)) return Fail();
            made.push_back(std::move(file));
        }
        // The files are lent to the group write and taken back for the thumbnails.
        std::vector<PendingFile> files;
        for (NewPageFile& file : made) files.push_back(std::move(file.file));
        std::string reason;
        if (!WriteFilesAtomically(files, &reason)) return Fail(QString::fromStdString(reason));
        for (size_t i = 0; i < made.size(); ++i) made[i].file = std::move(files[i]);
        return WriteThumbnails(made) ? ColourChangeResult::Changed : ColourChangeResult::ThumbnailFailed;
    }

    const QString& Error() const { return error_; }

private:
    // An empty reason leaves error_ as it was. The text is logged either way.
    ColourChangeResult Fail(const QString& reason = {}) {
        if (!reason.isEmpty()) error_ = reason;
        qmWriteInfo(2, "(%s) %s", kStep, error_.toUtf8().constData());
        return ColourChangeResult::Failed;
    }

    // The new content of a processed file, made from its kept copy in memory.
    bool MakePageFile(const QString& source, NewPageFile& made) {
        std::vector<std::uint8_t>& out = made.file.bytes;
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            error_ = QStringLiteral("cannot read %1: %2").arg(source, file.errorString());
            return false;
        }
        const QByteArray data = file.readAll();
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                  size_t(data.size()));
        const codec::ImageFileType type = codec::ImageTypeFromPath(Local(source));
        const bool stamp = !(change_.dpiX == kUnstampedDpi && change_.dpiY == kUnstampedDpi);
        // Back to colour is the kept copy itself: no generation is lost to encoding.
        if (change_.newCode == ClrMode_clr) {
            out.assign(bytes.begin(), bytes.end());
            if (!stamp || StampEncoded(type, out)) return true;
        }
        codec::CodecError failure;
        // Grey and black and white are made from the grey alone.
        const codec::DecodeOptions options{.luma = change_.newCode == ClrMode_gray || change_.newCode == ClrMode_bw};
        const auto decoded = codec::DecodeImage(bytes, type, Local(source), failure, options);
        if (!decoded) {
            error_ = QString::fromStdString(failure.text);
            return false;
        }
        cv::Mat converted;
        if (ConvertColourImage(decoded->pixels, change_.newCode, threshold_, converted) != 0) {
            error_ = QStringLiteral("cannot convert %1 to colour code %2").arg(source).arg(change_.newCode);
            return false;
        }
        // A JPEG is written at the quality its kept copy was written with.
        const int own = type == codec::ImageFileType::Jpeg ? codec::EstimateJpegQuality(bytes) : 0;
        const int dpiX = stamp ? change_.dpiX : decoded->dpiX;
        const int dpiY = stamp ? change_.dpiY : decoded->dpiY;
        if (!codec::EncodeImage(type, converted, dpiX, dpiY, own > 0 ? own : kFallbackQuality, out, failure)) {
            error_ = QString::fromStdString(failure.text);
            return false;
        }
        made.picture = std::move(converted);
        made.dpiX = dpiX;
        made.dpiY = dpiY;
        return true;
    }

    // Sets the resolution in encoded data where its format has a place for it.
    bool StampEncoded(codec::ImageFileType type, std::vector<std::uint8_t>& data) const {
        // False here is not an error in itself: it sends MakePageFile down the re-encoding path.
        switch (type) {
        case codec::ImageFileType::Jpeg: return codec::SetJpegDensity(data, change_.dpiX, change_.dpiY);
        case codec::ImageFileType::Png: return codec::SetPngDensity(data, change_.dpiX, change_.dpiY);
        case codec::ImageFileType::Bmp: return codec::SetBmpDensity(data, change_.dpiX, change_.dpiY);
        default: return false;
        }
    }

    // Thumbnails can be made again from the page files: a failure does not undo the page.
    // The halves made anew give theirs from the picture in hand; a half that is its kept
    // copy, or kept as it was (no copy), is read from its content.
    bool WriteThumbnails(const std::vector<NewPageFile>& made) {
        bool written = true;
        for (const PageSide side : {PageSide::Left, PageSide::Right}) {
            const QString processed = PageProcessedPath(change_.bookFolder, change_.pagePath, side);
            const auto half = std::find_if(made.begin(), made.end(), [side](const NewPageFile& f) { return f.side == side; });
            bool ok = false;
            if (half == made.end()) {
                if (!QFileInfo(processed).isFile()) continue;  // a single page has no right half
                ok = MakeThumbnail(change_.bookFolder, processed, change_.newCode, -1, change_.addPageIndex,
                                   change_.listRowCount);
            } else {
                // The page is written by now: a failure here must not report it as not written.
                ok = engine::GuardEntry("MakeThumbnail", false, [&] {
                    const auto thumbnail =
                        half->picture.empty()
                            ? EncodePageThumbnail(half->file.bytes, processed, change_.newCode, -1,
                                                  change_.addPageIndex, change_.listRowCount)
                            : EncodePageThumbnailFrom(half->picture, half->dpiX, half->dpiY, half->file.bytes,
                                                      processed, change_.newCode, -1, change_.addPageIndex,
                                                      change_.listRowCount);
                    return thumbnail && WritePageThumbnail(change_.bookFolder, processed, *thumbnail);
                });
            }
            if (ok) continue;
            error_ = QStringLiteral("cannot write the thumbnail of %1").arg(processed);
            qmWriteInfo(2, "(%s) %s", kStep, error_.toUtf8().constData());
            written = false;
        }
        return written;
    }

    const PageColourChange& change_;
    int threshold_ = 0;
    QString error_;
};

}  // namespace

ColourChangeResult ChangePageColourMode(const PageColourChange& change, QString* error) {
    // Built outside the guarded lambda so that its error text can still be read after an
    // exception.
    ColourChangeWork work(change);
    const ColourChangeResult result =
        engine::GuardEntry(kStep, ColourChangeResult::Failed, [&] { return work.Run(); });
    // An exception may leave error_ empty, so Failed gets a general text naming the page.
    // Unchanged and Changed give an empty string.
    if (error) *error = work.Error().isEmpty() && result == ColourChangeResult::Failed
                            ? QStringLiteral("%1 failed").arg(change.pagePath)
                            : work.Error();
    return result;
}

}  // namespace qm
