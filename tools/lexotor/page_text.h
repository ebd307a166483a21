#pragma once

#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace lexotor {

// A run of words of one line with no wide gap inside: a cell of a table-like region.
struct TextCell {
    std::string text;
    int left = 0;
};

struct TextLine {
    std::vector<TextCell> cells;  // split where the gap between words is wide
    int height = 0;
};

// What one page gave: its plain text, its paragraphs (each a list of lines) and its
// lines split into cells.
struct PageText {
    std::string text;
    std::vector<std::vector<std::string>> paragraphs;
    std::vector<TextLine> lines;
};

// Reads the recognised page out of `api` (after Recognize).
PageText CollectPageText(tesseract::TessBaseAPI& api);

// The column of each cell when the page looks like a table (at least two lines with
// more than one cell whose cells line up); every cell in column 0 otherwise. Returns one
// column index per cell, line by line.
std::vector<std::vector<int>> CellColumns(const std::vector<TextLine>& lines);

}  // namespace lexotor
