/*
 * Writes page files as the directories of one TIFF. A JPEG page has its frame header parsed first
 * and, if that qualifies, its bytes become the page's single strip; any other page, or a JPEG that
 * fails on that route, is decoded and written row by row with Deflate. Callers run Open, then
 * AddPage for each page, then Close, where late write failures surface. libtiff reports messages
 * through a process-wide handler, so these three calls point a thread-local at the writer's
 * m_lastError while they work.
 */
#include "jobs/export/tiff_writer.h"

#include <QFile>

#include <tiffio.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "jobs/export/page_file.h"

namespace qm {
namespace {

// JPEG stores its 16-bit numbers high byte first: the bytes 0x01 0x2C give 256 + 44 = 300.
unsigned Be16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }

// libtiff's messages go to the writer that is working, not to stderr.
thread_local QString* tiffMessage = nullptr;

// A message that arrives while no writer is working on this thread is dropped. Text beyond 511
// characters is cut, and a later message replaces an earlier one.
void OnTiffError(const char* module, const char* format, va_list args) {
    if (!tiffMessage) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    *tiffMessage = QString::fromLocal8Bit(module ? module : "") + QStringLiteral(": ") + QString::fromLocal8Bit(text);
}

// Warnings are discarded because Close takes any text in m_lastError for a failure.
void OnTiffWarning(const char*, const char*, va_list) {}

}  // namespace

struct TiffPageWriter::Handle {
    TIFF* tif = nullptr;
};

// Walks the marker segments up to the first frame header. Every early return leaves components at
// 0, which callers read as "decode this page instead"; width and height may already be filled in
// then.
JpegFrameInfo ReadJpegFrameInfo(const QByteArray& jpeg) {
    JpegFrameInfo info;
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return info;
    qsizetype pos = 2;
    bool adobeRgb = false;
    while (pos + 4 <= n) {
        if (b[pos] != 0xFF) return info;
        const unsigned char marker = b[pos + 1];
        // Extra 0xFF bytes may pad the space before a marker, so advance one byte until the last
        // of them is followed by the marker code.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // The length counts its own two bytes but not the marker: 17 means 15 bytes of payload,
        // and the next marker starts 19 bytes after this one.
        const qsizetype length = Be16(b + pos + 2);
        if (length < 2 || pos + 2 + length > n) return info;
        const unsigned char* seg = b + pos + 4;
        const qsizetype segLength = length - 2;
        // Transform byte 0 in Adobe's segment means that three components are plain RGB, which the
        // YCbCr tags set in AddJpegAsIs would misdescribe.
        if (marker == 0xEE && segLength >= 12 && std::memcmp(seg, "Adobe", 5) == 0) adobeRgb = seg[11] == 0;
        if (marker == 0xC0 || marker == 0xC1) {  // baseline or extended Huffman, sequential
            if (segLength < 6 || seg[0] != 8) return info;
            const int components = seg[5];
            // Six fixed bytes, then three per component: a colour frame needs 15, which keeps the
            // reads up to seg[13] inside the segment.
            if (segLength < 6 + 3 * components) return info;
            info.height = int(Be16(seg + 1));
            info.width = int(Be16(seg + 3));
            if (components == 1) {
                info.components = 1;
            } else if (components == 3 && !adobeRgb) {
                // The high half of the byte is horizontal sampling, the low half vertical: 0x22
                // gives 2 and 2. TIFF records one ratio of 1, 2 or 4 per direction, so the other
                // two components must both be 1 by 1.
                const int h0 = seg[7] >> 4, v0 = seg[7] & 15;
                const bool othersOne = seg[10] == 0x11 && seg[13] == 0x11;
                const bool allowed = (h0 == 1 || h0 == 2 || h0 == 4) && (v0 == 1 || v0 == 2 || v0 == 4);
                if (othersOne && allowed) {
                    info.components = 3;
                    info.hSampling = h0;
                    info.vSampling = v0;
                }
            }
            // JPEG permits a height of 0 here, with the real one given after the scan, but the
            // TIFF tags need it now.
            if (info.width <= 0 || info.height <= 0) info.components = 0;
            return info;
        }
        // C4, C8 and CC lie in the same range but are not frame headers, so the walk steps over
        // them.
        if (marker == 0xDA || (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            return info;  // scan before a frame, or progressive / lossless / arithmetic
        pos += 2 + length;
    }
    return info;
}

TiffPageWriter::TiffPageWriter() = default;

TiffPageWriter::~TiffPageWriter() {
    // Releases a file that was never closed explicitly; a failure at this point reaches no caller.
    if (m_tiff && m_tiff->tif) TIFFClose(m_tiff->tif);
}

bool TiffPageWriter::IsOpen() const { return m_tiff && m_tiff->tif; }

bool TiffPageWriter::Open(const QString& path, QString* error) {
    TIFFSetErrorHandler(OnTiffError);
    TIFFSetWarningHandler(OnTiffWarning);
    tiffMessage = &m_lastError;
    m_tiff = std::make_unique<Handle>();
    // "w8" would make BigTIFF; a book of JPEG pages stays far below 4 GiB in most cases,
    // and plain TIFF is what every reader opens.
    m_tiff->tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    // Cleared after use so that a later message on this thread cannot be written into a writer
    // that no longer exists.
    tiffMessage = nullptr;
    if (!m_tiff->tif) {
        if (error) *error = m_lastError.isEmpty() ? QStringLiteral("cannot be created") : m_lastError;
        return false;
    }
    return true;
}

static void SetResolution(TIFF* tif, const PageFile& page) {
    // Both directions must be known, otherwise the page gets no resolution tags at all.
    if (page.dpiX <= 0 || page.dpiY <= 0) return;
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(page.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(page.dpiY));
}

bool TiffPageWriter::AddJpegAsIs(const PageFile& page) {
    const JpegFrameInfo frame = ReadJpegFrameInfo(page.bytes);
    if (frame.components == 0) return false;
    TIFF* tif = m_tiff->tif;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(frame.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(frame.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, frame.components);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Must precede the tables mode, a setting of the JPEG codec that libtiff accepts only once
    // this compression is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);  // the strip carries its own tables
    if (frame.components == 3) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(frame.hSampling), uint16_t(frame.vSampling));
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    }
    // One strip spans the full height, so strip 0 can hold the complete JPEG stream.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(frame.height));
    SetResolution(tif, page);
    // The raw call bypasses the encoder, so the picture loses no quality.
    if (TIFFWriteRawStrip(tif, 0, const_cast<char*>(page.bytes.constData()), tmsize_t(page.bytes.size())) < 0)
        return false;
    return TIFFWriteDirectory(tif) == 1;
}

bool TiffPageWriter::AddLossless(const PageFile& page, QString* error) {
    QString why;
    cv::Mat pixels = page.Decode(&why);
    if (pixels.empty()) {
        if (error) *error = why;
        return false;
    }
    // OpenCV keeps colour as BGR while the RGB photometric tag promises red first.
    if (pixels.channels() == 3) cv::cvtColor(pixels, pixels, cv::COLOR_BGR2RGB);
    TIFF* tif = m_tiff->tif;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.cols));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(pixels.rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, pixels.channels());
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, pixels.channels() == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Stores each sample as its difference from the left neighbour, so 100, 101, 103 becomes 100,
    // 1, 2, which usually deflates better. Set after the compression, whose codec defines this
    // tag.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The default is computed from the width and sample layout, so those tags have to be set
    // before it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    SetResolution(tif, page);
    for (int row = 0; row < pixels.rows; ++row) {
        if (TIFFWriteScanline(tif, pixels.ptr(row), uint32_t(row), 0) < 0) {
            if (error) *error = m_lastError.isEmpty() ? QStringLiteral("cannot be written") : m_lastError;
            return false;
        }
    }
    if (TIFFWriteDirectory(tif) != 1) {
        if (error) *error = m_lastError.isEmpty() ? QStringLiteral("cannot be written") : m_lastError;
        return false;
    }
    return true;
}

bool TiffPageWriter::AddPage(const PageFile& page, QString* error) {
    if (!IsOpen()) {
        if (error) *error = QStringLiteral("the TIFF file is not open");
        return false;
    }
    tiffMessage = &m_lastError;
    // Keeps an earlier page's message from being reported for this one.
    m_lastError.clear();
    bool added = false;
    if (page.kind == PageFile::Kind::Jpeg && AddJpegAsIs(page)) {
        ++m_passedThrough;
        added = true;
    } else {
        if (page.kind == PageFile::Kind::Jpeg) TIFFFreeDirectory(m_tiff->tif);  // start the page afresh
        added = AddLossless(page, error);
    }
    tiffMessage = nullptr;
    // Counts finished pages only, whichever route stored them.
    if (added) ++m_pages;
    return added;
}

bool TiffPageWriter::Close(QString* error) {
    // Closing a writer that is not open succeeds, so a repeated Close does no harm.
    if (!IsOpen()) return true;
    tiffMessage = &m_lastError;
    m_lastError.clear();
    TIFFClose(m_tiff->tif);  // flushes; reports failures through the handler
    // Keeps the destructor from closing the same handle again.
    m_tiff->tif = nullptr;
    tiffMessage = nullptr;
    // TIFFClose returns nothing, so a captured message is the only sign of failure.
    if (!m_lastError.isEmpty()) {
        if (error) *error = m_lastError;
        return false;
    }
    return true;
}

}  // namespace qm
