// A scripted walk through the page editor on a real display (run under Xvfb): selects
// the last page of a book, opens each tool, applies and saves, shows the page again and
// saves screenshots of the editor. Usage: editor-tour BOOK_FOLDER_OF_CONFIG SHOTS_DIR
// with QUILLMERE_PROGRAM_DIR pointing at the program folder whose Config.xml holds the
// book. Not a test: it is how the editor is looked at as an operator sees it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

#include "editor_host.h"
#include "core/base/app_message.h"
#include "core/base/program_folder.h"
#include "editing/ui/curve_panel.h"
#include "editing/ui/dlg_assist.h"
#include "editing/ui/edit_panels.h"
#include "editing/ui/page_editor.h"
#include "editing/ui/tool_panels.h"
#include "editing/ui/view_operator.h"
#include "editing/ui/view_modes.h"
#include "library/model/app_model.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

using namespace qm;

namespace {


void Settle(int ms = 400) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Drag(QWidget* widget, QPoint from, QPoint to) { editor_test::Drag(widget, from, to, 8); }

BookNode* LastBook(BookNode* node) {
    BookNode* found = node && node->type == NodeBook && !node->pages.empty() ? node : nullptr;
    for (auto& child : node->children)
        if (BookNode* book = LastBook(child.get())) found = book;
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor-tour SHOTS_DIR\n");
        return 2;
    }
    const QString shots = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(shots);
    editor_test::StandInHost host;
    host.print = true;
    host.model.Load(WritablePath(QStringLiteral("Config.xml")));
    host.state.viewMode = ViewBrowse;
    BookNode* book = host.model.tree.Root() ? LastBook(host.model.tree.Root()) : nullptr;
    if (!book) {
        std::fprintf(stderr, "no book with pages in %s\n", qPrintable(WritablePath(QString())));
        return 1;
    }
    host.selected = book;
    QWidget window;
    window.resize(1500, 900);
    window.setStyleSheet(QStringLiteral("background: rgb(50, 50, 50);"));
    auto* preview = new CDlg_ImgPreview(&window);
    preview->setGeometry(0, 0, 1500, 900);
    auto* list = new CDlg_FileList(host, &window);
    list->hide();
    list->SetPreview(preview);
    list->SetBook(book);
    PageEditor editor(preview, list, host);
    window.show();
    PageRecord* page = list->CurrentPage();
    list->ShowPage(page);
    Settle(1500);
    const auto shot = [&](const char* name) {
        Settle(500);
        window.grab().save(shots + "/" + name + ".png");
        std::printf("shot %s\n", name);
    };
    const auto click = [&](int view) {
        QApplication::postEvent(preview, new AppMessageEvent(MsgViewClicked, quintptr(view)));
        Settle(200);
    };
    editor.ShowAssist(true);
    // Crop on the left page: drag the frame's corner in, apply, save.
    click(1);
    editor.OpenTool(CDlg_Assist::IdCrop);
    PageView* left = preview->View(1);
    const QRect frame = left->FromPicture(editor.Operator(1).Tracker()->Frame()).toRect();
    Drag(left, frame.bottomRight(), frame.bottomRight() - QPoint(80, 120));
    shot("crop");
    editor.CropPanel()->Press(CDlg_Crop::IdApply);
    shot("crop-applied");
    editor.CropPanel()->Press(CDlg_Crop::IdSave);
    editor.CropPanel()->Press(CDlg_Crop::IdCancel);
    // Pen, smart fill, rotate, tone and holes on the right page.
    click(2);
    editor.OpenTool(CDlg_Assist::IdPen);
    PageView* right = preview->View(2);
    const QPoint centre = right->Zoom().PictureRect().center().toPoint();
    Drag(right, centre - QPoint(120, 60), centre + QPoint(120, 60));
    shot("pen");
    editor.PenPanel()->Press(CDlg_Pen::IdSave);
    editor.PenPanel()->Press(CDlg_Pen::IdCancel);
    editor.OpenTool(CDlg_Assist::IdAIFill);
    shot("ai-fill");
    editor.AIFillPanel()->Press(CDlg_AIFill::IdApply);
    editor.AIFillPanel()->Press(CDlg_AIFill::IdSave);
    editor.AIFillPanel()->Press(CDlg_AIFill::IdCancel);
    editor.OpenTool(CDlg_Assist::IdRotate);
    editor.RotatePanel()->StepField()->setText("7.5");
    editor.RotatePanel()->Press(CDlg_Rotate::IdRight);
    shot("rotate");
    editor.RotatePanel()->Press(CDlg_Rotate::IdSave);
    editor.RotatePanel()->Press(CDlg_Rotate::IdCancel);
    editor.OpenTool(CDlg_Assist::IdTone);
    editor.TonePanel()->Bar(ToneBars::Saturation)->setValue(6);
    editor.TonePanel()->Bar(ToneBars::Contrast)->setValue(5);
    shot("tone");
    editor.TonePanel()->Press(CDlg_SaturationContrastSharpen::IdCancel);
    editor.OpenTool(CDlg_Assist::IdFillHole);
    shot("fill-hole");
    editor.FillHolePanel()->Press(CDlg_FillHole::IdFill);
    editor.FillHolePanel()->Press(CDlg_FillHole::IdClose);
    // Watermark on the left page, applied (and saved).
    click(1);
    editor.OpenTool(CDlg_Assist::IdWatermark);
    editor.WatermarkPanel()->TypeCombo()->setCurrentIndex(1);
    editor.WatermarkPanel()->TextField()->setText(QStringLiteral("Quillmere 样张"));
    // Up and right of the centre.
    qobject_cast<QSpinBox*>(editor.WatermarkPanel()->Control(CDlg_WaterMark::IdX))->setValue(20);
    qobject_cast<QSpinBox*>(editor.WatermarkPanel()->Control(CDlg_WaterMark::IdY))->setValue(-25);
    shot("watermark");
    editor.WatermarkPanel()->Press(CDlg_WaterMark::IdApply);
    editor.WatermarkPanel()->Press(CDlg_WaterMark::IdClose);
    // Curve dots on the source view.
    editor.OpenCurve();
    Settle(1500);
    shot("curve-dots");
    editor.CurvePanel()->Press(CDlg_ImgOperator_AlphaBK::IdClose);
    // The page shown again from its files: the edits are kept.
    preview->SetViewShown(CDlg_ImgPreview::ViewSource, false);
    preview->ShowPagePaths(QString(), QString(), QString());
    Settle(300);
    list->ShowPage(page);
    Settle(1500);
    shot("reopened");
    // Another language: the tool bar and the panels are reworded in place.
    host.refresh.ChangeLanguage(host.model.texts, ResourcePath(QStringLiteral("Language/Deutsch.xml")));
    click(2);
    editor.OpenTool(CDlg_Assist::IdCrop);
    shot("language-changed");
    return 0;
}
