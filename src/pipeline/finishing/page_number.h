#pragma once

#include <QString>

#include <vector>

#include "imaging/qm/qm.h"

namespace qm {

// Stamps the page number into a page: in red, 80 pixels high, at
// (width / 2 - 50, height - 80), only when width and height both exceed 100. A negative
// page number stands for listRowCount (the rows of the page list). With no image the
// file is loaded; with a file name the numbered image is saved there. Nothing happens
// while addPageIndex (the setting AddPageIndex) is below 1. True when a number was drawn.
bool DrawIndexToImage(QMIMAGE image, const QString& file, int pageNumber, int addPageIndex, int listRowCount);

// The page number for the last listed page (or, with countOneMore, for a page after all
// listed pages): 1 plus, for each earlier page of the book, 2 for a split page and 1
// otherwise. bookSplitFlags holds the split flag of every page of the selected book.
int NextPageNumber(bool bookSelected, const std::vector<bool>& bookSplitFlags, int listRowCount, bool countOneMore);

}  // namespace qm
