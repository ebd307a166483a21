// bench-export: the exports against the programs people would otherwise use, on pages
// rendered in the same run. Prints "figure: <name> <value> <unit>" lines.
//
//   bench-export [--pages N] [--ocr-pages N] [--tiff-pages N] [--keep DIR]
//
// pdf_time_vs_img2pdf    our PDF export of N JPEG halves over img2pdf on the same files
// pdf_bytes_vs_jpeg_sum  the PDF's size over the sum of the pictures' sizes
// tiff_rss_growth_mb     memory added while writing a multi-page TIFF of --tiff-pages pages
// ocr_time_vs_tesseract  our searchable-PDF OCR export over the tesseract command run on
//                        the same images one after the other
// ocr_time_vs_ocrmypdf   the same export over ocrmypdf --jobs 2 on a PDF of the pages
// ocr_cer_pct            character error rate of our text export on pages of known text
// ocr_cer_tesseract_pct  the same for bare tesseract (ours must be no worse)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/scene/gui_support.h"
#include "imaging/scene/page_content.h"
#include "jobs/export/export_book.h"
#include "jobs/export/image_export.h"
#include "jobs/export/ocr_export.h"
#include "jobs/export/page_file.h"
#include "jobs/export/pdf_export.h"
#include "jobs/runner/job_context.h"
#include "core/base/memory_policy.h"

namespace {

using Clock = QElapsedTimer;

double Seconds(const Clock& clock) { return clock.nsecsElapsed() / 1e9; }

// Runs a program with its argument vector; the seconds it took, or -1 when it failed.
double RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    QProcess process;
    if (!environment.isEmpty()) process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    Clock clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(30000) || !process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "bench-export: %s failed: %s\n", program.toUtf8().constData(),
                     process.readAll().right(400).constData());
        return -1;
    }
    return Seconds(clock);
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

std::size_t Levenshtein(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Words separated by single spaces, so line breaks and spacing do not count as errors.
std::u32string Normalised(const QString& text) {
    return text.simplified().toStdU32String();
}

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    qm::scene::ensureGuiApplication();  // the page renderer draws text with Qt
    int pdfPages = 40, ocrPages = 10, tiffPages = 200;
    QString keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--pages") pdfPages = std::max(2, atoi(argv[i + 1]));
        else if (a == "--ocr-pages") ocrPages = std::max(1, atoi(argv[i + 1]));
        else if (a == "--tiff-pages") tiffPages = std::max(2, atoi(argv[i + 1]));
        else if (a == "--keep") keep = argv[i + 1];
    }
    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : QDir(keep).absolutePath();
    QDir().mkpath(root + "/book/Processed");
    QDir().mkpath(root + "/out");

    // Pages of known text, 2304 × 3456 at 400 dpi: a few are rendered, the others are
    // copies under their own names (the export's work does not depend on the words).
    constexpr int kDistinct = 4;
    std::vector<std::string> truths;
    std::vector<QByteArray> jpegs;
    Clock renderClock;
    renderClock.start();
    for (int i = 0; i < std::max(kDistinct, ocrPages); ++i) {
        qm::scene::PageSpec spec;
        spec.kind = qm::scene::PageKind::LatinText;
        spec.seed = std::uint64_t(101 + i);
        spec.sizeMm = {148.0, 222.0};
        spec.pxPerMm = 2304.0 / 148.0;
        spec.pageNumber = i + 1;
        spec.paperColour = cv::Scalar(245, 245, 245);
        const qm::scene::FlatPage page = qm::scene::renderPage(spec);
        truths.push_back(page.text);
        jpegs.push_back(qm::EncodePageImage(qm::PageFile::Kind::Jpeg, page.image, 400, 400, 90));
    }
    std::fprintf(stderr, "rendered %zu pages in %.1f s\n", jpegs.size(), Seconds(renderClock));

    const auto writeHalf = [&](const QString& name, const QByteArray& bytes) {
        QFile file(root + "/book/Processed/" + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    qm::ExportBook book;
    book.bookFolder = root + "/book/";
    QStringList halves;
    qint64 jpegSum = 0;
    for (int p = 0; p < pdfPages / 2; ++p) {
        const QString name = QString("page%1").arg(p, 3, 10, QChar('0'));
        book.pages.push_back({name + ".jpg", true, true});
        for (int side = 0; side < 2; ++side) {
            const QByteArray& bytes = jpegs[std::size_t((2 * p + side) % kDistinct)];
            const QString half = name + (side ? "_right.jpg" : "_left.jpg");
            writeHalf(half, bytes);
            halves << root + "/book/Processed/" + half;
            jpegSum += bytes.size();
        }
    }

    // PDF: ours against img2pdf, best of three each.
    double ours = 1e9, reference = 1e9;
    qint64 pdfBytes = 0;
    for (int round = 0; round < 3; ++round) {
        qm::ExportOptions options;
        options.exportDirectory = root + "/out/ours.pdf";
        options.sourceCheck = false;
        options.splitCheck = true;
        qm::JobContext job;
        Clock clock;
        clock.start();
        const qm::PdfExportOutcome outcome = qm::ExportPdfFromList(book, options, true, job);
        ours = std::min(ours, Seconds(clock));
        pdfBytes = QFileInfo(outcome.splitPath).size();
        const double theirs = RunProgram("img2pdf", QStringList(halves) << "-o" << root + "/out/img2pdf.pdf");
        if (theirs > 0) reference = std::min(reference, theirs);
    }
    std::fprintf(stderr, "pdf: ours %.3f s, img2pdf %.3f s, %d pictures\n", ours, reference, int(halves.size()));
    if (reference < 1e9) Figure("pdf_time_vs_img2pdf", ours / reference, "ratio");
    Figure("pdf_bytes_vs_jpeg_sum", double(pdfBytes) / double(jpegSum), "ratio");

    // Multi-page TIFF: memory while writing page by page.
    {
        qm::ExportBook tiffBook = book;
        tiffBook.pages.clear();
        for (int p = 0; p < tiffPages / 2; ++p) {
            const QString name = QString("tiff%1").arg(p, 3, 10, QChar('0'));
            tiffBook.pages.push_back({name + ".jpg", true, true});
            for (int side = 0; side < 2; ++side)
                writeHalf(name + (side ? "_right.jpg" : "_left.jpg"), jpegs[std::size_t((2 * p + side) % kDistinct)]);
        }
        qm::ExportOptions options;
        options.exportDirectory = root + "/out/";
        options.imageFormat = 4;
        options.multiTiffFile = root + "/out/book.tiff";
        qm::JobContext job;
        const long before = RssKb();
        long peak = before;
        job.SetTextObserver([&](const QString&) { peak = std::max(peak, RssKb()); });
        Clock clock;
        clock.start();
        const qm::ImageExportOutcome outcome = qm::ExportImagesFromList(tiffBook, options, true, job);
        std::fprintf(stderr, "tiff: %d pages in %.2f s, %lld MB, RSS %ld -> %ld kB\n", tiffPages, Seconds(clock),
                     QFileInfo(outcome.multiTiffPath).size() / 1000000, before, peak);
        Figure("tiff_rss_growth_mb", (peak - before) / 1024.0, "MB");
        QFile::remove(outcome.multiTiffPath);
    }

    // OCR: ten pages of known text.
    QDir().mkpath(root + "/ocr/Processed");
    qm::ExportBook ocrBook;
    ocrBook.bookFolder = root + "/ocr/";
    QStringList ocrImages;
    for (int i = 0; i < ocrPages; ++i) {
        const QString name = QString("text%1").arg(i, 2, 10, QChar('0'));
        QFile file(root + "/ocr/Processed/" + name + "_left.jpg");
        file.open(QIODevice::WriteOnly);
        file.write(jpegs[std::size_t(i)]);
        ocrBook.pages.push_back({name + ".jpg", false, true});
        ocrImages << file.fileName();
    }
    const QString helper = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath() + "/lexotor";
    const auto ourOcr = [&](const QString& output, const QString& languages) {
        const auto call = qm::BuildOcrCall(ocrBook, true, helper, "bench", languages, output);
        qm::JobContext job;
        Clock clock;
        clock.start();
        const qm::OcrRunOutcome outcome = qm::RunOcrHelper(*call, job, "saving");
        if (!outcome.ok) std::fprintf(stderr, "bench-export: our OCR failed: %s\n", outcome.error.toUtf8().constData());
        return outcome.ok ? Seconds(clock) : -1.0;
    };
    const double ourPdf = ourOcr(root + "/out/ocr.pdf", "English");
    double tesseract = 0;
    for (int i = 0; i < ocrPages; ++i) {
        const double t = RunProgram("tesseract", {ocrImages[i], root + QString("/out/tess%1").arg(i), "-l", "eng", "pdf", "txt"});
        tesseract = t < 0 || tesseract < 0 ? -1 : tesseract + t;
    }
    std::fprintf(stderr, "ocr: ours %.1f s, tesseract one after the other %.1f s (%d pages)\n", ourPdf, tesseract, ocrPages);
    if (ourPdf > 0 && tesseract > 0) Figure("ocr_time_vs_tesseract", ourPdf / tesseract, "ratio");

    if (RunProgram("img2pdf", QStringList(ocrImages) << "-o" << root + "/out/ocr-input.pdf") > 0) {
        const double ocrmypdf =
            RunProgram("ocrmypdf", {"--jobs", "2", "-l", "eng", root + "/out/ocr-input.pdf", root + "/out/ocrmypdf.pdf"});
        std::fprintf(stderr, "ocr: ocrmypdf --jobs 2 %.1f s\n", ocrmypdf);
        if (ourPdf > 0 && ocrmypdf > 0) Figure("ocr_time_vs_ocrmypdf", ourPdf / ocrmypdf, "ratio");
    }

    // Character error rate: our text export and bare tesseract against the printed text.
    if (ourOcr(root + "/out/ocr.txt", "English") > 0) {
        QFile file(root + "/out/ocr.txt");
        file.open(QIODevice::ReadOnly);
        const QStringList pages = QString::fromUtf8(file.readAll()).split(QChar('\f'));
        std::size_t errors = 0, bareErrors = 0, length = 0;
        for (int i = 0; i < ocrPages; ++i) {
            const std::u32string truth = Normalised(QString::fromStdString(truths[std::size_t(i)]));
            length += truth.size();
            errors += Levenshtein(Normalised(i < pages.size() ? pages[i] : QString()), truth);
            QFile bare(root + QString("/out/tess%1.txt").arg(i));
            bare.open(QIODevice::ReadOnly);
            bareErrors += Levenshtein(Normalised(QString::fromUtf8(bare.readAll())), truth);
        }
        Figure("ocr_cer_pct", 100.0 * double(errors) / double(std::max<std::size_t>(1, length)), "%");
        Figure("ocr_cer_tesseract_pct", 100.0 * double(bareErrors) / double(std::max<std::size_t>(1, length)), "%");
    }
    return 0;
}
