#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "jobs/export/export_book.h"

namespace qm {

class JobContext;

// The extension of OcrSaveType 0..3: ".docx" (Word as Office Open XML, which Word and
// LibreOffice open without a warning), ".xlsx", ".txt", ".pdf"; "" for other values.
QString OcrExtension(int ocrSaveType);
// "<folder>/%Y%m%d_%H%M%S<extension>".
QString OcrOutputPath(const QString& folder, const QDateTime& now, int ocrSaveType);
// Every space of `text` as "*" (the helper's argument convention), and back.
QString StarSpaces(QString text);
QString UnstarSpaces(QString text);
// Where the helper writes its document until it is complete: a hidden file beside the
// output with the same extension. Removed when the helper fails or is stopped.
QString OcrPartialPath(const QString& outputPath);

// The language strings of the export dialog's list, entry by entry.
const QStringList& OcrLanguageStrings();
// True when every comma-separated name of `languages` is one the helper knows.
bool KnownOcrLanguages(const QString& languages);

// The helper's command: program and the six arguments.
struct OcrHelperCall {
    QString program;
    QStringList arguments;  // caption, languages, output, count, image folder, image list
    QString outputPath;
    int imageCount = 0;
};

// The call for the processed halves (left, then right, each when it exists) of the
// pages taking part; nothing when there is no such half.
std::optional<OcrHelperCall> BuildOcrCall(const ExportBook& book, bool allPages, const QString& program,
                                          const QString& caption, const QString& languages,
                                          const QString& outputPath);

struct OcrRunOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error;  // why the helper could not start or failed (its last error line)
};

// Runs the helper with its argument vector (never through a shell), turning its "%d/%d"
// progress lines into the job's text and the operator's message 1025; the Esc button
// stops it and removes its partial document.
OcrRunOutcome RunOcrHelper(const OcrHelperCall& call, JobContext& job, const QString& savingText);

// The percent of message 1025 for "done/total": 99 once every page is recognised and
// the document is being saved.
int OcrPercent(int done, int total);

}  // namespace qm
