/*
 * Decides where one or two PDF documents go and fills them from a book's pages. ExportPdfFromList
 * selects the pages once, gets both paths, then writes the source document and after it the split
 * one, each through WriteImagePdf. The results of both runs gather in one outcome, and an error in
 * the first does not keep the second from being tried.
 */
#include "jobs/export/pdf_export.h"

#include <QFileInfo>

#include "jobs/export/pdf_writer.h"
#include "jobs/runner/job_context.h"

namespace qm {

PdfDocumentPaths PdfExportPaths(const ExportOptions& options, const QDateTime& now) {
    PdfDocumentPaths paths;
    const QString chosen = options.exportDirectory;
    if (chosen.isEmpty()) {
        const QString stamp = ExportStamp(now);
        paths.source = QStringLiteral("Source_") + stamp + QStringLiteral(".pdf");
        paths.split = QStringLiteral("Processed_") + stamp + QStringLiteral(".pdf");
        return paths;
    }
    paths.source = chosen;
    paths.split = chosen;
    if (options.sourceCheck && options.splitCheck) {
        // Chosen /a/b.pdf with both documents on gives /a/Source_b.pdf and /a/b.pdf; with one on,
        // that one takes the chosen name.
        const QFileInfo info(chosen);
        paths.source = WithSlash(info.path()) + QStringLiteral("Source_") + info.fileName();
    }
    return paths;
}

PdfExportOutcome ExportPdfFromList(const ExportBook& book, const ExportOptions& options, bool allPages,
                                   JobContext& job, const QDateTime& now) {
    PdfExportOutcome outcome;
    const std::vector<ExportPage> pages = book.TakingPart(allPages);
    const PdfDocumentPaths paths = PdfExportPaths(options, now);
    const auto take = [&](const PdfWriteOutcome& written, const QString& documentPath, QString& keptPath) {
        // Runs once per document, so cancelled and problems are added to, not overwritten. The
        // kept path is empty when no document was written.
        keptPath = written.path;
        outcome.cancelled = outcome.cancelled || written.cancelled;
        outcome.problems << written.problems;
        if (!written.error.isEmpty()) {
            outcome.failed = true;
            outcome.problems << documentPath + QStringLiteral(": ") + written.error;
        }
    };

    if (options.sourceCheck && !job.CancelRequested()) {
        QStringList pictures;
        for (const ExportPage& page : pages) pictures << book.SourcePath(page);
        PdfWriteOptions writeOptions;
        writeOptions.compressLevel = options.pdfQuality;
        writeOptions.progressTotal = int(pages.size());
        // One picture is listed per page, present or not; counting the tried ones lets the
        // progress reach the page total.
        writeOptions.countTried = true;
        const PdfWriteOutcome written = WriteImagePdf(pictures, paths.source, writeOptions, job);
        take(written, paths.source, outcome.sourcePath);
    }
    if (options.splitCheck && !job.CancelRequested()) {
        QStringList pictures;
        for (const ExportPage& page : pages)
            for (PageSide side : {PageSide::Left, PageSide::Right}) {
                const QString half = book.ProcessedPath(page, side);
                if (QFileInfo::exists(half)) pictures << half;
            }
        PdfWriteOptions writeOptions;
        writeOptions.compressLevel = options.pdfQuality;
        // Only halves that exist are listed: three pages, one without a right half, give a total
        // of 5.
        writeOptions.progressTotal = int(pictures.size());
        writeOptions.missingIsNormal = true;
        const PdfWriteOutcome written = WriteImagePdf(pictures, paths.split, writeOptions, job);
        take(written, paths.split, outcome.splitPath);
    }
    return outcome;
}

}  // namespace qm
