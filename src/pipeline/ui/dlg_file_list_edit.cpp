// The page list's changes to pages: deleting, deleting half a page, moving, and writing
// an edited view back into the page's files.
#include <QFile>
#include <QFileInfo>

#include "controls/button.h"
#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "library/paths/file_thumbnail.h"
#include "core/base/stored_number.h"
#include "pipeline/edit/page_edit_save.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_file_list.h"
#include "library/model/app_model.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

namespace qm {

// Nothing is deleted until the operator confirms; the actual removal and all the refreshing are in
// RemovePage.
void CDlg_FileList::OnRowDelete(PageRecord* page) {
    if (!page) return;
    const QString text = Text("MessageBox", "Remove_Tooltip") + u'\n' + Text("MessageBox", "CannotRestore");
    if (Message(Text("MessageBox", "Warning"), text, true)) RemovePage(page);
}

// Lets the preview go first, then has the model delete the files. On failure it names the path
// that could not be deleted and returns false before any thumbnail or the list is touched.
bool CDlg_FileList::DeletePageFiles(PageRecord* page) {
    if (m_preview) m_preview->ClearImages();
    // The file paths and the id are read before the deletion, because both are needed afterwards
    // and the record is not relied on by then.
    const QStringList files = m_model.PageFiles(page);
    const int id = page ? page->id : -1;
    const PageListModel::DeleteOutcome outcome = m_model.DeletePageFiles(page);
    if (!outcome.removed) {
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "FailToDeletePage", "The page could not be deleted; it is kept with all its files.") +
                    u'\n' + outcome.failedPath);
        return false;
    }
    for (const QString& file : files) m_thumbnails->Invalidate(file);
    // The value -1 stands for no current page. A null page also gives the id -1, so this line then
    // changes nothing.
    if (id == m_currentPageId) m_currentPageId = -1;
    m_list->Rerange();
    return true;
}

// Common ending of RemovePage and DeleteTicked. The first argument is the page to open next and
// may be null, in which case the selection is left alone; the second tells whether the book has
// lost its last page.
void CDlg_FileList::AfterPagesRemoved(PageRecord* selected, bool nowEmpty) {
    if (selected) {
        // The list's row, the model's current page, the preview and the stored id are moved to the
        // same page together; the other commands read them separately, so they must agree.
        m_list->SelectRow(m_list->RowOf(selected));
        m_model.SetCurrentPage(selected);
        ShowPage(selected);
        m_currentPageId = selected->id;
        m_list->EnsurePageVisible(selected);
    }
    RefreshListButtons();
    m_host.ShowPageTools(!nowEmpty);
    // With no page left, the stored id and the preview's selection frame are reset so that neither
    // refers to a removed page. The start-scan prompt comes back only in browse mode.
    if (nowEmpty) {
        if (m_host.BrowseFlag()) m_host.ShowStartScan(true);
        m_list->ScrollToTop();
        m_currentPageId = -1;
        if (m_preview) m_preview->ClearSelectionFrame();
    }
    SetCheckLook(m_model.AllTicked());
    m_list->Rerange();
    m_list->update();
    // Saved last, when the model no longer holds the removed pages and the new current page is
    // set.
    Save();
}

bool CDlg_FileList::RemovePage(PageRecord* page) {
    // A record that is not among the model's rows is refused here, before the preview is emptied
    // or any file is touched.
    if (RowOfRecord(m_model.Rows(), page) < 0) return false;
    if (m_preview) m_preview->ClearImages();
    // Collected before the removal, because the record must not be asked for its files once the
    // model has taken it out.
    const QStringList files = m_model.PageFiles(page);
    const PageListModel::RemoveOutcome outcome = m_model.RemovePage(page);
    if (!outcome.deletion.removed) {
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "FailToDeletePage", "The page could not be deleted; it is kept with all its files.") +
                    u'\n' + outcome.deletion.failedPath);
        // The page is still in the book and its pictures were cleared above, so it is shown again.
        ShowPage(page);
        return false;
    }
    for (const QString& file : files) m_thumbnails->Invalidate(file);
    AfterPagesRemoved(outcome.selected, outcome.nowEmpty);
    return true;
}

// Needs at least one ticked page, a selected tree node that is a book with pages, and the
// operator's consent. Each of these is checked before the preview is emptied.
void CDlg_FileList::DeleteTicked() {
    if (!RequireTickedPage(QString())) return;
    const BookNode* selected = m_host.SelectedTreeNode();
    if (!selected || selected->type != NodeBook || selected->pages.empty()) return;
    const QString text = Text("MessageBox", "RemoveAll") + u'\n' + Text("MessageBox", "Click_Tooltip") + u'\n' +
                         Text("MessageBox", "CannotRestore");
    if (!Message(Text("MessageBox", "Warning"), text, true)) return;
    if (m_preview) m_preview->ClearImages();
    QStringList files;
    // The paths of every ticked page are gathered first; after the deletion the ticked records can
    // no longer be walked for them.
    for (const PageRecord* page : m_model.TickedPages()) files << m_model.PageFiles(page);
    const PageListModel::DeleteTickedOutcome outcome = m_model.DeleteTickedPages();
    for (const QString& file : files) m_thumbnails->Invalidate(file);
    // When the model names no page to open next, its current page is used, which may itself be
    // null.
    AfterPagesRemoved(outcome.selected ? outcome.selected : m_model.CurrentPage(), outcome.nowEmpty);
    // Reported after the refresh and the save, so the pages that did go are already recorded when
    // the operator reads which ones stayed.
    if (!outcome.failedPaths.isEmpty()) {
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "FailToDeletePages", "These pages could not be deleted; they are kept with all their files:") +
                    u'\n' + outcome.failedPaths.join(u'\n'));
    }
}

// Clears the left and right views only and leaves the source view as it is. Both halves lose their
// cached thumbnails, whichever side is deleted.
void CDlg_FileList::DeleteHalf(PageSide side) {
    PageRecord* page = CurrentPage();
    if (!page) return;
    if (m_preview) {
        m_preview->ClearView(CDlg_ImgPreview::ViewLeft);
        m_preview->ClearView(CDlg_ImgPreview::ViewRight);
    }
    const QString folder = Folder();
    for (PageSide s : {PageSide::Left, PageSide::Right})
        m_thumbnails->Invalidate(PageThumbnailPath(folder, page->path, PageFolderKind::Processed, s));
    const PageListModel::HalfOutcome outcome = m_model.DeleteHalf(page, side);
    if (!outcome.done) {
        Message(Text("MessageBox", "Error"),
                Text("MessageBox", "FailToDeletePage", "The page could not be deleted; it is kept with all its files.") +
                    u'\n' + outcome.failedPath);
    } else {
        Save();
    }
    // Runs after success and failure alike, since both half views were emptied; the book is saved
    // only when the half is gone.
    ShowPage(page);
    m_list->update();
}

// Handles the four move commands by their ids. The model does the reordering and its outcome
// decides what follows: a notice at either end, or a refresh and a save after a real move.
void CDlg_FileList::Move(int id) {
    if (!CurrentPage()) return;
    const PageRecord* before = CurrentPage();
    PageListModel::MoveOutcome outcome = PageListModel::MoveOutcome::NoPage;
    // The views are cleared only when a page really moves: at either end nothing changes.
    const int row = m_model.RowOf(before);
    // Rows count from 0, so in a book of 5 pages the last row is 4, and moving down from there
    // keeps the preview.
    const bool atFirst = row == 0;
    const bool atLast = row == PageCount() - 1;
    if (!((id == IdMoveTop || id == IdMoveUp) && atFirst) && !((id == IdMoveBottom || id == IdMoveDown) && atLast) &&
        m_preview)
        m_preview->ClearImages();
    switch (id) {
    case IdMoveTop: outcome = m_model.MoveToTop(); break;
    case IdMoveUp: outcome = m_model.MoveUp(); break;
    case IdMoveDown: outcome = m_model.MoveDown(); break;
    case IdMoveBottom: outcome = m_model.MoveToBottom(); break;
    default: return;
    }
    if (outcome == PageListModel::MoveOutcome::AlreadyFirst) {
        Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "FirstImageYet"));
        return;
    }
    if (outcome == PageListModel::MoveOutcome::AlreadyLast) {
        Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "LastImageYet"));
        return;
    }
    if (outcome != PageListModel::MoveOutcome::Moved) return;
    PageRecord* moved = CurrentPage();
    ShowPage(moved);
    m_currentPageId = moved->id;
    m_list->Rerange();
    // Scrolls to where the page went: the top, the end, or just far enough to keep it in view
    // after a single step.
    if (id == IdMoveTop) m_list->ScrollToTop();
    else if (id == IdMoveBottom) m_list->ScrollToEnd();
    else m_list->EnsurePageVisible(moved);
    m_list->update();
    Save();
}

// Returns true only when the file was written. An empty image writes nothing and gets a notice.
bool CDlg_FileList::SavePageEdit(int view, const cv::Mat& image, const QString& editedFile) {
    PageRecord* page = m_list->SelectedPage();
    // One of the two is enough. With a file name given the page may be null, so later uses test
    // it; without one the page is certain to exist when the target path is built from it.
    if (!m_model.Book() || (!page && editedFile.isEmpty())) return false;
    if (image.empty()) {
        Message(Text("MessageBox", "Tooltip"),
                Text("MessageBox", "NothingToSave", "The page has no changes to save; nothing was written."));
        return false;
    }
    if (view < 0 || view > 2) return false;
    // The edit goes back to the file it was made on, even when another page has been
    // selected since.
    const QString target = editedFile.isEmpty() ? EditTargetPath(view, Folder(), page->path) : editedFile;
    // The view lets go of the file before it is replaced, but only if it shows that very file; a
    // different page opened meanwhile stays on screen.
    if (m_preview && m_preview->View(view)->ImagePath() == target) m_preview->ClearView(view);
    // The file is replaced whole or not at all, with the page's resolution kept.
    const int setting = TextToInt(m_host.Model().settings.ImageQuality);
    // Values from 1 to 100 are taken as they are and anything else becomes 90: a setting of 75
    // stays 75, while 0 or 150 gives 90.
    const int quality = setting >= 1 && setting <= 100 ? setting : 90;
    const EditSaveOutcome outcome = SaveEditedFile(target, image, 0, 0, quality);
    if (outcome.result != EditSaveResult::Saved) {
        QString text = Text("MessageBox", "FailToSave", "The page could not be saved.");
        if (!outcome.error.isEmpty()) text += u'\n' + outcome.error;
        Message(Text("MessageBox", "Error"), text);
        if (page) ShowPage(page);
        return false;
    }
    // The list shows the thumbnail made with the new file.
    m_thumbnails->Invalidate(FileThumbnailPath(target));
    if (page) {
        m_list->SelectRow(m_list->RowOf(page));
        ShowPage(page);
    }
    m_list->update();
    m_host.SaveSettings();
    return true;
}

}  // namespace qm
