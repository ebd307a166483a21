#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "controls/panel_widget.h"
#include "jobs/runner/job_modes.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/page_reflatten.h"
#include "pipeline/finishing/page_rotation.h"
#include "pipeline/flow/page_finishing.h"
#include "pipeline/pages/page_list_model.h"

class QAbstractButton;

namespace qm {

class BookNode;
class CaptureFlow;
class PagePipeline;
class CDlg_ImgPreview;
class CDlg_Waitting;
class JobContext;
struct JobRequest;
class FButton;
class FListBox;
class MainWindowHost;
class ThumbnailCache;
struct PageRecord;

// The page list of the selected book, on the right of the main window: the list of
// pages with their thumbnails, the buttons over it, the context menu, and the page-file
// operations the other panels use (showing a page in the preview, removing a page with
// its files, writing an edited view back). The rules live in PageListModel; this window
// wires them to the buttons, the messages of its list control and the main window.
class CDlg_FileList : public PanelWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        IdEdit = 1003,
        IdLoadDir = 1004,
        IdLoadFiles = 1005,
        IdDelete = 1006,
        IdCheck = 1007,
        IdFlatten = 1008,
        IdExport = 1009,
        IdExportAll = 1010,
        IdExportPart = 1011,
        IdDoublePage = 1012,
        IdSinglePage = 1013,
        IdListView = 1014,
        IdThumbnailView = 1015,
        IdLoadFiles2 = 1016,
        IdMoveTop = 1017,
        IdMoveUp = 1018,
        IdMoveDown = 1019,
        IdMoveBottom = 1020,
        IdOrderAdjust = 1021,
    };
    enum Command : int {
        CmdShowInFolder = 1087,
        CmdDeleteLeft = 1090,
        CmdDeleteRight = 1091,
        CmdExportImage = 2047,
        CmdTickAll = 2048,
        CmdUntickAll = 2049,
        CmdBarcode = 2050,
        CmdImportImage = 2051,
        CmdExportOcr = 2052,
    };
    static constexpr int kThumbnailRowHeight = 170;
    static constexpr int kListRowHeight = 50;

    CDlg_FileList(MainWindowHost& host, QWidget* parent = nullptr);
    ~CDlg_FileList() override;

    void SetPreview(CDlg_ImgPreview* preview) { m_preview = preview; }

    // The operations other panels use.
    void SetBook(BookNode* book);
    BookNode* Book() const { return m_model.Book(); }
    int PageCount() const { return m_model.Count(); }
    void ShowPage(PageRecord* page);
    void SelectPreviousPage();
    void SelectNextPage();
    bool RemovePage(PageRecord* page);
    bool DeletePageFiles(PageRecord* page);
    // Writes an edited view (0 source, 1 left, 2 right) over the page file it was made
    // on (`editedFile`; empty: the selected page's file of that view), atomically and
    // with its resolution; then the thumbnail, the list entry and the views are
    // refreshed and the settings saved. Every failure is told to the operator (nothing
    // edited, the page file gone, the disk) and returns false.
    bool SavePageEdit(int view, const cv::Mat& image, const QString& editedFile = QString());
    QString BookFolder() const { return Folder(); }
    bool RequireTickedPage(const QString& text);
    void RefreshListButtons();
    void SetSplitButtons(bool split);
    // Gets the list ready to receive a captured page.
    void PrepareNewPage() {}

    // The captured stills (messages 2030 to 2033, capture modes 0 to 3): each becomes
    // page(s) of the shown book through the capture pipeline. The event owns the still
    // and the camera's busy flag, which is released when the page is finished.
    void OnStill(QEvent* still);
    CaptureFlow& Flow() { return *m_flow; }
    // Flattens the selected page again from its source (remove-finger on), in the
    // waiting window (job mode 0); a page that keeps its source is left alone. Returns
    // the job's result, or -1 when no page was flattened.
    int FlattenSelectedAgain();
    // The batch jobs (modes 20-23) over the ticked pages (dlg_file_list_batch.cpp).
    int RunBatchJob(const JobRequest& request);
    // The processed halves of the ticked pages in page order (the batch print's sheets).
    QStringList TickedHalfFiles() const;
    PagePipeline& Pipeline() { return *m_pipeline; }
    // Turns the selected page's files a quarter turn and shows it again (NoFiles when no
    // page is selected); a failure is told and leaves the files as they were.
    PageRotationResult RotateSelectedPage(codec::ImageTurn turn);
    // Gives the selected page another colour mode in the waiting window (job mode 19).
    // Nothing runs, false, without a page or when the page already has the mode.
    bool ChangeSelectedColourMode(int code);

    // A button's or a context command's action.
    void OnButton(int id);
    void OnCommand(int command);
    // The context menu for `page` (or none): command ids (0 a separator) and whether
    // each is enabled.
    struct MenuItem {
        int command = 0;
        bool enabled = true;
    };
    std::vector<MenuItem> MenuFor(const PageRecord* page) const;

    PageListModel& Model() { return m_model; }
    FListBox* List() const { return m_list; }
    ThumbnailCache* Thumbnails() const { return m_thumbnails; }
    PageRecord* CurrentPage() const { return m_model.CurrentPage(); }
    int CurrentPageId() const { return m_currentPageId; }
    bool CheckAllState() const { return m_checkAll; }
    QAbstractButton* Button(int id) const;
    bool OrderAdjustOn() const;
    const QString& ReportPath() const { return m_reportPath; }

    // Replaceable in tests: the report file dialog (empty: cancelled), opening a file
    // with the desktop's program, showing a file in the file manager, the context menu
    // (returns the chosen command, 0 for none), and the load-files dialog (the files
    // chosen, empty when cancelled).
    std::function<QString()> chooseReportPath;
    std::function<void(const QString&)> openFile;
    std::function<void(const QString&)> showInFolder;
    std::function<int(const std::vector<MenuItem>&, QPoint)> runMenu;
    std::function<QStringList()> chooseFiles;
    // The import options shown before files are loaded; false (cancelled) loads nothing.
    std::function<bool()> confirmLoadOptions;
    std::function<QString()> chooseFolder;
    // Called with the waiting window of each job before it runs (tests watch progress
    // and press Esc through it), and the flattening engine of the re-flatten job
    // (empty: the engine itself).
    std::function<void(CDlg_Waitting&)> prepareJobWindow;
    FlattenEngine flattenEngine;
    // The flattener of captured pages (empty: the engine).
    PageFlattener captureFlattener;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateCaptureFlow();
    void ShowCapturedPage(BookNode* book, PageRecord* page, bool select);
    void CreateButtons();
    FButton* AddButton(int id, const QString& folder, const QString& tipKey);
    void PlaceControls();
    void RefreshTips();
    void SetCheckLook(bool allTicked);
    void SetViewLook(bool thumbnails);
    void SetListView(bool thumbnails);
    void ApplyOrderAdjust(bool on);
    void ShowExportButtons(bool show);
    PageRecord* ValidRecord(quintptr wParam) const;
    // The page the main window's commands work on: the current page, else the selected row.
    PageRecord* CommandPage() const;
    // Drops the page's thumbnails from the cache and shows its files again.
    void RefreshPageFiles(PageRecord* page);

    void OnRowClicked(PageRecord* page);
    void OnRowTicked(PageRecord* page);
    void OnRowDelete(PageRecord* page);
    void OnContextMenu(PageRecord* page);
    void OpenSelectedPage();
    void SelectAndShow(PageRecord* page, bool firstOrLast, const char* boundaryText);
    void AfterPagesRemoved(PageRecord* selected, bool nowEmpty);
    void DeleteTicked();
    void DeleteHalf(PageSide side);
    void Move(int id);
    void TickAll(bool tick);

    // Jobs: each runs in the waiting window, its work on the job's worker thread.
    // RunJob returns the job's result code.
    int RunJob(const JobRequest& request, JobBody body);
    QString JobText(const char* key) const;
    // A confirmation asked from a job, on the interface thread.
    bool AskFromJob(JobContext& job, const QString& title, const QString& text);
    void LoadFiles();
    void LoadFolder();
    void ImportFiles(const QStringList& files, int mode);
    void AfterLoad();
    void FlattenTicked();
    void MarkTickedPages(bool split, int kind);
    void Barcode();
    // The export dialog (command 1009 and the context menu), and the export job of the
    // ticked pages (mode 7) or of every page (mode 11) in the waiting window.
    void RunExportDialog();
    void RunExportJob(bool allPages);

    QString Text(const char* section, const char* key, const char* fallback = "") const;
    bool Message(const QString& title, const QString& text, bool twoButtons = false);
    bool Save();
    QString Folder() const { return m_model.BookFolder(); }

    MainWindowHost& m_host;
    PageListModel m_model;
    ThumbnailCache* m_thumbnails;
    FListBox* m_list;
    QPointer<CDlg_ImgPreview> m_preview;
    PagePipeline* m_pipeline = nullptr;
    CaptureFlow* m_flow = nullptr;
    std::map<int, FButton*> m_buttons;
    int m_currentPageId = -1;
    bool m_checkAll = true;
    bool m_thumbnailView = true;
    bool m_orderAdjust = false;
    QString m_reportPath;
};

}  // namespace qm
