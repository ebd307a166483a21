/*
 * Searches and flag updates run in a straight pass over a book's page records, a row being an
 * index into that vector. Selection lives in the records themselves, so the step functions find
 * the flagged row, clamp its neighbour to the list and leave the flag change to SelectRow. A null
 * list reads as an empty one throughout.
 */
#include "pipeline/pages/page_rows.h"

#include <algorithm>

namespace qm {

PageRecord* SelectRow(PageRows* rows, int row) {
    if (!rows) return nullptr;
    for (auto& page : *rows) page->current = false;
    if (row < 0 || row >= int(rows->size())) return nullptr;
    PageRecord* page = (*rows)[size_t(row)].get();
    page->current = true;
    return page;
}

int SelectedRow(const PageRows* rows) {
    if (!rows) return -1;
    for (size_t i = 0; i < rows->size(); ++i)
        if ((*rows)[i]->current) return int(i);
    return -1;
}

PageRecord* SelectedPage(const PageRows* rows) { return PageAt(rows, SelectedRow(rows)); }

int RowOfId(const PageRows* rows, int id) {
    if (!rows) return -1;
    for (size_t i = 0; i < rows->size(); ++i)
        if ((*rows)[i]->id == id) return int(i);
    return -1;
}

// Compares addresses only and never reads through `record`, so a pointer to a destroyed page may
// be passed.
int RowOfRecord(const PageRows* rows, const PageRecord* record) {
    if (!rows || !record) return -1;
    for (size_t i = 0; i < rows->size(); ++i)
        if ((*rows)[i].get() == record) return int(i);
    return -1;
}

PageRecord* PageAt(const PageRows* rows, int row) {
    if (!rows || row < 0 || row >= int(rows->size())) return nullptr;
    return (*rows)[size_t(row)].get();
}

bool AnyTicked(const PageRows* rows) {
    return rows && std::any_of(rows->begin(), rows->end(), [](const auto& p) { return p->ticked; });
}

bool AllTicked(const PageRows* rows) {
    // std::all_of is true for an empty range, hence the separate test for emptiness.
    return rows && !rows->empty() && std::all_of(rows->begin(), rows->end(), [](const auto& p) { return p->ticked; });
}

void SetAllTicked(PageRows* rows, bool ticked) {
    if (!rows) return;
    for (auto& page : *rows) page->ticked = ticked;
}

RowStep SelectPreviousRow(PageRows* rows) {
    const int row = SelectedRow(rows);
    if (row < 0) return {};
    // From row 3 this selects row 2; from row 0 the clamp selects row 0 again and reports the
    // boundary.
    return {SelectRow(rows, std::max(0, row - 1)), row == 0};
}

RowStep SelectNextRow(PageRows* rows) {
    const int row = SelectedRow(rows);
    if (row < 0) return {};
    const int last = int(rows->size()) - 1;
    return {SelectRow(rows, std::min(last, row + 1)), row == last};
}

}  // namespace qm
