#pragma once

// The capture-to-page pipeline on the interface thread: takes a still with its capture
// mode (append, insert before, insert after, replace), has the worker save it, records
// the page(s) in the book once their source files are on disk, has the worker finish
// them, and ends the capture (selection, blank-page check, model saved, capture
// controls released). Windows and the command line drive it through hooks; it has no
// widgets.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include <opencv2/core.hpp>

#include "pipeline/flow/capture_settings.h"
#include "pipeline/flow/page_finishing.h"
#include "pipeline/flow/still_saving.h"

namespace qm {

class BookNode;
class BookTree;
class PagePipeline;
struct PageRecord;

enum CaptureMode : int { CaptureInsertBefore = 0, CaptureReplace = 1, CaptureInsertAfter = 2, CaptureAppend = 3 };

struct StillArrival {
    int captureMode = CaptureAppend;
    cv::Mat still;
    int dpiX = 96, dpiY = 96;
    BookNode* book = nullptr;
    int selectedRow = -1;           // the page list's selected page
    QStringList replacePositions;   // the replace queue's positions (several documents)
    CaptureSettings settings;
    StillSaving saving;             // the writer and the seal; quality and DPI are filled in
    std::function<void()> release;  // the camera may take the next still
};

struct CaptureFlowHooks {
    // Saves Config.xml (the operator is told of a failure by the saver).
    std::function<bool()> saveModel;
    // A message box: title and text keys of the "MessageBox" texts.
    std::function<void(const char* titleKey, const char* textKey)> message;
    // A capture that could not be completed, with the reason.
    std::function<void(const QString& why)> failed;
    // Flattening found no page (the source stands in): offer help.
    std::function<void()> flatFailure;
    // A page was recorded (listed with its loading picture) or finished.
    std::function<void(BookNode* book, PageRecord* page)> pageRecorded;
    std::function<void(BookNode* book, PageRecord* page)> pageFinished;
    // The capture ended; `select` is the page to select (null: none).
    std::function<void(BookNode* book, PageRecord* select)> captureEnded;
    // Deletes a page with its files (and its record); false when a file stayed.
    std::function<bool(BookNode* book, PageRecord* page)> deletePage;
    // Extra work for the tests: the flattener (empty: the engine).
    PageFlattener flattener;
};

class CaptureFlow : public QObject {
    Q_OBJECT
public:
    CaptureFlow(BookTree& tree, PagePipeline& pipeline, CaptureFlowHooks hooks, QObject* parent = nullptr);
    ~CaptureFlow() override;

    // Takes a still. False when it is refused at once (no page selected for an insert or
    // replace, no book, no picture): the reason went to the hooks and `release` ran.
    bool Start(StillArrival arrival);
    // Captures accepted and not yet ended.
    int InFlight() const { return int(m_captures.size()); }

    // Pages of `book` whose finishing was cut short (processed page missing or still the
    // loading picture) are finished again on the worker. Returns how many.
    int FinishInterruptedPages(BookNode* book, const CaptureSettings& settings);

private:
    struct Capture {
        int mode = CaptureAppend;
        BookNode* book = nullptr;
        QString bookIdentity;  // the book's createTime: the book may be removed meanwhile
        int selectedRow = -1;
        QStringList replacePositions;
        CaptureSettings settings;
        std::function<void()> release;
        QStringList documents;
        std::vector<int> pageIds;  // records made, in document order
        int selectId = -1;
        bool failed = false;
        bool engineFailed = false;
        bool recovery = false;  // pages finished again, no capture
    };

    void OnStillSaved(quint64 id, const QStringList& documents, const QString& error);
    void OnPageFinished(quint64 id, int index, const QString& source, int result, bool engineFailed,
                        const QString& error);
    void OnPagesDone(quint64 id, int finished);
    void End(quint64 id);
    BookNode* LiveBook(const Capture& capture) const;
    PageRecord* Record(BookNode* book, int pageId) const;
    bool RecordDocuments(Capture& capture, BookNode* book, std::vector<PageFinishing>& work);
    PageFinishing Work(const Capture& capture, BookNode* book, const QString& document, int number) const;
    void Fail(const QString& why);
    bool SaveModel();

    BookTree& m_tree;
    PagePipeline& m_pipeline;
    CaptureFlowHooks m_hooks;
    std::map<quint64, Capture> m_captures;
    quint64 m_nextId = 1;
};

}  // namespace qm
