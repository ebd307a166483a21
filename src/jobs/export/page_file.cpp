// The one place the exports meet the imaging library's codec.
#include "jobs/export/page_file.h"

#include <QFile>

#include <span>

#include "imaging/codec/image_codec.h"
#include "imaging/codec/image_format.h"

namespace qm {
namespace {

using codec::ImageFileType;

// Types without a matching Kind become Unknown, which Read turns into an error, so a page that
// Read accepts has one of the four kinds.
PageFile::Kind KindOf(ImageFileType type) {
    switch (type) {
    case ImageFileType::Jpeg: return PageFile::Kind::Jpeg;
    case ImageFileType::Png: return PageFile::Kind::Png;
    case ImageFileType::Bmp: return PageFile::Kind::Bmp;
    case ImageFileType::Tiff: return PageFile::Kind::Tiff;
    default: return PageFile::Kind::Unknown;
    }
}

ImageFileType TypeOf(PageFile::Kind kind) {
    switch (kind) {
    case PageFile::Kind::Jpeg: return ImageFileType::Jpeg;
    case PageFile::Kind::Png: return ImageFileType::Png;
    case PageFile::Kind::Bmp: return ImageFileType::Bmp;
    case PageFile::Kind::Tiff: return ImageFileType::Tiff;
    default: return ImageFileType::Unknown;
    }
}

// A view, not a copy: the byte array must outlive the span and stay unchanged while it is used.
std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

}  // namespace

// Fills the page step by step and stops at the first failure with `error` set; fields reached
// before it, such as bytes or kind, keep their values. Callers must therefore ask Ok() before
// using the size.
PageFile PageFile::Read(const QString& path) {
    PageFile page;
    page.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        page.error = file.exists() ? QStringLiteral("cannot be opened: ") + file.errorString()
                                   : QStringLiteral("does not exist");
        return page;
    }
    page.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        page.error = QStringLiteral("cannot be read: ") + file.errorString();
        return page;
    }
    // The content decides, not the name: a PNG saved as page.jpg gets Kind::Png.
    const ImageFileType type = codec::ImageTypeFromContent(Span(page.bytes));
    page.kind = KindOf(type);
    if (page.kind == Kind::Unknown) {
        page.error = QStringLiteral("is not a JPEG, PNG, BMP or TIFF picture");
        return page;
    }
    codec::ImageHeader header;
    std::string reason;
    // A header that parses but gives no positive width and height is refused too, since page
    // scaling divides by the width. The reason may then be empty, and an empty error would count
    // as success in Ok(), hence the substitute text.
    if (!codec::ReadImageHeader(type, Span(page.bytes), header, reason) || header.width <= 0 || header.height <= 0) {
        page.error = QString::fromStdString(reason.empty() ? std::string("has no picture size") : reason);
        return page;
    }
    page.width = header.width;
    page.height = header.height;
    page.channels = header.channels;
    page.dpiX = header.dpiX;
    page.dpiY = header.dpiY;
    return page;
}

cv::Mat PageFile::Decode(QString* error) const {
    codec::CodecError failure;
    const auto decoded = codec::DecodeImage(Span(bytes), TypeOf(kind), path.toStdString(), failure);
    if (!decoded) {
        if (error) *error = QString::fromStdString(failure.text.empty() ? std::string("cannot be decoded") : failure.text);
        return {};
    }
    return decoded->pixels;
}

QByteArray EncodePageImage(PageFile::Kind kind, const cv::Mat& pixels, int dpiX, int dpiY, int jpegQuality,
                           QString* error) {
    std::vector<uint8_t> out;
    codec::CodecError failure;
    // The codec's text is passed on unchanged, even if empty, so the empty result is what tells
    // failure.
    if (!codec::EncodeImage(TypeOf(kind), pixels, dpiX, dpiY, jpegQuality, out, failure)) {
        if (error) *error = QString::fromStdString(failure.text);
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

PageFile::Kind PageKindFromExtension(const QString& extension) {
    // Dots are removed everywhere and case is ignored: ".TIF" becomes "tif", but a whole name such
    // as "a.jpg" becomes "ajpg" and yields Unknown.
    const QString e = extension.toLower().remove(QLatin1Char('.'));
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg")) return PageFile::Kind::Jpeg;
    if (e == QLatin1String("png")) return PageFile::Kind::Png;
    if (e == QLatin1String("bmp")) return PageFile::Kind::Bmp;
    if (e == QLatin1String("tif") || e == QLatin1String("tiff")) return PageFile::Kind::Tiff;
    return PageFile::Kind::Unknown;
}

}  // namespace qm
