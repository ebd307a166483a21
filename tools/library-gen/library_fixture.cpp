/*
 * Fills a library model with made-up books and draws the pictures that belong to them. For each
 * opening it draws two pages, sets them side by side as the captured source, saves the source, the
 * processed pages and the source halves, makes thumbnails and then enters the source in the book
 * tree. The model is saved once, after all books; a failed picture ends the run before that and
 * leaves the files and nodes made so far.
 */
#include "library_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "library/model/app_model.h"
#include "library/paths/book_folders.h"
#include "library/paths/file_names.h"
#include "library/paths/file_thumbnail.h"
#include "library/paths/page_paths.h"

namespace qm {
namespace {

const char* const kWords[] = {"the", "library", "of", "pages", "turned", "under", "a", "lamp", "book", "scanner",
                              "light", "quiet", "reading", "room", "paper", "ink", "margin", "chapter", "line", "word"};

// Creates the missing folders first, since QImage::save does not. The error pointer may be null.
bool Save(const QImage& image, const QString& path, int quality, QString* error) {
    QDir().mkpath(QFileInfo(path).path());
    if (image.save(path, "JPEG", quality)) return true;
    if (error) *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

}  // namespace

// The picture can be wider than asked for, as the encoder doesn't squeeze a code below one pixel
// per module. Callers should place it by its real size.
QImage DrawBarcode(const QString& text, int width, int height) {
    const auto bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(10).encode(
        text.toStdWString(), width, height);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        // The row address is fetched for each line because QImage pads rows to a multiple of four
        // bytes.
        uchar* row = image.scanLine(y);
        for (int x = 0; x < bits.width(); ++x) row[x] = bits.get(x, y) ? 0 : 255;
    }
    return image;
}

// All measures follow from the page size. At 1600 x 2400 the margin is 160, the font 40 and the
// line step 60 pixels; text stops at 2240, or at 2080 when a barcode needs the room below.
QImage DrawFixturePage(const QString& title, int pageNumber, QSize size, const QString& code) {
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(246, 243, 235));
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    const int margin = size.width() / 10;
    QFont font(QStringLiteral("DejaVu Serif"));
    // The lower limit of 8 also keeps the line step at 12 or more, so the loop down the page comes
    // to an end on tiny sizes.
    font.setPixelSize(std::max(8, size.height() / 60));
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRect(margin, margin / 2, size.width() - 2 * margin, margin / 2), Qt::AlignCenter, title);
    const int lineHeight = font.pixelSize() * 3 / 2;
    const int bottom = size.height() - margin * (code.isEmpty() ? 1 : 2);
    // The words depend only on the page number, the title's length and the measured widths, not on
    // a clock, so a page can be drawn again alike.
    unsigned seed = unsigned(pageNumber * 7919 + title.size());
    for (int y = margin + lineHeight; y < bottom; y += lineHeight) {
        QString line;
        // Stops six font sizes short of the text width, which leaves room for the word that
        // crosses the limit. At 1600 pixels wide, words are added while the line is under 1040, in
        // a text area of 1280.
        while (p.fontMetrics().horizontalAdvance(line) < size.width() - 2 * margin - font.pixelSize() * 6) {
            seed = seed * 1103515245u + 12345u;
            // Takes the upper bits of the generator, since the lowest bits of such a sequence
            // repeat after a few steps. The unsigned overflow above is intended and well defined.
            line += QString::fromLatin1(kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)]) + u' ';
        }
        p.drawText(margin, y, line.trimmed());
    }
    if (!code.isEmpty()) {
        // Centred by the width the barcode really has, which may exceed the half page requested.
        const QImage bar = DrawBarcode(code, size.width() / 2, margin * 2 / 3);
        p.drawImage(QPoint((size.width() - bar.width()) / 2, bottom + margin / 6), bar);
    }
    p.drawText(QRect(0, size.height() - margin / 2, size.width(), margin / 3), Qt::AlignCenter,
               QString::number(pageNumber));
    return page;
}

bool MakeFixtureLibrary(AppModel& model, const LibraryFixtureOptions& options, QString* error) {
    BookTree& tree = model.tree;
    const QDateTime now = QDateTime::currentDateTime();
    // Each node gets its own millisecond: the root 0, the category 1 and the books from 2 on.
    const auto stamp = [&](int n) { return now.addMSecs(n).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss_zzz")); };
    BookNode* root = tree.Root();
    // A library that already has a root keeps it, and the new category is added below.
    if (!root) root = tree.CreateNode(QStringLiteral("Library"), NodeRoot, nullptr, stamp(0));
    BookNode* category = tree.CreateNode(QStringLiteral("Fixtures"), NodeCategory, root, stamp(1));
    if (!category) {
        if (error) *error = QStringLiteral("cannot make the category");
        return false;
    }
    int pageNumber = 0;
    for (int b = 0; b < options.books; ++b) {
        const QString title = QStringLiteral("Book %1").arg(b + 1);
        BookNode* book = tree.CreateNode(title, NodeBook, category, stamp(2 + b));
        const QString folder = tree.NodeFolderPath(book);
        CreateBookFolders(folder);
        // Books start an hour apart going back in time, so their capture times don't mix at
        // ordinary page counts.
        const QDateTime base = now.addSecs(-3600 * (b + 1));
        // One turn makes an opening, not a single page: a pagesPerBook of 3 gives the page numbers
        // 1 to 6 and three entries in the tree.
        for (int i = 0; i < options.pagesPerBook; ++i) {
            // The step of 1001 ms changes both the seconds and the milliseconds from one capture
            // to the next. The other paths of this opening are derived from the source path.
            const QString source = JoinPath(JoinPath(folder, QStringLiteral("Source")),
                                            CaptureFileName(base.addMSecs(i * 1001)));
            const auto code = [&](int n) {
                return options.barcodes ? QStringLiteral("QM-%1-%2").arg(b + 1).arg(n, 4, 10, QLatin1Char('0')) : QString();
            };
            // Only left pages carry a code: the second opening of book 1 has "QM-1-0003" on page 3
            // and nothing on page 4.
            const QImage left = DrawFixturePage(title, 2 * i + 1, options.pageSize, code(2 * i + 1));
            const QImage right = DrawFixturePage(title, 2 * i + 2, options.pageSize, QString());
            // The source: the open book on a dark desk.
            const QSize pageSize = options.pageSize;
            // Leaves a border of a tenth of the page width at the sides and a sixteenth of its
            // height above and below. Pages of 1000 x 1600 give 2200 x 1800, with the left page at
            // (100, 100) and the right at (1100, 100).
            QImage spread(pageSize.width() * 2 + pageSize.width() / 5, pageSize.height() + pageSize.height() / 8,
                          QImage::Format_RGB32);
            spread.fill(QColor(38, 36, 34));
            {
                // The inner block ends the painter before the picture is saved.
                QPainter p(&spread);
                const QPoint at(pageSize.width() / 10, pageSize.height() / 16);
                p.drawImage(at, left);
                p.drawImage(at + QPoint(pageSize.width(), 0), right);
            }
            const QString leftPath = PageProcessedPath(folder, source, PageSide::Left);
            const QString rightPath = PageProcessedPath(folder, source, PageSide::Right);
            // The first pair spells out its type because spread is not const; without that the
            // pairs would differ in type and could not form one list.
            for (const auto& [image, path] :
                 {std::pair<const QImage*, QString>{&spread, source}, std::pair{&left, leftPath}, std::pair{&right, rightPath},
                  std::pair{&left, PageSourceHalfPath(folder, source, PageSide::Left)},
                  std::pair{&right, PageSourceHalfPath(folder, source, PageSide::Right)}}) {
                if (!Save(*image, path, options.jpegQuality, error)) return false;
            }
            // Runs after the saves because it is given only paths. The source halves get no
            // thumbnail.
            for (const QString& path : {source, leftPath, rightPath}) MakeFileThumbnail(path);
            tree.AddImage(source, book, book->name, true, false, false, 0, 1, 0, 0);
            ++pageNumber;
        }
    }
    if (!model.SaveModel()) {
        if (error) *error = QStringLiteral("cannot save %1").arg(model.SettingsPath());
        return false;
    }
    return true;
}

}  // namespace qm
