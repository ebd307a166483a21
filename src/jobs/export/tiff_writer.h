#pragma once

#include <QString>

#include <memory>

namespace qm {

struct PageFile;

// A TIFF file written page by page through libtiff: each page is written out and
// released before the next is read, so memory does not grow with the number of pages.
// A baseline JPEG page is stored as its own bytes with JPEG-in-TIFF compression (one
// strip holding the whole JPEG stream); other pages, and JPEGs libtiff could not carry
// that way, are decoded and stored losslessly with Deflate. Every page keeps the
// resolution its file records.
class TiffPageWriter {
public:
    TiffPageWriter();
    ~TiffPageWriter();
    TiffPageWriter(const TiffPageWriter&) = delete;
    TiffPageWriter& operator=(const TiffPageWriter&) = delete;

    bool Open(const QString& path, QString* error = nullptr);
    bool AddPage(const PageFile& page, QString* error = nullptr);
    // Finishes the file; false when a write failed.
    bool Close(QString* error = nullptr);

    bool IsOpen() const;
    int Pages() const { return m_pages; }
    // Pages stored as their own JPEG bytes.
    int PassedThrough() const { return m_passedThrough; }

private:
    struct Handle;
    bool AddJpegAsIs(const PageFile& page);
    bool AddLossless(const PageFile& page, QString* error);

    std::unique_ptr<Handle> m_tiff;
    int m_pages = 0;
    int m_passedThrough = 0;
    QString m_lastError;
};

// What a baseline JPEG stream declares in its frame header; components 0 when the
// stream is not a baseline 8-bit JPEG that JPEG-in-TIFF can carry as it is.
struct JpegFrameInfo {
    int components = 0;
    int width = 0;
    int height = 0;
    int hSampling = 1;  // of the first component over the others (YCbCr subsampling)
    int vSampling = 1;
};
JpegFrameInfo ReadJpegFrameInfo(const QByteArray& jpeg);

}  // namespace qm
