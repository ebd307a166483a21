/*
 * Takes a page-list export from the operator's choice of target to the closing message.
 * RunPageListExport asks for a PDF name or a folder, puts it into its own copy of the options, has
 * it stored, and passes that copy to the runner for the export type. The runners call the
 * exporters, set the job result and offer to open what came out before they show the final text.
 * Texts come through Words from the setup, which has to outlive the run. The session OCR language
 * at the end is separate state behind a mutex.
 */
#include "jobs/export/page_list_export.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

#include "core/log/app_log.h"
#include "jobs/export/image_export.h"
#include "jobs/export/ocr_export.h"
#include "jobs/export/pdf_export.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_operator.h"
#include "jobs/runner/job_request.h"

namespace qm {
namespace {

constexpr int kMaxListedProblems = 12;

// Holds a reference, so it must not outlive the UiTexts it was made from.
struct Words {
    const UiTexts& texts;
    QString operator()(const char* section, const char* key) const {
        return texts.Text(QString::fromLatin1(section), QString::fromLatin1(key));
    }
};

// Tells the operator which files could not be used, a dozen at most.
void ReportProblems(const QStringList& problems, const Words& word, JobContext& job) {
    if (problems.isEmpty()) return;
    // With 15 problems, 12 are shown and the last line reads "... (3 more)".
    QStringList shown = problems.mid(0, kMaxListedProblems);
    if (problems.size() > kMaxListedProblems)
        shown << QString::asprintf("... (%lld more)", static_cast<long long>(problems.size() - kMaxListedProblems));
    job.Operator().Ask(word("MessageBox", "Warning"), shown.join(QLatin1Char('\n')), false);
}

void EndCancelled(const Words& word, JobContext& job) {
    job.SetFinalFontPt(16);
    job.SetText(word("WaittingDlg", "Exit"));
}

void RunPdf(const PageListExportSetup& setup, const ExportOptions& options, bool allPages, JobContext& job,
            const QDateTime& now, const Words& word) {
    const PdfExportOutcome outcome = ExportPdfFromList(setup.book, options, allPages, job, now);
    ReportProblems(outcome.problems, word, job);
    // Only a document that could not be written fails the job; a picture that was skipped is
    // listed above but leaves the result a success.
    job.SetResult(outcome.failed ? JobFailed : JobSucceeded);
    if (job.Operator().Ask(word("MessageBox", "Tooltip"), word("MessageBox", "OKOpenFileElseCancel"), true)) {
        // Paths are set only for documents that were written. A cancelled run can still have one,
        // as the writer saves the pages finished so far, so the offer comes before the cancel
        // text.
        if (!outcome.sourcePath.isEmpty()) job.Operator().OpenPath(outcome.sourcePath);
        if (!outcome.splitPath.isEmpty()) job.Operator().OpenPath(outcome.splitPath);
    }
    if (outcome.cancelled) EndCancelled(word, job);
    else job.SetText(word("WaittingDlg", "Success"));
}

void RunImages(const PageListExportSetup& setup, const ExportOptions& options, bool allPages, JobContext& job,
               const QDateTime& now, const Words& word) {
    const ImageExportOutcome outcome = ExportImagesFromList(setup.book, options, allPages, job, now);
    ReportProblems(outcome.problems, word, job);
    // Stricter than the PDF runner: a single listed problem makes the job fail.
    job.SetResult(outcome.problems.isEmpty() ? JobSucceeded : JobFailed);
    if (job.Operator().Ask(word("MessageBox", "Tooltip"), word("MessageBox", "OKOpenDirElseCancel"), true))
        job.Operator().OpenPath(outcome.folder);
    if (outcome.cancelled) EndCancelled(word, job);
    else job.SetText(word("WaittingDlg", "Success"));
}

void RunOcr(const PageListExportSetup& setup, const ExportOptions& options, bool allPages, JobContext& job,
            const QDateTime& now, const Words& word) {
    const auto errorBox = [&](const QString& detail) {
        QString text = word("MessageBox", "OCRExportError");
        if (!detail.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + detail;
        job.Operator().Ask(QString(), text, false);
        job.SetResult(JobFailed);
    };
    if (!allPages && setup.book.TickedCount() == 0) return errorBox({});
    const QString output = OcrOutputPath(options.exportDirectory, now, options.ocrSaveType);
    const auto call = BuildOcrCall(setup.book, allPages, setup.ocrHelper, setup.caption, options.ocrLanguage, output);
    // Empty when no page taking part has a processed half; the helper is then not started.
    if (!call) return errorBox({});
    AppLog::Global().Write("(%s) OCR nImageCount:%d", "CDlg_Waitting::ExportOcr", call->imageCount);
    AppLog::Global().Write("(%s) OCR strParams:%s", "CDlg_Waitting::ExportOcr",
                           call->arguments.join(QLatin1Char(' ')).toUtf8().constData());
    job.SetText(word("WaittingDlg", "Ocr"));
    const QString saving = setup.languageMode == QStringLiteral("中文") ? QStringLiteral("文件保存中...")
                                                                       : QStringLiteral("Saving...");
    const OcrRunOutcome outcome = RunOcrHelper(*call, job, saving);
    // Checked before ok, so that a stopped helper ends with the cancel text and no error box.
    if (outcome.cancelled) return EndCancelled(word, job);
    if (!outcome.ok) {
        job.SetText(word("WaittingDlg", "Fail"));
        return errorBox(outcome.error);
    }
    job.SetResult(JobSucceeded);
    job.Operator().OfferToOpen(output);
    job.SetText(word("WaittingDlg", "Success"));
}

}  // namespace

void RunPageListExport(const PageListExportSetup& setup, bool allPages, JobContext& job, const QDateTime& now) {
    const Words word{setup.texts};
    if (!setup.haveBook || setup.book.pages.empty()) return;
    if (!allPages && setup.book.TickedCount() == 0) {
        job.SetText(word("WaittingDlg", "Success"));
        return;
    }
    ExportOptions options = setup.options;
    JobOperator& op = job.Operator();
    if (options.exportType == 1) {
        const QString previous = options.exportDirectory;
        // Works for both stored forms: /a/x.pdf gives /a/ and /a/b/ gives /a/b/, since path()
        // drops whatever follows the last slash.
        const QString folder = previous.isEmpty() ? QString() : QFileInfo(previous).path() + QLatin1Char('/');
        const QString chosen = op.ChooseSaveFile(QString(), folder + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
                                                                QStringLiteral(".pdf"),
                                                 QStringLiteral("Searchable Pdf File (*.pdf)"));
        if (chosen.isEmpty()) {
            job.SetFinalFontPt(16);
            job.SetText(word("WaittingDlg", "Cancel"));
            return;
        }
        if (QFileInfo::exists(chosen)) {
            // ReadWrite does not truncate, so this only tests whether the file can be opened for
            // writing. It is limited to existing files because the open would create a missing
            // one.
            QFile file(chosen);
            if (!file.open(QIODevice::ReadWrite)) {
                op.Ask(word("MessageBox", "Warning"), word("MessageBox", "FileHasOpenYet"), false);
                return;
            }
        }
        options.exportDirectory = chosen;
    } else {
        const QString chosen = op.ChooseFolder(QString(), options.exportDirectory);
        if (chosen.isEmpty()) return;
        options.exportDirectory = WithSlash(chosen);
    }
    // Runs before the export, so the choice is handed over even when the export then fails or is
    // cancelled. The lambda captures by reference and needs options and setup alive while it runs.
    if (setup.storeExportDirectory) op.RunOnInterfaceThread([&] { setup.storeExportDirectory(options.exportDirectory); });

    switch (options.exportType) {
    case 0: RunImages(setup, options, allPages, job, now, word); break;
    case 1: RunPdf(setup, options, allPages, job, now, word); break;
    case 2: RunOcr(setup, options, allPages, job, now, word); break;
    default: job.SetText(word("WaittingDlg", "Success")); break;
    }
}

QString ExportFolderToOffer(const QString& storedExportDirectory, const QString& fallback) {
    const QString stored = storedExportDirectory.trimmed();
    if (stored.isEmpty()) return fallback;
    const QFileInfo info(stored);
    // The extension test catches a PDF that has since been deleted: /a/x.pdf still gives /a/. An
    // existing folder named x.pdf is returned as stored.
    const bool namesAPdf = !info.isDir() && stored.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    if (info.isFile() || namesAPdf) return info.path() + QLatin1Char('/');
    return stored;
}

namespace {
std::mutex sessionMutex;
// Only for callers holding sessionMutex; the getter below returns a copy, so no reference leaves
// the lock.
QString& SessionLanguage() {
    static QString languages;
    return languages;
}
}  // namespace

QString SessionOcrLanguage() {
    std::lock_guard lock(sessionMutex);
    return SessionLanguage();
}

void SetSessionOcrLanguage(const QString& languages) {
    std::lock_guard lock(sessionMutex);
    SessionLanguage() = languages;
}

}  // namespace qm
