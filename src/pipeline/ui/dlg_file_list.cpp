/*
 * Runs the page list panel of a book: it builds and places the buttons and turns clicks, menu
 * choices, keys and posted row messages into calls on the page model, the list control and the
 * preview. Buttons lead to OnButton and menu choices to OnCommand, while a record pointer in a row
 * message passes ValidRecord first. The current page is kept in the model, and m_currentPageId
 * holds the id that decides whether a click has to load the preview, so the handlers keep the two
 * in step. After the number of pages changes, RefreshListButtons settles which buttons show.
 */
#include "pipeline/ui/dlg_file_list.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include "controls/button.h"
#include "controls/host/main_window_host.h"
#include "controls/listbox/list_box.h"
#include "controls/skin_path.h"
#include "core/base/app_message.h"
#include "core/base/stored_number.h"
#include "jobs/ui/dlg_load_files_setting.h"
#include "library/model/app_model.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/page_pipeline.h"
#include "pipeline/pages/thumbnail_cache.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/file_manager.h"

namespace qm {
namespace {

constexpr int kButtonGap = 4;
constexpr int kTop = 6;

}  // namespace

CDlg_FileList::CDlg_FileList(MainWindowHost& host, QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_FileList"), parent),
      m_host(host),
      m_model(host.Model().tree),
      m_thumbnails(new ThumbnailCache(this)),
      m_list(new FListBox(this)) {
    // Lets the panel take keyboard focus by click or Tab, so that the arrow keys reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    m_list->SetPictures(ListBoxPictures::FromSkin());
    m_list->SetScrollBarSkin(SkinPath(QStringLiteral("ScrollBar/Vscroll.bmp")));
    m_list->SetScrollBarWidth(13);
    m_list->SetMargins(1, 1);
    m_list->SetThumbnailCache(m_thumbnails);
    m_list->SetLabelPrefix(host.Model().settings.ImageNamePrefix);
    SetListView(true);
    CreateButtons();
    CreateCaptureFlow();
    // From here on the calls dereference entries of m_buttons, so they have to follow
    // CreateButtons.
    SetCheckLook(false);
    m_orderAdjust = TextToInt(host.Model().settings.OrderAdjust) > 0;
    ApplyOrderAdjust(m_orderAdjust);
    SetSplitButtons(TextToInt(host.Model().settings.SplitCheck) > 0);
    RefreshTips();

    // The desktop calls and modal dialogs are held as callables. openFile, showInFolder and
    // runMenu are tested for being set before they are used.
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    showInFolder = [](const QString& path) { ShowInFileManager(path); };
    chooseReportPath = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Excel Files(*.xls);;All Files(*)"));
    };
    chooseFiles = [this] {
        return QFileDialog::getOpenFileNames(this, Text("Tooltip", "LoadFiles"), QString(),
                                             QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.tif *.tiff);;All Files(*)"));
    };
    chooseFolder = [this] { return QFileDialog::getExistingDirectory(this, Text("Tooltip", "LoadDir")); };
    confirmLoadOptions = [this] { return CDlg_LoadFilesSetting(m_host.Model(), this).exec() == QDialog::Accepted; };
    runMenu = [this](const std::vector<MenuItem>& items, QPoint at) {
        static const std::map<int, std::pair<const char*, const char*>> kTexts = {
            {CmdShowInFolder, {"Tooltip", "OpenLeftImgInIE"}}, {CmdExportImage, {"TreeMenu", "ExportImage"}},
            {CmdImportImage, {"TreeMenu", "ImportImage"}},     {CmdExportOcr, {"TreeMenu", "ExportOcr"}},
            {CmdTickAll, {"Tooltip", "ChooseAll"}},            {CmdUntickAll, {"Tooltip", "ChooseNone"}},
            {CmdBarcode, {"MessageBox", "BarcodeRecognition"}}, {CmdDeleteLeft, {"Tooltip", "DelLeftImage"}},
            {CmdDeleteRight, {"Tooltip", "DelRightImage"}}};
        QMenu menu(this);
        for (const MenuItem& item : items) {
            // Command 0 marks a separator here and also means "nothing chosen" in the result, so a
            // real command needs another number.
            if (item.command == 0) {
                menu.addSeparator();
                continue;
            }
            // at() throws for a command without a row in kTexts, so each command that MenuFor
            // offers needs one there.
            const auto& [section, key] = kTexts.at(item.command);
            QAction* action = menu.addAction(Text(section, key).trimmed());
            action->setData(item.command);
            action->setEnabled(item.enabled);
        }
        QAction* chosen = menu.exec(at);
        return chosen ? chosen->data().toInt() : 0;
    };
}

CDlg_FileList::~CDlg_FileList() {
    // The worker stops first, so no result arrives at a half-destroyed list.
    delete m_pipeline;
    m_pipeline = nullptr;
    delete m_flow;
    m_flow = nullptr;
}

// An empty text from the table counts as missing and gives the fallback, which is read as UTF-8
// because RefreshTips passes a Chinese caption.
QString CDlg_FileList::Text(const char* section, const char* key, const char* fallback) const {
    const QString text = m_host.Model().texts.Text(QString::fromLatin1(section), QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

bool CDlg_FileList::Message(const QString& title, const QString& text, bool twoButtons) {
    return m_host.ShowMessage(title, text, twoButtons);
}

bool CDlg_FileList::Save() { return m_host.SaveModel(); }

// ---------------------------------------------------------------------------------
// Buttons

FButton* CDlg_FileList::AddButton(int id, const QString& folder, const QString& tipKey) {
    auto* button = new FButton(this);
    if (!folder.isEmpty()) button->SetPictureFolder(folder);
    button->setProperty("controlId", id);
    button->setProperty("tipKey", tipKey);
    // PlaceControls advances by the current widths, so a button needs its size before it is
    // placed.
    button->resize(button->sizeHint());
    // The id is the key here and the value the click hands to OnButton; a second button under the
    // same id would take over this entry while the first stayed a child of the panel.
    m_buttons[id] = button;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    return button;
}

void CDlg_FileList::CreateButtons() {
    AddButton(IdLoadFiles, QStringLiteral("LoadFiles"), QStringLiteral("LoadFiles"));
    AddButton(IdDelete, QStringLiteral("Remove"), QStringLiteral("RemoveSel"));
    AddButton(IdCheck, QString(), QStringLiteral("ChooseAll"));
    AddButton(IdExport, QStringLiteral("export"), QStringLiteral("Export"));
    AddButton(IdExportAll, QStringLiteral("export/exportAll"), QStringLiteral("ExportAll"));
    AddButton(IdExportPart, QStringLiteral("export/exportPart"), QStringLiteral("ExportPart"));
    AddButton(IdListView, QString(), QStringLiteral("ListView"));
    AddButton(IdThumbnailView, QString(), QStringLiteral("ThumbnailView"));
    AddButton(IdMoveTop, QStringLiteral("Move/toTop"), QStringLiteral("MoveToTop"));
    AddButton(IdMoveUp, QStringLiteral("Move/up"), QStringLiteral("MoveUp"));
    AddButton(IdMoveDown, QStringLiteral("Move/down"), QStringLiteral("MoveDown"));
    AddButton(IdMoveBottom, QStringLiteral("Move/toBottom"), QStringLiteral("MoveToBottom"));

    auto* order = new FButton_WithCheckState(this);
    order->setCheckable(true);
    order->SetTextFont(QStringLiteral("tahoma"), 9, false);
    order->setProperty("controlId", int(IdOrderAdjust));
    order->setProperty("tipKey", QStringLiteral("OrderAdjust"));
    order->setStyleSheet(QStringLiteral("background: rgb(70,70,74);"));
    order->resize(96, 26);
    m_buttons[IdOrderAdjust] = order;
    // A click flips the button's own checked state before OnButton runs. ApplyOrderAdjust then
    // sets that state from m_orderAdjust, so the two agree again.
    connect(order, &QAbstractButton::clicked, this, [this] { OnButton(IdOrderAdjust); });

    // Present but hidden, as their commands are reached from elsewhere.
    for (const auto& [id, tip] : {std::pair{IdEdit, "Edit"}, std::pair{IdLoadDir, "LoadDir"},
                                  std::pair{IdFlatten, "FlatSel"}, std::pair{IdDoublePage, "DoublePage"},
                                  std::pair{IdSinglePage, "SinglePage"}, std::pair{IdLoadFiles2, ""}}) {
        // The hidden buttons stay in m_buttons, so Button can return them and a click made by code
        // still arrives at OnButton.
        FButton* hidden = AddButton(id, QString(), QString::fromLatin1(tip));
        hidden->hide();
    }
    // Matches the SetListView(true) in the constructor.
    SetViewLook(true);
}

QAbstractButton* CDlg_FileList::Button(int id) const {
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CDlg_FileList::RefreshTips() {
    for (const auto& [id, button] : m_buttons) {
        const QString key = button->property("tipKey").toString();
        if (!key.isEmpty()) button->setToolTip(Text("Tooltip", key.toLatin1().constData()));
    }
    if (auto* order = m_buttons[IdOrderAdjust]) {
        const QString caption = Text("Tooltip", "OrderAdjust", "顺序调整");
        order->SetText(caption);
        // Wide enough for the caption in the button's own font.
        order->resize(QFontMetrics(order->TextFont()).horizontalAdvance(caption) + 20, 26);
        // The switch is aligned to the right edge by its width, so a caption of another length
        // needs a new layout.
        PlaceControls();
    }
    // The loop gave this button the fixed tip from its tipKey; the tip that fits its present
    // action replaces it.
    m_buttons[IdCheck]->setToolTip(Text("Tooltip", m_checkAll ? "ChooseAll" : "ChooseNone"));
}

void CDlg_FileList::SetCheckLook(bool allTicked) {
    // m_checkAll is what the next click will do, the opposite of the present look: with all pages
    // ticked it is false, and OnButton then calls TickAll(false).
    m_checkAll = !allTicked;
    const QString f = QStringLiteral("CheckAll/");
    FButton* check = m_buttons[IdCheck];
    if (allTicked)
        check->SetPictures(SkinPath(f + "normal_sel.png"), SkinPath(f + "hover_sel.png"), SkinPath(f + "normal.png"),
                           SkinPath(f + "disabled_sel.png"));
    else
        check->SetPictures(SkinPath(f + "normal.png"), SkinPath(f + "hover.png"), SkinPath(f + "normal_sel.png"),
                           SkinPath(f + "disabled.png"));
    check->resize(check->sizeHint());
    check->setToolTip(Text("Tooltip", allTicked ? "ChooseNone" : "ChooseAll"));
}

// Changes only the pictures of the two buttons. SetListView switches the list itself, so a change
// of view calls both.
void CDlg_FileList::SetViewLook(bool thumbnails) {
    const auto look = [](FButton* button, const QString& folder, bool chosen) {
        const QString f = QStringLiteral("ListBoxView/") + folder + u'/';
        button->SetPictures(SkinPath(f + (chosen ? "sel.png" : "normal.png")), SkinPath(f + "hover.png"),
                            SkinPath(f + "sel.png"), SkinPath(f + "normal.png"));
        button->resize(button->sizeHint());
    };
    look(m_buttons[IdListView], QStringLiteral("ListView"), !thumbnails);
    look(m_buttons[IdThumbnailView], QStringLiteral("ThumbnailView"), thumbnails);
}

void CDlg_FileList::SetListView(bool thumbnails) {
    m_thumbnailView = thumbnails;
    m_list->SetShowThumbnails(thumbnails);
    m_list->SetRowHeight(thumbnails ? kThumbnailRowHeight : kListRowHeight);
    // Another row height moves the rows under the same scroll offset, so the selected page is
    // brought back into view.
    if (PageRecord* page = m_list->SelectedPage()) m_list->EnsurePageVisible(page);
}

void CDlg_FileList::ShowExportButtons(bool show) {
    // The scan and page-turn views never show the export buttons.
    const int mode = m_host.ViewModeValue();
    const bool allowed = mode != ViewScan && mode != ViewAutoScan;
    for (int id : {IdExport, IdExportAll, IdExportPart}) m_buttons[id]->setVisible(show && allowed);
}

// Swaps two sets of controls. With `on` the move buttons show and the check boxes go; without it
// the tick, delete and export buttons return, provided the book has pages. The switch itself also
// needs at least one page.
void CDlg_FileList::ApplyOrderAdjust(bool on) {
    m_orderAdjust = on;
    m_buttons[IdOrderAdjust]->setChecked(on);
    for (int id : {IdMoveTop, IdMoveUp, IdMoveDown, IdMoveBottom}) m_buttons[id]->setVisible(on);
    const bool pages = PageCount() > 0;
    m_buttons[IdCheck]->setVisible(!on && pages);
    m_buttons[IdDelete]->setVisible(!on && pages);
    ShowExportButtons(!on && pages);
    // Outside the browse view the load button keeps the visibility it has.
    if (m_host.ViewModeValue() == ViewBrowse) m_buttons[IdLoadFiles]->setVisible(!on);
    m_buttons[IdOrderAdjust]->setVisible(pages);
    m_list->SetShowCheckBoxes(!on);
    // Placement comes last because PlaceControls leaves no room for hidden buttons.
    PlaceControls();
}

bool CDlg_FileList::OrderAdjustOn() const { return m_orderAdjust; }

void CDlg_FileList::SetSplitButtons(bool split) {
    m_buttons[IdExportAll]->setEnabled(split);
    m_buttons[IdExportPart]->setEnabled(split);
}

// With pages present, applying the stored mode again recomputes the visibility. An empty list
// hides the controls but leaves m_orderAdjust alone, so the mode is back when the first page
// arrives.
void CDlg_FileList::RefreshListButtons() {
    if (PageCount() > 0) {
        ApplyOrderAdjust(m_orderAdjust);
        return;
    }
    SetCheckLook(false);
    if (m_preview) m_preview->ClearImages();
    m_list->Rerange();
    for (int id : {IdCheck, IdDelete, IdOrderAdjust, IdMoveTop, IdMoveUp, IdMoveDown, IdMoveBottom})
        m_buttons[id]->hide();
    ShowExportButtons(false);
}

void CDlg_FileList::PlaceControls() {
    // Row one: the page actions, or the move buttons in the order-adjust mode.
    int x = 6;
    const auto place = [&](int id, int top) {
        FButton* button = m_buttons[id];
        // isHidden is true only for a button hidden on its own account. isVisible would also be
        // false while the panel itself is not yet on screen, and the first layout would then skip
        // every button.
        if (button->isHidden()) return;
        button->move(x, top);
        // Two buttons 30 wide land at x = 6 and x = 40.
        x += button->width() + kButtonGap;
    };
    for (int id : {IdLoadFiles, IdDelete, IdCheck, IdExport, IdExportAll, IdExportPart, IdMoveTop, IdMoveUp,
                   IdMoveDown, IdMoveBottom})
        place(id, kTop);
    int rowHeight = 0;
    // Both heights count even while one of the buttons is hidden, so the second row does not jump
    // when the order-adjust mode swaps the sets.
    for (int id : {IdLoadFiles, IdMoveTop}) rowHeight = std::max(rowHeight, m_buttons[id]->height());
    // Row two: the two views and the order-adjust switch.
    const int second = kTop + rowHeight + 6;
    x = 6;
    place(IdListView, second);
    place(IdThumbnailView, second);
    FButton* order = m_buttons[IdOrderAdjust];
    // Right-aligned and centred on the height of the list view button: a switch 96 wide in a panel
    // of 300 starts at x = 198.
    order->move(width() - order->width() - 6, second + (m_buttons[IdListView]->height() - order->height()) / 2);
    const int listTop = second + std::max(m_buttons[IdListView]->height(), order->height()) + 6;
    // A panel lower than the two button rows gives the list a height of 0 instead of a negative
    // one.
    m_list->setGeometry(0, listTop, width(), std::max(0, height() - listTop));
}

void CDlg_FileList::resizeEvent(QResizeEvent* event) {
    PanelWidget::resizeEvent(event);
    PlaceControls();
}

// ---------------------------------------------------------------------------------
// The book and the selection

void CDlg_FileList::SetBook(BookNode* book) {
    // The model comes first, since the rows and the folder given to the list below are read from
    // it.
    m_model.SetBook(book);
    // Queued thumbnails belong to the book shown until now and would delay those of the new one.
    m_thumbnails->CancelPending();
    m_list->SetLabelPrefix(m_host.Model().settings.ImageNamePrefix);
    m_list->SetItems(m_model.Rows(), m_model.BookFolder());
    // No page has this id, so an id left from the previous book cannot suppress the first load of
    // a page.
    m_currentPageId = -1;
    if (BookNode* shown = m_model.Book()) {
        // The tree shows the book's last page; the list selects it to match and returns
        // to where the operator left the book.
        if (!m_model.SelectedPage() && m_model.Count() > 0) m_model.SelectRow(m_model.Count() - 1);
        m_model.SetCurrentPage(m_model.SelectedPage());
        if (PageRecord* page = m_model.CurrentPage()) m_currentPageId = page->id;
        // The offset comes from the MsgScrollOffset case in event and wins over the selected page;
        // 0 counts as no stored position.
        if (shown->scrollPosition > 0) m_list->SetScrollOffset(shown->scrollPosition);
        else if (m_model.CurrentPage()) m_list->EnsurePageVisible(m_model.CurrentPage());
    }
    SetCheckLook(m_model.AllTicked());
    RefreshListButtons();
    // Pages whose finishing a crash cut short are finished again now.
    if (m_flow && m_model.Book()) m_flow->FinishInterruptedPages(m_model.Book(), ReadCaptureSettings(m_host.Model().settings));
}

// Hands over the source path and both processed paths without testing whether the files exist, so
// the preview gets a right path for a single page too.
void CDlg_FileList::ShowPage(PageRecord* page) {
    if (!page || !m_preview) return;
    const QString folder = Folder();
    m_preview->ShowPagePaths(PageSourcePath(folder, page->path), PageProcessedPath(folder, page->path, PageSide::Left),
                             PageProcessedPath(folder, page->path, PageSide::Right));
}

// A message may arrive after its page was deleted, so the number is only compared with the
// addresses in the book until a row matches. A zero gives null.
PageRecord* CDlg_FileList::ValidRecord(quintptr wParam) const {
    auto* record = reinterpret_cast<PageRecord*>(wParam);
    return RowOfRecord(m_model.Rows(), record) >= 0 ? record : nullptr;
}

void CDlg_FileList::OnRowClicked(PageRecord* page) {
    if (!page) return;
    m_model.SetCurrentPage(page);
    // Outside browsing only the current page changes. m_currentPageId stays as it was, so a later
    // click while browsing still loads the page.
    if (!m_host.BrowseFlag()) return;
    // A second click on the same page does not load its pictures again.
    if (page->id != m_currentPageId) ShowPage(page);
    m_currentPageId = page->id;
    m_host.ShowColourCode(page->ColorMode);
    m_host.EnableAssist(page->ScanPaperType);
}

// Used for steps by key, so unlike OnRowClicked it loads the preview even when the page is the
// same and also scrolls the list. A null page, when nothing was selected, ends it without a
// message.
void CDlg_FileList::SelectAndShow(PageRecord* page, bool boundary, const char* boundaryText) {
    if (!page) return;
    m_model.SetCurrentPage(page);
    ShowPage(page);
    m_list->EnsurePageVisible(page);
    m_currentPageId = page->id;
    m_host.ShowColourCode(page->ColorMode);
    m_host.EnableAssist(page->ScanPaperType);
    if (boundary) Message(Text("MessageBox", "Tooltip"), Text("MessageBox", boundaryText));
}

void CDlg_FileList::SelectPreviousPage() {
    PageRecord* page = m_list->SelectPreviousRow();
    // The step is a statement of its own because C++ does not fix the order in which arguments of
    // one call are evaluated, and the mark is to be read after the step.
    SelectAndShow(page, m_list->FirstRowMark(), "FirstImageYet");
}

void CDlg_FileList::SelectNextPage() {
    PageRecord* page = m_list->SelectNextRow();
    SelectAndShow(page, m_list->LastRowMark(), "LastImageYet");
}

void CDlg_FileList::OnRowTicked(PageRecord* page) {
    if (!page) return;
    // The message only reports the click; the tick itself changes here.
    page->ticked = !page->ticked;
    m_list->update();
    // Unticking the last ticked page ends here, before the replace queue is touched.
    if (!m_model.AnyTicked()) {
        SetCheckLook(false);
        return;
    }
    // In capture mode 1 the selected page is queued, which need not be the one just ticked. Both
    // ticking and unticking come here while at least one tick remains.
    if (m_host.ChosenCaptureMode() == 1 && !m_model.QueueSelectedForReplace())
        Message(Text("MessageBox", "Tooltip"), Text("MessageBox", "NoImageSelected"));
    // With three pages ticked one after another, the look changes at the third.
    if (m_model.AllTicked()) SetCheckLook(true);
}

void CDlg_FileList::TickAll(bool tick) {
    m_list->SetAllTicked(tick);
    SetCheckLook(tick);
}

// An empty `text` stands for the export wording. When this returns false the operator has already
// been told, so the callers simply stop.
bool CDlg_FileList::RequireTickedPage(const QString& text) {
    if (m_model.AnyTicked()) return true;
    Message(Text("MessageBox", "Tooltip"), text.isEmpty() ? Text("MessageBox", "NoExportImageSelected") : text);
    return false;
}

void CDlg_FileList::OpenSelectedPage() {
    // Works on the list's selected page, since the double-click case in event passes no record.
    const PageRecord* page = m_list->SelectedPage();
    if (!page || !openFile) return;
    const QString left = PageProcessedPath(Folder(), page->path, PageSide::Left);
    const QString right = PageProcessedPath(Folder(), page->path, PageSide::Right);
    // Only files that exist are handed to the desktop: a single page has no right half.
    if (QFileInfo::exists(left)) openFile(left);
    if ((page->PaperType || page->ScanPaperType == 1) && QFileInfo::exists(right)) openFile(right);
}

std::vector<CDlg_FileList::MenuItem> CDlg_FileList::MenuFor(const PageRecord* page) const {
    std::vector<MenuItem> items;
    for (int command : {CmdShowInFolder, CmdExportImage, CmdImportImage, CmdExportOcr, CmdTickAll, CmdUntickAll,
                        CmdBarcode})
        items.push_back({command, page != nullptr || command == CmdImportImage});
    // A double page gets a separator and two more commands, ten items in all; the deletes are
    // greyed while the preview is busy editing.
    if (page && page->ScanPaperType == 0) {
        const bool editable = !(m_preview && m_preview->EditingBusy());
        items.push_back({0, true});
        items.push_back({CmdDeleteLeft, editable});
        items.push_back({CmdDeleteRight, editable});
    }
    return items;
}

void CDlg_FileList::OnContextMenu(PageRecord* page) {
    if (page) {
        // OnCommand takes no page and works on the current one, so the page under the pointer
        // becomes current before the menu opens.
        m_model.SetCurrentPage(page);
        if (page->id != m_currentPageId) {
            ShowPage(page);
            m_currentPageId = page->id;
        }
    }
    const int command = runMenu ? runMenu(MenuFor(page), QCursor::pos()) : 0;
    if (command == 0) return;
    // The items are worked out afresh after the menu closes, so a choice runs only if it is still
    // enabled then: a half-page delete is dropped if the preview has become busy meanwhile.
    for (const MenuItem& item : MenuFor(page))
        if (item.command == command && item.enabled) return OnCommand(command);
}

void CDlg_FileList::OnCommand(int command) {
    switch (command) {
    case CmdShowInFolder:
        if (CurrentPage() && showInFolder) showInFolder(PageProcessedPath(Folder(), CurrentPage()->path, PageSide::Left));
        break;
    case CmdExportImage:
        if (!RequireTickedPage(QString())) return;
        // RunExportDialog takes no argument, so the kind of export is written to the settings
        // before it: "0" here, "2" for the OCR command, which asks for no ticked page.
        m_host.Model().settings.ExportType = QStringLiteral("0");
        m_host.SaveSettings();
        RunExportDialog();
        break;
    case CmdImportImage: LoadFiles(); break;
    case CmdExportOcr:
        m_host.Model().settings.ExportType = QStringLiteral("2");
        m_host.SaveSettings();
        RunExportDialog();
        break;
    case CmdTickAll: TickAll(true); break;
    case CmdUntickAll: TickAll(false); break;
    case CmdBarcode: Barcode(); break;
    case CmdDeleteLeft: DeleteHalf(PageSide::Left); break;
    case CmdDeleteRight: DeleteHalf(PageSide::Right); break;
    default: break;
    }
}

void CDlg_FileList::OnButton(int id) {
    switch (id) {
    case IdLoadFiles:
    case IdLoadFiles2: LoadFiles(); break;
    case IdLoadDir: LoadFolder(); break;
    case IdDelete: DeleteTicked(); break;
    // Passes the action held in m_checkAll; TickAll then flips it through SetCheckLook.
    case IdCheck: TickAll(m_checkAll); break;
    case IdExport: RunExportDialog(); break;
    // The whole book is exported without any tick, while the partial export below is refused with
    // a message when nothing is ticked.
    case IdExportAll: RunExportJob(true); break;
    case IdExportPart:
        if (RequireTickedPage(QString())) RunExportJob(false);
        break;
    case IdFlatten:
        if (RequireTickedPage(QString())) FlattenTicked();
        break;
    case IdDoublePage: MarkTickedPages(true, 0); break;
    case IdSinglePage: MarkTickedPages(false, 1); break;
    case IdListView:
        SetListView(false);
        SetViewLook(false);
        break;
    case IdThumbnailView:
        SetListView(true);
        SetViewLook(true);
        break;
    case IdMoveTop:
    case IdMoveUp:
    case IdMoveDown:
    case IdMoveBottom: Move(id); break;
    case IdOrderAdjust:
        // The new state is stored as "1" or "0", which the constructor reads back to restore the
        // mode.
        ApplyOrderAdjust(!m_orderAdjust);
        m_host.Model().settings.OrderAdjust = QString::asprintf("%d", m_orderAdjust ? 1 : 0);
        m_host.SaveSettings();
        break;
    default: break;  // 1003 Edit has no visible effect
    }
}

bool CDlg_FileList::event(QEvent* event) {
    const int type = int(event->type());
    // Numbers below QEvent::User are Qt's own events and go straight to the base class.
    if (type < QEvent::User) return PanelWidget::event(event);
    // The type number alone does not prove what class an event has, so one without the message
    // payload is passed on too.
    auto* message = dynamic_cast<AppMessageEvent*>(event);
    if (!message) return PanelWidget::event(event);
    switch (type) {
    case MsgRowDeleteClicked: OnRowDelete(ValidRecord(message->wParam())); break;
    // The record may come back null when its page is gone; the click and tick handlers then do
    // nothing.
    case MsgRowClicked: OnRowClicked(ValidRecord(message->wParam())); break;
    case MsgRowCheckClicked: OnRowTicked(ValidRecord(message->wParam())); break;
    case MsgRowDoubleClicked: OpenSelectedPage(); break;
    case MsgRowPressed:
        // The page editor's save prompt and tool panels belong to the editing tools.
        break;
    case MsgRowContextMenu: OnContextMenu(ValidRecord(message->wParam())); break;
    case MsgCaptureInsertBefore:
    case MsgCaptureReplace:
    case MsgCaptureInsertAfter:
        // A record that is gone leaves the current page as it is, and the capture is requested all
        // the same.
        if (PageRecord* page = ValidRecord(message->wParam())) m_model.SetCurrentPage(page);
        // The request is the distance from the first of the three messages, 0 being insert before,
        // so renumbering them changes what CaptureRequest receives.
        m_host.CaptureRequest(type - MsgCaptureInsertBefore);
        break;
    case MsgStillInsertBefore:
    case MsgStillReplace:
    case MsgStillInsertAfter:
    case MsgStillAppend: OnStill(event); break;
    case MsgScrollOffset:
        // Kept on the book node, so each book has its own position for SetBook to return to.
        if (BookNode* book = m_model.Book()) book->scrollPosition = int(message->wParam());
        break;
    default: return PanelWidget::event(event);
    }
    return true;
}

void CDlg_FileList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: SelectPreviousPage(); return;
    case Qt::Key_Right:
    case Qt::Key_Down: SelectNextPage(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Returning without the base class leaves the key event accepted, so Enter and Escape do not
    // travel on to a parent window.
    case Qt::Key_Escape: return;
    default: PanelWidget::keyPressEvent(event);
    }
}

}  // namespace qm
