#pragma once

#include <memory>
#include <vector>

#include "library/tree/book_node.h"

namespace qm {

// The row operations of the page list over a book's page records, shared by the list
// model and the list control. The selected flag of a record is `current`; at most one
// record carries it.
using PageRows = std::vector<std::unique_ptr<PageRecord>>;

// Clears every selected flag and selects `row`; null (nothing selected) outside the list.
PageRecord* SelectRow(PageRows* rows, int row);
// The first selected row, or -1.
int SelectedRow(const PageRows* rows);
PageRecord* SelectedPage(const PageRows* rows);
// The row of the record with `id`, or -1.
int RowOfId(const PageRows* rows, int id);
// The row holding exactly this record (for messages that carry a record that may have
// gone since they were posted), or -1.
int RowOfRecord(const PageRows* rows, const PageRecord* record);
PageRecord* PageAt(const PageRows* rows, int row);
bool AnyTicked(const PageRows* rows);
bool AllTicked(const PageRows* rows);  // false for an empty list
void SetAllTicked(PageRows* rows, bool ticked);

// Moving the selection one row; `boundary` tells that the first (last) row was already
// selected, which then stays selected. Nothing selected: no page and no change.
struct RowStep {
    PageRecord* page = nullptr;
    bool boundary = false;
};
RowStep SelectPreviousRow(PageRows* rows);
RowStep SelectNextRow(PageRows* rows);

}  // namespace qm
