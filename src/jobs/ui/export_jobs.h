#pragma once

#include <QString>

#include <functional>

namespace qm {

class AppModel;
class BookNode;
class JobModeTable;

// Connects job modes 7 (export the ticked pages) and 11 (export every page) to the
// page-list export of the book `currentBook` names at the time the job starts. The
// book and the settings are read on the interface thread; the export runs on the job's
// worker. `saveSettings` persists ExportDirectory after the operator chose it.
void ConnectExportJobModes(JobModeTable& table, AppModel& model, std::function<BookNode*()> currentBook,
                           std::function<void()> saveSettings);

// The OCR helper beside the running program.
QString OcrHelperProgram();

}  // namespace qm
