// The page list's long operations. Each runs its work on a worker thread while a plain
// modal progress dialog keeps the window responsive; the work touches files only, and
// the book's records are changed afterwards on the user-interface thread.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <thread>

#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "core/base/stored_number.h"
#include "imaging/engine/vistrel.h"
#include "library/model/app_model.h"
#include "library/paths/file_thumbnail.h"
#include "pipeline/barcode/barcode_report.h"
#include "pipeline/pages/page_import.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

int CDlg_FileList::RunWithProgress(const QString& label,
                                   const std::function<int(std::function<void(int, int)>)>& work) {
    QProgressDialog dialog(label, QString(), 0, 0, this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QPointer<QProgressDialog> guard(&dialog);
    std::atomic<int> result{0};
    QEventLoop loop;
    std::thread worker([&] {
        result = work([&guard](int done, int total) {
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done, total] {
                    if (!guard) return;
                    guard->setMaximum(total);
                    guard->setValue(done);
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    dialog.close();
    return result.load();
}

void CDlg_FileList::LoadFiles() {
    BookNode* book = m_model.Book();
    if (!book || !chooseFiles) return;
    const QStringList files = chooseFiles();
    if (files.isEmpty()) return;
    const QString folder = Folder();
    const int quality = TextToInt(m_host.Model().settings.ImageQuality);
    const int previousMode = m_host.ViewModeValue();
    m_host.SetViewMode(ViewBusy);
    std::vector<QString> stored(size_t(files.size()));
    RunWithProgress(Text("Tooltip", "LoadFiles"), [&](std::function<void(int, int)> progress) {
        for (int i = 0; i < files.size(); ++i) {
            stored[size_t(i)] = ImportPageFiles(folder, files[i], quality);
            progress(i + 1, int(files.size()));
        }
        return 0;
    });
    m_host.SetViewMode(previousMode);
    QStringList failed;
    for (int i = 0; i < files.size(); ++i) {
        if (stored[size_t(i)].isEmpty()) failed << files[i];
        else m_host.Model().tree.AddImage(stored[size_t(i)], book, book->name, false, false, false, 2, 1, 0, 0);
    }
    Save();
    AfterLoad();
    if (!failed.isEmpty())
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "FailToImportFiles", "These files could not be imported:") + u'\n' + failed.join(u'\n'));
}

void CDlg_FileList::LoadFolder() {
    if (!chooseFolder) return;
    const QString folder = chooseFolder();
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    const QStringList names = dir.entryList({"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.tif", "*.tiff", "*.JPG",
                                              "*.JPEG", "*.PNG", "*.BMP", "*.TIF", "*.TIFF"},
                                             QDir::Files, QDir::Name);
    QStringList files;
    for (const QString& name : names) files << dir.filePath(name);
    const auto previous = chooseFiles;
    chooseFiles = [files] { return files; };
    LoadFiles();
    chooseFiles = previous;
}

void CDlg_FileList::AfterLoad() {
    m_list->SetItems(m_model.Rows(), Folder());
    if (PageCount() > 0 && m_host.BrowseFlag()) {
        m_host.EnterBrowseView();
        PageRecord* last = m_model.SelectCurrent(PageCount() - 1);
        m_list->ScrollToEnd();
        ShowPage(last);
        m_currentPageId = last->id;
        if (m_preview) m_preview->SelectView(CDlg_ImgPreview::ViewSource);
    }
    RefreshListButtons();
}

void CDlg_FileList::FlattenTicked() {
    struct Work {
        QString source, left, right;
        bool split;
    };
    std::vector<Work> works;
    const QString folder = Folder();
    for (const PageRecord* page : m_model.TickedPages())
        works.push_back({PageSourcePath(folder, page->path), PageProcessedPath(folder, page->path, PageSide::Left),
                         PageProcessedPath(folder, page->path, PageSide::Right), page->PaperType});
    VistrelFlatOptions options;
    options.removeFinger = true;  // flattening again always removes fingers
    options.pageOrder = TextToInt(m_host.Model().settings.ImageXuLie) == 2 ? 2 : 1;
    options.removeEdge = TextToInt(m_host.Model().settings.RemoveEdge) > 0;
    const int previousMode = m_host.ViewModeValue();
    m_host.SetViewMode(ViewBusy);
    if (m_preview) m_preview->ClearImages();
    std::atomic<int> failures{0};
    RunWithProgress(Text("Tooltip", "FlatSel"), [&](std::function<void(int, int)> progress) {
        for (size_t i = 0; i < works.size(); ++i) {
            VistrelFlatOptions o = options;
            o.split = works[i].split;
            const Work& w = works[i];
            if (Vistrel_AutoFlat(w.source.toStdString(), w.left.toStdString(), w.right.toStdString(), o) < 0)
                ++failures;
            for (const QString& out : {w.left, w.right})
                if (QFileInfo::exists(out)) MakeFileThumbnail(out);
            progress(int(i + 1), int(works.size()));
        }
        return 0;
    });
    m_host.SetViewMode(previousMode);
    m_thumbnails->Clear();
    m_list->update();
    if (PageRecord* page = CurrentPage()) ShowPage(page);
    if (failures > 0) Message(Text("MessageBox", "Error"), Text("MessageBox", "FlatFailTooltip"));
}

void CDlg_FileList::MarkTickedPages(bool split, int kind) {
    if (!RequireTickedPage(QString())) return;
    for (PageRecord* page : m_model.TickedPages()) {
        page->PaperType = split;
        page->ScanPaperType = kind;
    }
    Save();
    if (const PageRecord* page = CurrentPage()) m_host.EnableAssist(page->ScanPaperType);
}

void CDlg_FileList::Barcode() {
    if (!CurrentPage()) return;
    if (!RequireTickedPage(QString())) return;
    m_reportPath.clear();
    const QString chosen = chooseReportPath ? chooseReportPath() : QString();
    if (chosen.isEmpty()) return;
    m_reportPath = WithReportExtension(chosen);
    const BarcodeInput input = CollectBarcodeInput(m_host.Model().tree, m_host.SelectedTreeNode());
    BarcodeOutcome outcome;
    RunWithProgress(Text("MessageBox", "BarcodeRecognition"), [&](std::function<void(int, int)> progress) {
        BarcodeRun run;
        run.threads = std::max(2, int(std::thread::hardware_concurrency()));
        run.progress = progress;
        outcome = ProcessBarcodeRecognition(input, m_reportPath, run);
        return outcome.result;
    });
    switch (outcome.result) {
    case BarcodeOk:
        if (Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "OKOpenDirElseCancel"), true) && openFile)
            openFile(m_reportPath);
        break;
    case BarcodeNoCode:
        Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "BarcodeIdentificationFailure"));
        break;
    case BarcodeFailed:
        Message(Text("MessageBox", "Error"), outcome.error);
        break;
    case BarcodeInitFailed:
        Message(Text("MessageBox", "Error"), Text("MessageBox", "InitBarcodeFailed"));
        break;
    default: break;  // the node checks: nothing to report to the operator
    }
}

}  // namespace qm
