#pragma once

#include <QString>

#include <functional>

#include "imaging/engine/vistrel.h"

namespace qm {

// One page to flatten again: its captured photo and its processed page files.
struct ReflattenPage {
    QString source, left, right;
    bool split = true;  // PaperType: a double page gets a right page
};

// The flattening engine's call (Vistrel_AutoFlat by default); replaceable in tests.
using FlattenEngine = std::function<int(const QString& source, const QString& left, const QString& right,
                                        const VistrelFlatOptions& options)>;

// How the pages of a book are flattened again: the engine options (remove-finger forced
// on) and the thumbnail's number rules.
struct ReflattenSetup {
    QString bookFolder;
    VistrelFlatOptions options;
    int addPageIndex = 0;   // AddPageIndex: below 1 no number is stamped
    int listRowCount = 0;   // the number a thumbnail gets (page number -1: the list's count)
    FlattenEngine engine;   // empty: Vistrel_AutoFlat
};

// Flattens one page again from its captured photo: the old processed pages and their
// thumbnails are removed first, so a failure leaves no stale picture; the engine
// writes new pages, and each written page gets a numbered thumbnail. The page's colour
// mode is not applied again: the processed pages come out in the photo's colours.
// Returns the engine's result (-1 on failure).
int ReflattenOnePage(const ReflattenPage& page, const ReflattenSetup& setup);

}  // namespace qm
