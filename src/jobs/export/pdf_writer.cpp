/*
 * Turns a list of picture files into a PDF with one page per picture, scaled to their average
 * width. WriteImagePdf goes through the list twice: first for that average and the unusable files,
 * then to add the pages, whose size depends on it. JPEG bytes go in as they are where libharu
 * takes them, and LoadLossless handles the rest. The document is saved through OutputFile, also
 * after a cancel if pages were finished. Errors from libharu land in a HaruError, from which the
 * messages are built.
 */
#include "jobs/export/pdf_writer.h"

#include <QFile>
#include <QFileInfo>

#include <hpdf.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "jobs/export/output_file.h"
#include "jobs/export/page_file.h"
#include "jobs/runner/job_context.h"

namespace qm {
namespace {

// A pixel counts as 1/96 inch and a point is 1/72 inch, so 1200 pixels give 900 points.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kMaxPagePoints = 14400.0;  // 200 inches, the largest page PDF readers accept

// libharu reports errors to a handler; the calls also return their status.
struct HaruError {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// Returns normally, so the failing call goes on to return its own null or status; `user` is the
// HaruError given to HPDF_New.
void OnHaruError(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
    auto* error = static_cast<HaruError*>(user);
    error->code = code;
    error->detail = detail;
}

struct HaruDocFree {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using HaruDoc = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, HaruDocFree>;

QString HaruText(const HaruError& error) {
    return QString::asprintf("PDF library error 0x%04X (%u)", unsigned(error.code), unsigned(error.detail));
}

// A picture that is not JPEG, or a JPEG libharu cannot take: its decoded pixels,
// stored without loss.
HPDF_Image LoadLossless(HPDF_Doc pdf, const PageFile& file, QString& why) {
    cv::Mat pixels = file.Decode(&why);
    if (pixels.empty()) return nullptr;
    HPDF_ColorSpace space = HPDF_CS_DEVICE_GRAY;
    if (pixels.channels() == 3) {
        // Decode gives BGR, while the PDF colour space expects RGB.
        cv::cvtColor(pixels, pixels, cv::COLOR_BGR2RGB);
        space = HPDF_CS_DEVICE_RGB;
    }
    // The raw loader reads rows back to back, so a matrix with gaps between its rows is compacted
    // first.
    if (!pixels.isContinuous()) pixels = pixels.clone();
    HPDF_Image image = HPDF_LoadRawImageFromMem(pdf, pixels.ptr<HPDF_BYTE>(), HPDF_UINT(pixels.cols),
                                                HPDF_UINT(pixels.rows), space, 8);
    if (!image) why = QStringLiteral("cannot be stored in the PDF");
    return image;
}

}  // namespace

QSizeF PdfPageSize(int targetWidth, int width, int height) {
    if (targetWidth <= 0 || width <= 0 || height <= 0) return {};
    // A 2000 x 3001 picture at target 1000 has scale 0.5 and height 1500, so 750 x 1125 points.
    // The minimum of 1 keeps a very flat picture from losing its height.
    const double scale = double(targetWidth) / double(width);
    const int scaledHeight = std::max(1, int(double(height) * scale));
    QSizeF size(targetWidth * kPointsPerPixel, scaledHeight * kPointsPerPixel);
    const double over = std::max(size.width(), size.height()) / kMaxPagePoints;
    // Both sides shrink by one factor, keeping the proportions: 750 x 15000 points become 720 x
    // 14400.
    if (over > 1.0) size /= over;
    return size;
}

PdfWriteOutcome WriteImagePdf(const QStringList& pictures, const QString& path, const PdfWriteOptions& options,
                              JobContext& job) {
    PdfWriteOutcome outcome;

    // First pass: the average width of the pictures that can be read.
    long long widthSum = 0;
    int widthCount = 0;
    for (const QString& picture : pictures) {
        if (job.CancelRequested()) {
            outcome.cancelled = true;
            break;
        }
        if (!QFileInfo::exists(picture)) {
            if (!options.missingIsNormal) outcome.problems << picture + QStringLiteral(": does not exist");
            continue;
        }
        const PageFile file = PageFile::Read(picture);
        if (!file.Ok()) {
            outcome.problems << picture + QStringLiteral(": ") + file.error;
            continue;
        }
        widthSum += file.width;
        ++widthCount;
    }
    // Nothing readable gives no document and no error, only the problems; the division below also
    // needs this.
    if (widthCount == 0) return outcome;
    const int targetWidth = int(widthSum / widthCount);

    // Declared before the document because libharu holds its address and the document is freed
    // first.
    HaruError haruError;
    HaruDoc pdf(HPDF_New(OnHaruError, &haruError));
    if (!pdf) {
        outcome.error = QStringLiteral("the PDF library cannot start");
        return outcome;
    }
    // The level is only a switch here: 1 and 9 compress alike.
    HPDF_SetCompressionMode(pdf.get(), options.compressLevel > 0 ? HPDF_COMP_ALL : HPDF_COMP_NONE);
    HPDF_SetInfoAttr(pdf.get(), HPDF_INFO_CREATOR, "Pagorix");
    HPDF_SetInfoAttr(pdf.get(), HPDF_INFO_AUTHOR, "Pagorix");

    // Second pass: one page per picture.
    int counted = 0;
    for (const QString& picture : pictures) {
        if (job.CancelRequested()) {
            outcome.cancelled = true;
            break;
        }
        if (!QFileInfo::exists(picture)) {
            if (options.countTried) job.SetCount(++counted, options.progressTotal);
            continue;
        }
        // Read again, not kept from the first pass, so only one picture's bytes are held at a
        // time.
        PageFile file = PageFile::Read(picture);
        if (!file.Ok()) {
            if (options.countTried) job.SetCount(++counted, options.progressTotal);
            continue;  // reported by the first pass
        }
        QString why;
        HPDF_Image image = nullptr;
        if (file.kind == PageFile::Kind::Jpeg) {
            // The page's own bytes, embedded as they are.
            image = HPDF_LoadJpegImageFromMem(pdf.get(), reinterpret_cast<const HPDF_BYTE*>(file.bytes.constData()),
                                              HPDF_UINT(file.bytes.size()));
            haruError = {};
        }
        if (!image) image = LoadLossless(pdf.get(), file, why);
        // Drops errors from loading, which `why` covers, so that a page error below reports its
        // own code.
        haruError = {};
        if (image) {
            const QSizeF size = PdfPageSize(targetWidth, file.width, file.height);
            HPDF_Page page = HPDF_AddPage(pdf.get());
            if (page && HPDF_Page_SetWidth(page, HPDF_REAL(size.width())) == HPDF_OK &&
                HPDF_Page_SetHeight(page, HPDF_REAL(size.height())) == HPDF_OK &&
                HPDF_Page_DrawImage(page, image, 0, 0, HPDF_REAL(size.width()), HPDF_REAL(size.height())) == HPDF_OK) {
                ++outcome.pages;
                if (!options.countTried) job.SetCount(++counted, options.progressTotal);
            } else {
                outcome.problems << picture + QStringLiteral(": ") + HaruText(haruError);
                haruError = {};
            }
        } else {
            outcome.problems << picture + QStringLiteral(": ") + why;
        }
        if (options.countTried) job.SetCount(++counted, options.progressTotal);
    }
    if (outcome.pages == 0) return outcome;

    OutputFile output(path);
    // If saving or Commit fails, the OutputFile's destructor removes the temporary file.
    if (HPDF_SaveToFile(pdf.get(), QFile::encodeName(output.TempPath()).constData()) != HPDF_OK) {
        outcome.error = QStringLiteral("cannot be written: ") + HaruText(haruError);
        return outcome;
    }
    QString commitError;
    if (!output.Commit(&commitError)) {
        outcome.error = commitError;
        return outcome;
    }
    // Set last: a path that is not empty means the document is in place.
    outcome.path = path;
    return outcome;
}

}  // namespace qm
