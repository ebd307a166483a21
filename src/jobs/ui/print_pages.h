#pragma once

// Printing pictures on a QPrinter: a CUPS queue, or a PDF file in the tests.

#include <QString>
#include <QStringList>

#include "jobs/batch/print_layout.h"

class QPrinter;

namespace qm {

// The names of the printers the print system knows, the default one first.
QStringList PrinterNames();

// Sets the printer's paper and orientation from the choice (the whole sheet is the
// drawing area, as the placement expects).
void ApplyPaper(QPrinter& printer, const PrintChoice& choice);

// The sheet of the choice in the printer's pixels.
QSize SheetPixels(const QPrinter& printer, const PrintChoice& choice);

// Prints the picture file on one sheet as the print dialog's preview shows it, in a
// document named "My Printer". False with `error` set when the picture cannot be read
// or the printer cannot start the document.
bool PrintPicture(QPrinter& printer, const QString& file, const PrintChoice& choice, QString* error = nullptr);

// The batch print: every existing file on its own sheet, fitted into an A4 portrait
// area (a smaller picture keeps one pixel per printer pixel), centred, in a document
// named "szPicturePrint". Missing or unreadable files are skipped. The number of
// sheets printed; -1 (with `error`) when the document could not be started or a sheet
// could not be added.
int PrintSheets(QPrinter& printer, const QStringList& files, QString* error = nullptr);

}  // namespace qm
