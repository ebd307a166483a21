/*
 * Prepares what an export works on, apart from writing files. SnapshotBook copies a book's folder
 * and page records into an ExportBook, and FromSettings turns the stored setting texts into typed
 * options, so a job can run on these copies without the live tree or settings. The ExportBook
 * methods then pick the pages and build their file paths from the copied folder. ParsePageList and
 * FindBookByPath turn typed text into page indexes and a book, and give nothing for text that does
 * not match.
 */
#include "jobs/export/export_book.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/base/stored_number.h"
#include "core/settings/app_settings.h"
#include "library/tree/book_tree.h"

namespace qm {

// Returns copies, so the result stays valid when the book goes away.
std::vector<ExportPage> ExportBook::TakingPart(bool allPages) const {
    std::vector<ExportPage> out;
    for (const ExportPage& page : pages)
        if (allPages || page.ticked) out.push_back(page);
    return out;
}

int ExportBook::TickedCount() const {
    int count = 0;
    for (const ExportPage& page : pages) count += page.ticked ? 1 : 0;
    return count;
}

QString ExportBook::SourcePath(const ExportPage& page) const { return PageSourcePath(bookFolder, page.pagePath); }

QString ExportBook::ProcessedPath(const ExportPage& page, PageSide side) const {
    return PageProcessedPath(bookFolder, page.pagePath, side);
}

// The folder gets its slash here, since other export code appends names straight to bookFolder.
ExportBook SnapshotBook(const BookTree& tree, const BookNode& book) {
    ExportBook out;
    out.bookFolder = WithSlash(tree.NodeFolderPath(&book));
    out.name = book.name;
    out.pages.reserve(book.pages.size());
    for (const auto& page : book.pages) out.pages.push_back({page->path, page->PaperType, page->ticked});
    return out;
}

// The folder name is trimmed but the name prefix is taken as it is, spaces included. multiTiffFile
// is not a setting and stays empty, which means a generated name.
ExportOptions ExportOptions::FromSettings(const AppSettings& settings, const QString& ocrLanguage) {
    ExportOptions o;
    o.exportType = TextToInt(settings.ExportType);
    o.sourceCheck = TextToInt(settings.ImageType_SourceCheck) != 0;
    o.splitCheck = TextToInt(settings.SplitCheck) != 0;
    o.imageFormat = TextToInt(settings.Image);
    o.exportDirectory = settings.ExportDirectory.trimmed();
    o.imageNamePrefix = settings.ImageNamePrefix;
    o.pdfQuality = TextToInt(settings.PDFQuality);
    o.ocrSaveType = TextToInt(settings.OcrSaveType);
    const int quality = TextToInt(settings.ImageQuality);
    // A quality outside 1..100, such as 0 or 150, becomes 95.
    o.jpegQuality = quality >= 1 && quality <= 100 ? quality : 95;
    o.ocrLanguage = ocrLanguage;
    return o;
}

// Hyphens stand between the time parts because the stamp goes into file names, where Windows
// allows no colon.
QString ExportStamp(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("[%04d-%02d-%02d %02d-%02d-%02d]", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

// An empty folder stays empty: a slash here would turn "no folder chosen" into the root folder and
// defeat the emptiness check of the image export.
QString WithSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

// With 10 pages, "1-3,7,2" gives 0, 1, 2, 6: the order is kept and the second mention of page 2 is
// dropped. One bad part rejects the whole list.
std::optional<std::vector<int>> ParsePageList(const QString& text, int pageCount, QString* error) {
    // Spaces are allowed around the numbers and the hyphen. An empty part does not match, so
    // "1,,2" and a trailing comma are errors.
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    std::vector<int> pages;
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    const QStringList parts = text.split(QLatin1Char(','));
    if (text.trimmed().isEmpty()) return fail(QStringLiteral("no page given"));
    for (const QString& part : parts) {
        const auto match = item.match(part);
        if (!match.hasMatch()) return fail(QStringLiteral("'%1' is not a page number or range").arg(part.trimmed()));
        const int first = match.captured(1).toInt();
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        // toInt gives 0 for a number too large for an int, so such a number is rejected here, as a
        // first page and as a last one.
        if (first < 1 || last < first) return fail(QStringLiteral("'%1' is not a range of pages").arg(part.trimmed()));
        // Checked before the range is expanded, so a huge last page never reaches the loop.
        if (last > pageCount)
            return fail(QStringLiteral("page %1 is beyond the book's %2 pages").arg(last).arg(pageCount));
        for (int page = first; page <= last; ++page)
            if (std::find(pages.begin(), pages.end(), page - 1) == pages.end()) pages.push_back(page - 1);
    }
    return pages;
}

// Names must match exactly, case included, while extra slashes are ignored. Among children of the
// same name the first one is followed, without going back to try another.
BookNode* FindBookByPath(const BookTree& tree, const QString& path) {
    BookNode* node = tree.Root();
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!node || names.isEmpty()) return nullptr;
    for (const QString& name : names) {
        BookNode* next = nullptr;
        for (const auto& child : node->children)
            if (child->name == name) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    // A path that ends on a node of another type, such as a category, finds nothing.
    return node->type == NodeBook ? node : nullptr;
}

}  // namespace qm
