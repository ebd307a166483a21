#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qm {

class AppModel;

// Libraries for trying out and measuring the browse view: books of drawn pages with
// lines of text, a page number and a barcode, with the full file set of every page
// (source spread, processed left and right pages, the source halves, thumbnails).
struct LibraryFixtureOptions {
    int books = 3;
    int pagesPerBook = 12;
    QSize pageSize{1240, 1754};  // one processed page
    bool barcodes = true;
    int jpegQuality = 85;
};

// One page: paper, a running head, lines of text, the page number and, unless `code`
// is empty, a Code 128 barcode of `code` near the foot.
QImage DrawFixturePage(const QString& title, int pageNumber, QSize size, const QString& code);
// A Code 128 barcode of `text` as a black-on-white picture `width` wide.
QImage DrawBarcode(const QString& text, int width, int height);

// Adds a category "Fixtures" with the books to the model's tree (making the root when
// there is none), writes every page's files below the model's OutputDir and saves the
// model. False with `error` set when a file could not be written.
bool MakeFixtureLibrary(AppModel& model, const LibraryFixtureOptions& options, QString* error);

}  // namespace qm
