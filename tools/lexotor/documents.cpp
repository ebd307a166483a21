/*
 * Turns the recognised pages into one text, Word or Excel file. The three writers take the same
 * page list but read different parts of it: the text writer uses the plain text, the Word writer
 * the paragraphs, and the Excel writer the lines with their cells. The Word file is a zip archive
 * of four XML parts built in memory, two of them fixed. In each writer the last step decides
 * success, because errors from buffered or delayed writing show only at the flush or close.
 */
#include "documents.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <list>

namespace lexotor {

// Works byte by byte, which suits UTF-8: bytes of multi-byte characters are 0x80 or above and pass
// through unchanged. Line feeds and carriage returns are dropped too, so a caller that wants a
// line break must write its own element for it.
std::string XmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // The cast matters where char is signed: without it the bytes of accented or Chinese
            // letters would be negative, count as below 0x20 and vanish.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
            out += c;
        }
    }
    return out;
}

bool WriteText(const std::string& path, const std::vector<PageText>& pages, std::string& error) {
    // Binary mode keeps line ends as they are in the page text on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < pages.size(); ++i) {
        out << pages[i].text;
        // The form feed stands between pages, not after the last: three pages give two. An empty
        // page still gets its separator, so page numbers can be counted from the form feeds.
        if (i + 1 < pages.size()) out << '\f';
    }
    // Flushing first brings out errors such as a full disk. A file that could not be opened is
    // caught by the same test, since writes to a failed stream do nothing.
    out.flush();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

// The part names here must match the entry names in WriteDocx, with a leading slash added. A part
// that is added or renamed there needs the same change here.
const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// Leads a reader from the package to its main document and its properties. The targets are
// relative to the archive's root and must also match the entry names in WriteDocx.
const char* kPackageRelations =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "</Relationships>";

std::string CoreProperties(const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>" + XmlText(title) + "</dc:title><dc:creator>" + XmlText(title) + "</dc:creator>"
           "</cp:coreProperties>";
}

// The XML is joined from strings, so page text must pass through XmlText before it goes in; a bare
// "&" would make the whole document unreadable.
std::string DocumentXml(const std::vector<PageText>& pages) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (size_t p = 0; p < pages.size(); ++p) {
        // The break has a paragraph of its own, before each page but the first: three pages give
        // two breaks. A page without paragraphs still gets an empty one.
        if (p > 0) xml += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        if (pages[p].paragraphs.empty()) xml += "<w:p/>";
        for (const auto& paragraph : pages[p].paragraphs) {
            xml += "<w:p><w:r>";
            for (size_t l = 0; l < paragraph.size(); ++l) {
                if (l > 0) xml += "<w:br/>";
                // Without the preserve attribute, spaces at the start or end of a line may be
                // dropped by the reader.
                xml += "<w:t xml:space=\"preserve\">" + XmlText(paragraph[l]) + "</w:t>";
            }
            xml += "</w:r></w:p>";
        }
    }
    // A4 with 2.5 cm margins.
    xml += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
           "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" "
           "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    return xml;
}

}  // namespace

bool WriteDocx(const std::string& path, const std::vector<PageText>& pages, const std::string& title,
               std::string& error) {
    int code = 0;
    // An existing file is treated as empty, so no entries of an older document remain in the new
    // one.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // With no archive to ask for its error, the text is made from the bare code through a
        // temporary error object, which has to be released again.
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = "cannot create " + path + ": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    // The parts must live until the archive is closed.
    const std::list<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kPackageRelations},
        {"docProps/core.xml", CoreProperties(title)},
        {"word/document.xml", DocumentXml(pages)},
    };
    for (const auto& [name, content] : parts) {
        // The last argument, 0, tells libzip not to free the buffer; it keeps a pointer to the
        // string and reads it in zip_close.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A successful add hands the source to the archive; after a failed one it still
            // belongs to this function.
            if (source) zip_source_free(source);
            error = std::string("cannot add ") + name + ": " + zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
    }
    // The compressing and writing happen here. A failed close leaves the archive open, so it must
    // be discarded to free it.
    if (zip_close(archive) < 0) {
        error = "cannot write " + path + ": " + zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

bool WriteXlsx(const std::string& path, const std::vector<PageText>& pages, std::string& error) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) {
        error = "cannot create " + path;
        return false;
    }
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string name = "Page " + std::to_string(p + 1);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        if (!sheet) {
            error = "cannot add the sheet " + name;
            // Closing is also what frees the workbook, so it is needed on this way out as well.
            workbook_close(workbook);
            return false;
        }
        // The result runs parallel to the page's lines and cells: columns[row][c] belongs to
        // lines[row].cells[c]. Columns are worked out per page, so sheets don't share a layout.
        const auto columns = CellColumns(pages[p].lines);
        for (size_t row = 0; row < pages[p].lines.size(); ++row) {
            const auto& cells = pages[p].lines[row].cells;
            for (size_t c = 0; c < cells.size(); ++c)
                worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(columns[row][c]), cells[c].text.c_str(), nullptr);
        }
    }
    // The file is written here and the workbook is freed whether or not that succeeds; the pointer
    // must not be used afterwards.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        error = std::string("cannot write ") + path + ": " + lxw_strerror(result);
        return false;
    }
    return true;
}

}  // namespace lexotor
