/*
 * Hands the processed halves to an external OCR program and follows it until it ends. BuildOcrCall
 * gathers the existing halves into a positional argument list, and RunOcrHelper starts the
 * program, turns its "done/total" lines into progress and judges the result. The helper must print
 * one such line per step on standard output and its reason for a failure last on standard error.
 * Success needs a normal exit, code 0 and the document at outputPath. Cancelling or a failed exit
 * also removes the partial file, whose name both sides must form alike.
 */
#include "jobs/export/ocr_export.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "jobs/runner/job_context.h"
#include "jobs/runner/job_operator.h"

namespace qm {

QString OcrExtension(int ocrSaveType) {
    switch (ocrSaveType) {
    case 0: return QStringLiteral(".docx");
    case 1: return QStringLiteral(".xlsx");
    case 2: return QStringLiteral(".txt");
    case 3: return QStringLiteral(".pdf");
    default: return {};
    }
}

// The name is exact to the second, so two exports into one folder within the same second get the
// same path.
QString OcrOutputPath(const QString& folder, const QDateTime& now, int ocrSaveType) {
    return WithSlash(folder) + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + OcrExtension(ocrSaveType);
}

// Keeps an argument free of spaces for the helper: "My Book" travels as "My*Book". UnstarSpaces
// restores it exactly when the text had no star of its own.
QString StarSpaces(QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('*')); }
QString UnstarSpaces(QString text) { return text.replace(QLatin1Char('*'), QLatin1Char(' ')); }

// "/out/a.docx" becomes "/out/.~a.part.docx". The real suffix stays last, and only the text after
// the last dot counts as suffix.
QString OcrPartialPath(const QString& outputPath) {
    const QFileInfo info(outputPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return WithSlash(info.path()) + QStringLiteral(".~") + info.completeBaseName() + QStringLiteral(".part") + suffix;
}

// Gives nothing when no half exists, so the helper is not started for an empty list. A right half
// is taken whenever its file exists, whatever the page's split says.
std::optional<OcrHelperCall> BuildOcrCall(const ExportBook& book, bool allPages, const QString& program,
                                          const QString& caption, const QString& languages,
                                          const QString& outputPath) {
    OcrHelperCall call;
    call.program = program;
    call.outputPath = outputPath;
    const QString folder = book.bookFolder + QStringLiteral("Processed/");
    QString list;
    for (const ExportPage& page : book.TakingPart(allPages)) {
        for (PageSide side : {PageSide::Left, PageSide::Right}) {
            const QString half = book.ProcessedPath(page, side);
            if (!QFileInfo::exists(half)) continue;
            // Only file names go into the list, as the folder is passed once on its own. Each name
            // is followed by a comma, the last one too: "a.jpg,b.jpg,".
            list += QFileInfo(half).fileName() + QLatin1Char(',');
            ++call.imageCount;
        }
    }
    if (call.imageCount == 0) return std::nullopt;
    // The order is the helper's contract: caption, languages, output, count, folder, list. The
    // languages go unchanged because the known strings contain no spaces.
    call.arguments << StarSpaces(caption) << languages << StarSpaces(outputPath) << QString::number(call.imageCount)
                   << StarSpaces(folder) << StarSpaces(list);
    return call;
}

const QStringList& OcrLanguageStrings() {
    static const QStringList strings = {
        "English,ChinesePRC", "English,ChineseTaiwan", "English", "ChinesePRC", "ChineseTaiwan",
        "Thai", "German", "Russian", "Greek", "Korean",
        "Spanish", "PortugueseStandard", "Italian", "Swedish", "French",
        "Indonesian", "Polish", "Hungarian", "Croatian", "Romanian",
    };
    return strings;
}

// Checks each name alone, so "English,Thai" passes although that pair is not an entry of the list.
// An empty text passes too.
bool KnownOcrLanguages(const QString& languages) {
    for (const QString& name : languages.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!OcrLanguageStrings().contains(name.trimmed())) return false;
    return true;
}

// 99 is kept for "all pages done", which RunOcrHelper shows as the saving text. So 299 of 300
// gives 98, not 99, and 1 of 300 gives 1 instead of 0.
int OcrPercent(int done, int total) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 99;
    return std::min(98, std::max(1, done * 100 / total));
}

OcrRunOutcome RunOcrHelper(const OcrHelperCall& call, JobContext& job, const QString& savingText) {
    OcrRunOutcome outcome;
    const QString partial = OcrPartialPath(call.outputPath);
    QProcess helper;
    helper.setProgram(call.program);
    helper.setArguments(call.arguments);
    // The helper runs its own two recognition threads; Tesseract's inner OpenMP threads
    // would only fight them for the same cores.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    helper.setProcessEnvironment(environment);
    helper.start();
    if (!helper.waitForStarted(30000)) {
        outcome.error = call.program + QStringLiteral(" cannot be started: ") + helper.errorString();
        return outcome;
    }
    static const QRegularExpression progressLine(QStringLiteral("^(\\d+)/(\\d+)$"));
    QByteArray pending;
    QByteArray errors;
    int lastPercent = -1;
    const auto readOutput = [&] {
        // Output arrives in pieces, so an unfinished line waits in pending: "3/1" followed by "0"
        // and a line end is read once, as 3/10.
        pending += helper.readAllStandardOutput();
        errors += helper.readAllStandardError();
        // Keeps the end of the error text, because the last line becomes the reason and a
        // talkative helper must not fill the memory.
        if (errors.size() > 8192) errors = errors.right(8192);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(newline)).trimmed();
            pending.remove(0, newline + 1);
            const auto match = progressLine.match(line);
            if (!match.hasMatch()) continue;
            const int percent = OcrPercent(match.captured(1).toInt(), match.captured(2).toInt());
            // Many pages can share a percentage; each new value is reported once.
            if (percent == 0 || percent == lastPercent) continue;
            lastPercent = percent;
            job.Operator().OcrProgress(percent);
            job.SetText(percent == 99 ? savingText : QString::asprintf("%d%%", percent));
        }
    };
    while (helper.state() != QProcess::NotRunning) {
        if (job.CancelRequested()) {
            helper.kill();
            // Waits for the process to end before deleting, since a file still held open cannot be
            // removed on Windows.
            helper.waitForFinished(10000);
            QFile::remove(partial);
            outcome.cancelled = true;
            return outcome;
        }
        // The short wait lets a cancel request be noticed within about a tenth of a second even
        // when the helper prints nothing. Reading after each wait also empties the error channel,
        // which this wait does not watch.
        helper.waitForReadyRead(100);
        readOutput();
    }
    // Picks up what arrived between the last read and the exit, often the very line that explains
    // a failure.
    readOutput();
    // The exit code means something only after a normal exit, so the exit status is tested first
    // here and again for the message.
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        QFile::remove(partial);
        const QStringList lines = QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString reason = lines.isEmpty() ? QString() : lines.last().trimmed();
        outcome.error = helper.exitStatus() != QProcess::NormalExit
                            ? QStringLiteral("the OCR helper stopped unexpectedly")
                            : QString::asprintf("the OCR helper failed (exit code %d)", helper.exitCode());
        if (!reason.isEmpty()) outcome.error += QStringLiteral(": ") + reason;
        return outcome;
    }
    // Exit code 0 alone is not taken as proof that a document was written.
    if (!QFileInfo::exists(call.outputPath)) {
        outcome.error = QStringLiteral("the OCR helper wrote no document");
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace qm
