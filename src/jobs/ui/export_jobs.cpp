/*
 * Builds the job bodies for two export modes and registers them in the mode table. A body runs in
 * two steps: a call to the interface thread copies the book, options and texts into a setup
 * record, then the export works from that record.
 */
#include "jobs/ui/export_jobs.h"

#include <QCoreApplication>
#include <QString>

#include "jobs/export/page_list_export.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_modes.h"
#include "jobs/runner/job_operator.h"
#include "library/model/app_model.h"

namespace qm {

QString OcrHelperProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/lexotor"); }

void ConnectExportJobModes(JobModeTable& table, AppModel& model, std::function<BookNode*()> currentBook,
                           std::function<void()> saveSettings) {
    // The chosen page range is fixed here and the callbacks are copied into the body, but the
    // model is held by reference and must outlive the connected modes.
    const auto body = [&model, currentBook, saveSettings](bool allPages) {
        return [&model, currentBook, saveSettings, allPages](const JobRequest&, JobContext& job) {
            PageListExportSetup setup;
            // The lambda fills the local setup by reference, so the code below relies on this call
            // returning only after it has run.
            job.Operator().RunOnInterfaceThread([&] {
                BookNode* book = currentBook ? currentBook() : nullptr;
                // With no current book, or a node of another type, haveBook is false and the
                // export is still called.
                setup.haveBook = book && book->type == NodeBook;
                if (setup.haveBook) setup.book = SnapshotBook(model.tree, *book);
                setup.options = ExportOptions::FromSettings(model.settings, SessionOcrLanguage());
                setup.texts = model.texts;
                setup.languageMode = model.settings.LanguageMode;
                setup.caption = model.texts.Text(QStringLiteral("MainDialog"), QStringLiteral("Caption"));
            });
            setup.ocrHelper = OcrHelperProgram();
            setup.storeExportDirectory = [&model, saveSettings](const QString& directory) {
                model.settings.ExportDirectory = directory;
                if (saveSettings) saveSettings();
                else model.SaveSettings();
            };
            RunPageListExport(setup, allPages, job);
        };
    };
    table.Connect(JobModeExportTicked, body(false));
    table.Connect(JobModeExportAll, body(true));
}

}  // namespace qm
