#pragma once

// Turns one captured source file of a book into its finished pages: flattened (and split)
// or kept as photographed, then coloured, stamped with the resolution, numbered and
// thumbnailed. Touches only the files of that page, so it runs on a worker thread.

#include <QString>

#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/engine/vistrel.h"
#include "pipeline/flow/capture_settings.h"

namespace qm {

// The flattening engine on a photo in memory: fills `pages` with the pages in the
// photo's order (left, right; one for a single page) and returns false when no page was
// found. Replaceable in tests.
using PageFlattener = std::function<bool(const cv::Mat& photo, const VistrelFlatOptions& options,
                                         const std::string& laserPhoto, std::vector<cv::Mat>& pages)>;
// The engine itself.
PageFlattener EnginePageFlattener();
// The engine along the operator's curve dots instead of the detected outline.
PageFlattener ManualPageFlattener(const CurveDots& dots);

struct PageFinishing {
    QString bookFolder;
    QString sourcePath;    // "<book>/Source/<base>.jpg", on disk
    CaptureSettings settings;
    int processType = 0;   // 0 double, 1 single, 2 keep source (may differ from the settings on re-flattening)
    int colourCode = 1;
    int pageNumber = 1;    // the left page's number; the right page gets the next one
    bool keepSourceAsIs = false;  // kept-source page taken as it is (deskewed, tracker cut, merged or imported)
    // A flattening that finds no page leaves the page's files as they were (result -1)
    // instead of standing the photo in for it: flattening along edited curves.
    bool keepPageOnFailure = false;
    PageFlattener flattener;      // empty: the engine
};

struct PageOutcome {
    // 0 the page files are written; -2 they could not be written (nothing of this page
    // changed but its placeholder); -1 the source could not be read.
    int result = 0;
    bool engineFailed = false;  // flattening found no page: the source stands in for it
    QString error;
};

// Processed and source-half paths of a page.
QString ProcessedLeftPath(const QString& bookFolder, const QString& sourcePath);
QString ProcessedRightPath(const QString& bookFolder, const QString& sourcePath);

// Finishes the page. `photo`, when given, is the source's picture already in memory (the
// still just saved); otherwise the source file is read. All files of the page (processed
// pages, their source copies, thumbnails) are written together at the end, each
// atomically, replacing the loading picture.
PageOutcome FinishPage(const PageFinishing& page, const cv::Mat* photo = nullptr);

// The page number of a page added after every page of a book whose pages have these split
// flags (an appended page's number; pages inserted elsewhere get the same).
int NumberAfterPages(const std::vector<bool>& splitFlags);

}  // namespace qm
