/*
 * Reads a recognised page into text, paragraphs and cells, and works out which table column each
 * cell belongs in. One walk over the words fills paragraphs and lines together, starting new ones
 * where the iterator reports a boundary and a new cell where the gap is wide. The column step
 * needs only the cells' left edges and the line heights in pixels, so it runs later without
 * Tesseract.
 */
#include "page_text.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lexotor {
namespace {

// The first code point of UTF-8 text (0 for none).
char32_t FirstCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. E4 B8 AD gives 4, then 0x138, then 0x4E2D. The loop also stops at the end of
    // a cut-off sequence.
    char32_t cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra && i < int(s.size()); ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[size_t(i)]) & 0x3F);
    return cp;
}

char32_t LastCodePoint(const std::string& s) {
    // Steps back over continuation bytes (10xxxxxx) until s[i - 1] is the lead byte of the last
    // character.
    size_t i = s.size();
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    return i > 0 ? FirstCodePoint(s.substr(i - 1)) : 0;
}

// The range also takes in Japanese kana, but not Hangul syllables, which start at 0xAC00, so
// Korean words keep their spaces.
bool Ideographic(char32_t cp) { return cp >= 0x2E80 && cp <= 0x9FFF; }

// Words join with a space, except between two ideographs.
void AppendWord(std::string& text, const std::string& word) {
    if (!text.empty() && !(Ideographic(LastCodePoint(text)) && Ideographic(FirstCodePoint(word)))) text += ' ';
    text += word;
}

// Takes over a string that Tesseract allocated with new[] and frees it; null becomes an empty
// string.
std::string Owned(char* text) {
    std::string out = text ? text : "";
    delete[] text;
    return out;
}

}  // namespace

PageText CollectPageText(tesseract::TessBaseAPI& api) {
    PageText page;
    page.text = Owned(api.GetUTF8Text());
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return page;
    using tesseract::RIL_PARA;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    int lastRight = 0;
    do {
        // In this do-while loop, continue goes to the Next call in the condition, so skipping a
        // word still moves on.
        if (it->Empty(RIL_WORD)) continue;
        if (it->IsAtBeginningOf(RIL_PARA) || page.paragraphs.empty()) page.paragraphs.emplace_back();
        if (it->IsAtBeginningOf(RIL_TEXTLINE) || page.lines.empty()) {
            page.paragraphs.back().emplace_back();
            page.lines.emplace_back();
            int l = 0, t = 0, r = 0, b = 0;
            it->BoundingBox(RIL_TEXTLINE, &l, &t, &r, &b);
            // At least 1, so that the gap limit is never zero.
            page.lines.back().height = std::max(1, b - t);
            // Marks that the line has no word yet, so its first word opens a cell whatever its
            // position.
            lastRight = -1;
        }
        const std::string word = Owned(it->GetUTF8Text(RIL_WORD));
        if (word.empty()) continue;
        int l = 0, t = 0, r = 0, b = 0;
        it->BoundingBox(RIL_WORD, &l, &t, &r, &b);
        // The paragraph gets the whole line with ordinary spaces; only the cells below record wide
        // gaps. With a line height of 30, a word starting 60 pixels after the last one joins its
        // cell, and one at 61 opens a new cell.
        AppendWord(page.paragraphs.back().back(), word);
        TextLine& line = page.lines.back();
        // A gap wider than twice the line's height starts a new cell.
        if (lastRight < 0 || l - lastRight > 2 * line.height || line.cells.empty()) line.cells.push_back({std::string(), l});
        AppendWord(line.cells.back().text, word);
        lastRight = r;
    } while (it->Next(RIL_WORD));
    return page;
}

std::vector<std::vector<int>> CellColumns(const std::vector<TextLine>& lines) {
    std::vector<std::vector<int>> columns;
    columns.reserve(lines.size());
    std::vector<int> lefts;
    int heightSum = 0, heightCount = 0, multiCellLines = 0;
    for (const TextLine& line : lines) {
        heightSum += line.height;
        ++heightCount;
        if (line.cells.size() > 1) {
            ++multiCellLines;
            for (const TextCell& cell : line.cells) lefts.push_back(cell.left);
        }
    }
    // One split line is not enough to show a table. Cells are then numbered by their place in the
    // line, so a line with three cells gets 0, 1, 2.
    if (multiCellLines < 2) {
        for (const TextLine& line : lines) columns.emplace_back(line.cells.size(), 0);
        // A line split into cells still keeps them side by side.
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t c = 0; c < columns[i].size(); ++c) columns[i][c] = int(c);
        return columns;
    }
    // Column anchors: the left edges of cells of multi-cell lines, merged when closer
    // than twice the typical line height.
    const int tolerance = 2 * std::max(1, heightSum / std::max(1, heightCount));
    // Sorting lets one pass find the groups. Each edge is compared with the anchor, not with its
    // neighbour, so groups cannot creep: with a tolerance of 40, the edges 100, 130, 150 give the
    // anchors 100 and 150.
    std::sort(lefts.begin(), lefts.end());
    std::vector<int> anchors;
    for (int left : lefts)
        if (anchors.empty() || left - anchors.back() > tolerance) anchors.push_back(left);
    for (const TextLine& line : lines) {
        std::vector<int> lineColumns;
        int previous = -1;
        for (const TextCell& cell : line.cells) {
            // The nearest anchor wins, the left one on a tie. Lines with a single cell are placed
            // this way too, though they set no anchors.
            int best = 0;
            for (size_t a = 0; a < anchors.size(); ++a)
                if (std::abs(anchors[a] - cell.left) < std::abs(anchors[size_t(best)] - cell.left)) best = int(a);
            // Two cells nearest to the same anchor would otherwise share a column. With anchors
            // 100 and 400, cells at 100 and 130 get columns 0 and 1. The index can run past the
            // last anchor.
            best = std::max(best, previous + 1);  // cells of a line keep their order
            lineColumns.push_back(best);
            previous = best;
        }
        columns.push_back(std::move(lineColumns));
    }
    return columns;
}

}  // namespace lexotor
