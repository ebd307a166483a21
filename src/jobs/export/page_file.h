#pragma once

#include <QByteArray>
#include <QString>

#include <opencv2/core/mat.hpp>

namespace qm {

// A page file as the exports see it, read through the imaging library's codec: what
// kind of file it is, its size and resolution from the header, its own bytes (so a JPEG
// page can be passed on without decoding) and, on demand, its pixels.
struct PageFile {
    enum class Kind { Unknown, Jpeg, Png, Bmp, Tiff };

    QString path;
    QByteArray bytes;
    Kind kind = Kind::Unknown;
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 3 colour, 4 with alpha; 0 when the header does not say
    int dpiX = 0;      // 0 when the file records none
    int dpiY = 0;
    QString error;     // why the file could not be read; empty when it was

    bool Ok() const { return error.isEmpty(); }

    // Reads the whole file and its header (no pixel is decoded).
    static PageFile Read(const QString& path);
    // Decodes the pixels: 8-bit grey or BGR. Empty with `error` set on failure.
    cv::Mat Decode(QString* error = nullptr) const;
};

// Encodes 8-bit grey or BGR pixels as a file of `kind` (not Unknown) with the
// resolution written in. Empty with `error` set on failure.
QByteArray EncodePageImage(PageFile::Kind kind, const cv::Mat& pixels, int dpiX, int dpiY, int jpegQuality,
                           QString* error = nullptr);

// The kind a file name's extension names (jpg/jpeg, png, bmp, tif/tiff).
PageFile::Kind PageKindFromExtension(const QString& extension);

}  // namespace qm
